/*
 * Geometry on shape sizes alone, with no access to scene or physics objects: bounding extents, ray
 * entry, volume and mass distribution. Each query switches on the shape kind and treats the shape
 * as centred on the origin of its own frame. Distribute builds on the others: it weighs parts by
 * ShapeVolume, sums their UnitInertia tensors about a common centre, and has SymmetricEigen split
 * the sum into principal moments and a rotation. The functions keep no state between calls.
 */
#include "host/physics/VolumeGeometry.h"

#include <cmath>

namespace host::geom {

namespace {

Vec3 Axis(int i) { return i == 0 ? Vec3{1, 0, 0} : (i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}); }

void RotationMatrix(const Quat& q, float r[3][3]) {
  Mat4 m = Mat4::Rotate(q);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m.m[i][j];
}

// Entry of a ray into a sphere at c; false when it misses or starts inside.
bool RaySphere(const Vec3& c, float r, const Vec3& o, const Vec3& d, float& t, Vec3& n) {
  // Solves |m + d*t| = r for the nearer root. The quadratic has no factor for the length of d, so
  // d must be a unit vector. With r = 1, o = (0, 0, -3), d = (0, 0, 1) and c at the origin: b =
  // -3, cc = 8, disc = 1, so t = 2 and n = (0, 0, -1).
  Vec3 m = o - c;
  float b = Vec3::Dot(m, d);
  float cc = m.sqrMagnitude() - r * r;
  if (cc <= 0.0f) return false;  // inside or on the surface
  if (b > 0.0f) return false;    // pointing away
  float disc = b * b - cc;
  if (disc < 0.0f) return false;
  t = -b - std::sqrt(disc);
  if (t < 0.0f) t = 0.0f;
  n = (m + d * t) / r;
  return true;
}

Quat QuatFromColumns(const float v[3][3]) {
  // v holds the rotated unit axes in its columns.
  float m00 = v[0][0], m11 = v[1][1], m22 = v[2][2];
  float tr = m00 + m11 + m22;
  Quat q;
  // In every branch s is four times the quaternion component being solved for, and the others are
  // divided by it. Choosing the branch by the trace or the largest diagonal entry keeps s well
  // away from zero. A half turn about x has diagonal (1, -1, -1): the trace is -1, the next branch
  // gets s = 4 and q = (1, 0, 0, 0).
  if (tr > 0.0f) {
    float s = std::sqrt(tr + 1.0f) * 2.0f;
    q = {(v[2][1] - v[1][2]) / s, (v[0][2] - v[2][0]) / s, (v[1][0] - v[0][1]) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (v[0][1] + v[1][0]) / s, (v[0][2] + v[2][0]) / s, (v[2][1] - v[1][2]) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(v[0][1] + v[1][0]) / s, 0.25f * s, (v[1][2] + v[2][1]) / s, (v[0][2] - v[2][0]) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(v[0][2] + v[2][0]) / s, (v[1][2] + v[2][1]) / s, 0.25f * s, (v[1][0] - v[0][1]) / s};
  }
  return q.normalized();
}

}  // namespace

Vec3 AabbExtents(const ShapeDims& d, const Quat& rot) {
  switch (d.kind) {
    case VolumeShape::Sphere:
      return {d.radius, d.radius, d.radius};
    case VolumeShape::Capsule: {
      Vec3 u = rot * Axis(d.axis);
      float l = d.halfHeight - d.radius;
      // The core segment reaches |u| * l along each world axis and the radius adds the same amount
      // everywhere. With halfHeight 3 and radius 1, lying along x, this gives (3, 1, 1).
      return {std::fabs(u.x) * l + d.radius, std::fabs(u.y) * l + d.radius, std::fabs(u.z) * l + d.radius};
    }
    case VolumeShape::Box:
    default: {
      float r[3][3];
      RotationMatrix(rot, r);
      const Vec3& h = d.halfExtents;
      Vec3 e;
      // Absolute values pick the corner farthest along each world axis. Half extents (1, 2, 3)
      // turned 90 degrees about z give (2, 1, 3).
      for (int i = 0; i < 3; ++i) e[i] = std::fabs(r[i][0]) * h.x + std::fabs(r[i][1]) * h.y + std::fabs(r[i][2]) * h.z;
      return e;
    }
  }
}

// The ray is given in the shape's own frame, and the normal comes back in that frame. dir must
// have unit length for spheres and capsules. A ray starting inside the shape reports no hit. Read
// t and normal only after a true result, since a sphere beyond maxT has already written them.
bool RayShape(const ShapeDims& d, const Vec3& o, const Vec3& dir, float maxT, float& t, Vec3& normal) {
  switch (d.kind) {
    case VolumeShape::Sphere: {
      if (!RaySphere(Vec3{}, d.radius, o, dir, t, normal)) return false;
      return t <= maxT;
    }
    case VolumeShape::Capsule: {
      const int k = d.axis;
      const float l = d.halfHeight - d.radius, r = d.radius;
      // Inside when closer than r to the core segment.
      Vec3 onAxis = Axis(k) * Mathf::Clamp(o[k], -l, l);
      if ((o - onAxis).sqrMagnitude() <= r * r) return false;
      // The first entry into the union of the side and the two end spheres.
      bool found = false;
      float best = Mathf::Infinity;
      Vec3 bestN;
      float ts;
      Vec3 ns;
      for (float s : {-l, l}) {
        if (RaySphere(Axis(k) * s, r, o, dir, ts, ns) && ts < best) {
          best = ts;
          bestN = ns;
          found = true;
        }
      }
      // Dropping the axis component turns the side into a circle test in the cross plane. dq is
      // then no longer of unit length, hence the factor a.
      Vec3 q = o, dq = dir;
      q[k] = 0.0f;
      dq[k] = 0.0f;
      float a = dq.sqrMagnitude();
      // A ray parallel to the axis can only enter through an end sphere, and dividing by a would
      // fail.
      if (a > 1e-12f) {
        float b = Vec3::Dot(q, dq), c = q.sqrMagnitude() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0f) {
          float tc = (-b - std::sqrt(disc)) / a;
          float along = o[k] + dir[k] * tc;
          // The circle test knows nothing of the ends, so an entry beyond the straight part is
          // rejected here and left to the end spheres.
          if (tc >= 0.0f && along >= -l && along <= l && tc < best) {
            best = tc;
            bestN = (q + dq * tc) / r;
            found = true;
          }
        }
      }
      if (!found || best > maxT) return false;
      t = best;
      normal = bestN;
      return true;
    }
    case VolumeShape::Box:
    default: {
      // Slab test: tmin is the latest entry over the axes and tmax the earliest exit; the ray
      // misses once entry comes after exit. With half extents of 1, o = (-3, 0, 0) and dir = (1,
      // 0, 0), x gives 2 and 4, so t = 2 and the normal is (-1, 0, 0).
      float tmin = -Mathf::Infinity, tmax = Mathf::Infinity;
      int axis = -1;
      float sign = 0.0f;
      for (int i = 0; i < 3; ++i) {
        float h = d.halfExtents[i];
        if (std::fabs(dir[i]) < 1e-12f) {
          // Parallel to this pair of faces: the ray either stays between them for its whole length
          // or never gets there.
          if (o[i] < -h || o[i] > h) return false;
          continue;
        }
        float t1 = (-h - o[i]) / dir[i], t2 = (h - o[i]) / dir[i];
        float s = -1.0f;  // entering through the -h face when moving up the axis
        if (t1 > t2) {
          std::swap(t1, t2);
          s = 1.0f;
        }
        if (t1 > tmin) {
          tmin = t1;
          axis = i;
          sign = s;
        }
        tmax = std::fmin(tmax, t2);
        if (tmin > tmax) return false;
      }
      if (axis < 0 || tmin <= 0.0f || tmin > maxT) return false;  // inside, behind, or too far
      t = tmin;
      normal = Axis(axis) * sign;
      return true;
    }
  }
}

float ShapeVolume(const ShapeDims& d) {
  switch (d.kind) {
    case VolumeShape::Sphere:
      return 4.0f / 3.0f * Mathf::PI * d.radius * d.radius * d.radius;
    case VolumeShape::Capsule: {
      float r = d.radius, l = d.halfHeight - d.radius;
      return Mathf::PI * r * r * 2.0f * l + 4.0f / 3.0f * Mathf::PI * r * r * r;
    }
    case VolumeShape::Box:
    default:
      return 8.0f * d.halfExtents.x * d.halfExtents.y * d.halfExtents.z;
  }
}

// Principal moments for a mass of one about the shape's centre, along its own axes; the caller
// multiplies by the mass.
Vec3 UnitInertia(const ShapeDims& d) {
  switch (d.kind) {
    case VolumeShape::Sphere: {
      float i = 0.4f * d.radius * d.radius;
      return {i, i, i};
    }
    case VolumeShape::Capsule: {
      // A cylinder of half-length l and two hemispherical caps, by volume.
      float r = d.radius, l = d.halfHeight - d.radius;
      float vc = 2.0f * l * r * r, vs = 4.0f / 3.0f * r * r * r;  // both without pi
      float mc = vc / (vc + vs), ms = vs / (vc + vs);
      float axial = mc * r * r * 0.5f + ms * 0.4f * r * r;
      // The caps' centres of mass lie 3/8 r beyond the segment ends, which is where 0.75 * l * r
      // comes from (2 * l * 3/8 r). With l = 0 both moments fall back to the sphere's 0.4 * r * r.
      float cross = mc * (r * r * 0.25f + l * l / 3.0f) + ms * (0.4f * r * r + l * l + 0.75f * l * r);
      Vec3 out{cross, cross, cross};
      out[d.axis] = axial;
      return out;
    }
    case VolumeShape::Box:
    default: {
      const Vec3& h = d.halfExtents;
      return {(h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f, (h.x * h.x + h.y * h.y) / 3.0f};
    }
  }
}

MassDistribution Distribute(std::span<const MassPart> parts, float mass, const Vec3* centerOfMass) {
  MassDistribution out;
  float total = 0.0f;
  for (const MassPart& p : parts) total += ShapeVolume(p.dims);
  // Written as a negation so that a NaN total also lands here. The fallback inertia, mass / 6, is
  // that of a cube with edge 1.
  if (!(total > 1e-12f)) {
    out.centerOfMass = centerOfMass ? *centerOfMass : Vec3{};
    float i = mass / 6.0f;
    out.inertia = {i, i, i};
    return out;
  }
  Vec3 com{};
  if (centerOfMass) {
    com = *centerOfMass;
  } else {
    // Volume-weighted mean, meaning equal density throughout: volumes 1 and 3 at x = 0 and x = 4
    // put the centre at x = 3.
    for (const MassPart& p : parts) com += p.position * (ShapeVolume(p.dims) / total);
  }
  float I[3][3] = {};
  for (const MassPart& p : parts) {
    float m = mass * ShapeVolume(p.dims) / total;
    Vec3 j = UnitInertia(p.dims) * m;
    float r[3][3];
    RotationMatrix(p.rotation, r);
    Vec3 dd = p.position - com;
    float d2 = dd.sqrMagnitude();
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        float rot = r[a][0] * j.x * r[b][0] + r[a][1] * j.y * r[b][1] + r[a][2] * j.z * r[b][2];
        // Parallel axis term, moving the part's inertia from its own centre to com. In the example
        // above a mass of 8 splits into 2 and 6, adding 2 * 9 + 6 * 1 = 24 about y and z.
        float shift = m * ((a == b ? d2 : 0.0f) - dd[a] * dd[b]);
        I[a][b] += rot + shift;
      }
  }
  SymmetricEigen(I, out.inertia, out.rotation);
  float floor = mass * 1e-7f;
  // Keeps rounding from leaving a zero or negative moment when the mass is positive.
  for (int i = 0; i < 3; ++i) out.inertia[i] = std::fmax(out.inertia[i], floor);
  out.centerOfMass = com;
  return out;
}

void SymmetricEigen(const float in[3][3], Vec3& eigenvalues, Quat& rotation) {
  // Cyclic Jacobi: rotate away the off-diagonal terms; v gathers the rotations.
  double a[3][3], v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Averaging with the transpose removes small asymmetries; the rotations below rely on a being
  // symmetric.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = 0.5 * (double(in[i][j]) + double(in[j][i]));
  for (int sweep = 0; sweep < 32; ++sweep) {
    double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    double diag = a[0][0] * a[0][0] + a[1][1] * a[1][1] + a[2][2] * a[2][2];
    if (off <= 1e-24 * diag || off == 0.0) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        // Already zero, and theta would divide by it.
        if (a[p][q] == 0.0) continue;
        double theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q]);
        // The smaller root for the tangent, so each turn is at most 45 degrees. For diagonal 2, 2
        // and off-diagonal 1, theta = 0 and t = 1, which leaves 1 and 3 on the diagonal.
        double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < 3; ++k) {  // a = a * J
          double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // a = J^T * a
          double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {  // v = v * J
          double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  float vf[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) vf[i][j] = float(v[i][j]);
  double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
               v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
  // A quaternion cannot hold a reflection. Negating one column restores a proper rotation, and the
  // column is still an eigenvector.
  if (det < 0.0)
    for (int i = 0; i < 3; ++i) vf[i][2] = -vf[i][2];
  // Not sorted: entry i belongs to column i of the rotation, so the two must be kept in the same
  // order.
  eigenvalues = {float(a[0][0]), float(a[1][1]), float(a[2][2])};
  rotation = QuatFromColumns(vf);
}

}  // namespace host::geom
