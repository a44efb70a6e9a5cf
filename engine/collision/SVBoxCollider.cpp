#include "engine/collision/SVBoxCollider.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/PairRegistry.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVBoxCollider, "SV.SVBoxCollider") {
  t.Inherits<SVCollider>();
  t.Field("size", &SVBoxCollider::size);
}

std::unique_ptr<CanHandleCollisionSwitch> SVBoxCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVBoxCollider::collideSwitch;

namespace {

Vec3 Column(const Mat4& m, int i) { return {m(0, i), m(1, i), m(2, i)}; }

// Keeps near-parallel edge pairs, whose cross products carry only rounding
// noise, from reporting a false separation.
constexpr float Q_EPSILON = 1e-5f;

// Running state of the separating-axis search.
struct BestAxis {
  float s = -FLT_MAX;  // best separation as compared (edge values scaled by the fudge factor)
  float depth = 0.0f;  // true penetration of the best axis
  Vec3 normal;         // world space, from box1 towards box2
  int code = 0;
};

// Face axis `column` of `frame`: the boxes are separated along it when
// |expr1| - expr2 > 0. Otherwise it becomes the best axis when its separation
// beats the current best; the normal is flipped to point from box1 to box2.
inline bool TST(float expr1, float expr2, const Vec3& axis, int code, BestAxis& best) {
  float s2 = std::fabs(expr1) - expr2;
  if (s2 > 0.0f) return true;
  if (s2 > best.s) {
    best.s = s2;
    best.depth = -s2;
    best.code = code;
    best.normal = expr1 < 0.0f ? -axis : axis;
  }
  return false;
}

// Edge-pair axis n (in box1's local axes, not unit length): the same test,
// with the separation divided by |n| and scaled by the fudge factor so that
// face axes win near-ties. Parallel edges (n = 0) never win.
inline bool TST(float expr1, float expr2, const Vec3 a1[3], const Vec3& n, int code, float fudge, BestAxis& best) {
  float s2 = std::fabs(expr1) - expr2;
  if (s2 > 0.0f) return true;
  float l = n.magnitude();
  if (l > 0.0f) {
    float sep = s2 / l;
    if (sep * fudge > best.s) {
      best.s = sep * fudge;
      best.depth = -sep;
      best.code = code;
      const Vec3 u = n / l;  // to world axes: R1 u
      const Vec3 nw{a1[0].x * u.x + a1[1].x * u.y + a1[2].x * u.z, a1[0].y * u.x + a1[1].y * u.y + a1[2].y * u.z,
                    a1[0].z * u.x + a1[1].z * u.y + a1[2].z * u.z};
      best.normal = expr1 < 0.0f ? -nw : nw;
    }
  }
  return false;
}

float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

void SVBoxCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVBoxCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVBoxCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  if (auto* box = sceneObject().GetComponent<host::BoxVolume>()) size = box->worldDims().halfExtents * 2.0f;
  SVMassBehaviour::FillFrom(sceneObject(), MassShape::Box(size));
}

bool SVBoxCollider::CanHandleCollision(SVCollider& other) {
  return CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVBoxCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

Mat4 SVBoxCollider::Frame() const {
  const Vec3* a = Axes();
  Mat4 R;
  for (int i = 0; i < 3; ++i) {
    R.m[0][i] = a[i].x;
    R.m[1][i] = a[i].y;
    R.m[2][i] = a[i].z;
  }
  R.m[3][3] = 1.0f;
  return R;
}

const Vec3* SVBoxCollider::Axes() const {
  const host::Quat q = transform().rotation();
  if (!axesValid_ || std::memcmp(&q, &axesRotation_, sizeof q) != 0) {
    const Mat4 R = Mat4::Rotate(q);
    for (int i = 0; i < 3; ++i) axes_[i] = Column(R, i);
    axesRotation_ = q;
    axesValid_ = true;
  }
  return axes_;
}

// The eight corners mapped into the target frame, and the box around them.
Bounds SVBoxCollider::GetBounds(const Mat4& worldToTriMesh) {
  Mat4 M = worldToTriMesh * transform().localToWorldMatrix();
  Vec3 mn{FLT_MAX, FLT_MAX, FLT_MAX};
  Vec3 mx = -mn;
  for (int i = 0; i < 8; ++i) {
    Vec3 corner{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y, (i & 4 ? 0.5f : -0.5f) * size.z};
    Vec3 p = M.MultiplyPoint3x4(corner);
    mn = Vec3::Min(mn, p);
    mx = Vec3::Max(mx, p);
  }
  return Bounds((mn + mx) * 0.5f, mx - mn);
}

int SVBoxCollider::dCollideBoxBox(SVBoxCollider& box1, SVBoxCollider& box2, ContactGeomList& list) {
  std::size_t k = list.size();
  Vec3 normal;
  float depth;
  int code;
  dBoxBox(box1, box2, normal, depth, code, list);
  for (std::size_t i = k; i < list.size(); ++i) list[i].normal = -normal;
  return int(list.size() - k);
}

int SVBoxCollider::dBoxBox(SVBoxCollider& box1, SVBoxCollider& box2, Vec3& normal, float& depth, int& return_code,
                           ContactGeomList& list) {
  return dBoxBoxAxes(box1.transform().position(), box1.Axes(), box1.size, box2.transform().position(), box2.Axes(),
                     box2.size, normal, depth, return_code, list);
}

int SVBoxCollider::dBoxBox(const Vec3& p1, const Mat4& R1, const Vec3& side1, const Vec3& p2, const Mat4& R2,
                           const Vec3& side2, Vec3& normal, float& depth, int& return_code, ContactGeomList& list) {
  const Vec3 a1[3] = {Column(R1, 0), Column(R1, 1), Column(R1, 2)};
  const Vec3 a2[3] = {Column(R2, 0), Column(R2, 1), Column(R2, 2)};
  return dBoxBoxAxes(p1, a1, side1, p2, a2, side2, normal, depth, return_code, list);
}

// Closest points of two lines pa + alpha ua, pb + beta ub (ua, ub unit):
// minimising |pa + alpha ua - pb - beta ub|^2 gives the 2x2 system
//   alpha - (ua.ub) beta = ua.p,   (ua.ub) alpha - beta = ub.p,   p = pb - pa,
// with determinant d = 1 - (ua.ub)^2, near zero for parallel lines.
void SVBoxCollider::dLineClosestApproach(const Vec3& pa, const Vec3& ua, const Vec3& pb, const Vec3& ub,
                                         float& alpha, float& beta) {
  Vec3 p = pb - pa;
  float uaub = Vec3::Dot(ua, ub);
  float q1 = Vec3::Dot(ua, p);
  float q2 = Vec3::Dot(ub, p);
  float d = 1.0f - uaub * uaub;
  if (d <= 0.0001f) {
    alpha = 0.0f;
    beta = 0.0f;
    return;
  }
  d = 1.0f / d;
  alpha = (q1 - uaub * q2) * d;
  beta = (uaub * q1 - q2) * d;
}

namespace {
// One chop of the clipping below: keeps the part of polygon q (nq points) on
// the inner side of the edge line x = Sign hd (Dir 0) or y = Sign hd (Dir 1).
// Points on the line count as outside; the crossing point re-adds them.
// Returns the points written to r, or -8 when r filled up (the clip stops).
template <int Dir, int Sign>
int Chop(float hd, const Vec2* q, int nq, Vec2* r) {
  constexpr float sign = float(Sign);
  int nr = 0;
  for (int i = 0; i < nq; ++i) {
    const Vec2& cur = q[i];
    const Vec2& next = q[i + 1 < nq ? i + 1 : 0];
    const float cd = Dir == 0 ? cur.x : cur.y;
    const float nd = Dir == 0 ? next.x : next.y;
    const bool curIn = sign * cd < hd;
    const bool nextIn = sign * nd < hd;
    if (curIn) {
      r[nr++] = cur;
      if (nr == 8) return -8;
    }
    if (curIn != nextIn) {
      const float co = Dir == 0 ? cur.y : cur.x;
      const float no = Dir == 0 ? next.y : next.x;
      const float other = co + (no - co) / (nd - cd) * (sign * hd - cd);
      r[nr++] = Dir == 0 ? Vec2{sign * hd, other} : Vec2{other, sign * hd};
      if (nr == 8) return -8;
    }
  }
  return nr;
}
}  // namespace

// Sutherland-Hodgman clipping of the quadrilateral against the four edge
// lines of the rectangle, x then y, lower side then upper side, alternating
// between ret and a buffer so that the last chop lands in the buffer. A chop
// that fills eight points ends the clip with those.
int SVBoxCollider::intersectRectQuad(const Vec2& h, const Vec2 p[4], Vec2 ret[8]) {
  Vec2 buffer[8];
  int n = Chop<0, -1>(h.x, p, 4, ret);
  if (n == -8) return 8;
  n = Chop<0, 1>(h.x, ret, n, buffer);
  if (n != -8) {
    n = Chop<1, -1>(h.y, buffer, n, ret);
    if (n == -8) return 8;
    n = Chop<1, 1>(h.y, ret, n, buffer);
  }
  if (n == -8) n = 8;
  for (int i = 0; i < n; ++i) ret[i] = buffer[i];
  return n;
}

// Spreads m picks evenly in angle about the polygon's centroid, starting at
// point i0: the j-th pick is the free point whose angle is nearest to
// angle(i0) + j * 2pi / m.
void SVBoxCollider::cullPoints(int n, const Vec2 p[], int m, int i0, int iret[]) {
  if (n <= 0) {
    for (int j = 0; j < m; ++j) iret[j] = i0;
    return;
  }
  float cx, cy;
  if (n == 1) {
    cx = p[0].x;
    cy = p[0].y;
  } else if (n == 2) {
    cx = 0.5f * (p[0].x + p[1].x);
    cy = 0.5f * (p[0].y + p[1].y);
  } else {
    float a = 0.0f;
    cx = 0.0f;
    cy = 0.0f;
    for (int i = 0; i < n; ++i) {
      const Vec2& p0 = p[i];
      const Vec2& p1 = p[i + 1 < n ? i + 1 : 0];
      float q = p0.x * p1.y - p1.x * p0.y;
      a += q;
      cx += q * (p0.x + p1.x);
      cy += q * (p0.y + p1.y);
    }
    // A degenerate polygon (all points on a line) has no area: use the mean.
    if (std::fabs(a) > 1e-12f) {
      a = 1.0f / (3.0f * a);
      cx *= a;
      cy *= a;
    } else {
      cx = 0.0f;
      cy = 0.0f;
      for (int i = 0; i < n; ++i) {
        cx += p[i].x;
        cy += p[i].y;
      }
      cx /= float(n);
      cy /= float(n);
    }
  }

  float A[8];
  bool avail[8];
  for (int i = 0; i < n; ++i) {
    A[i] = std::atan2(p[i].y - cy, p[i].x - cx);
    avail[i] = true;
  }
  avail[i0] = false;
  iret[0] = i0;
  constexpr float TWO_PI = 6.2831855f;
  constexpr float PI = 3.1415927f;
  for (int j = 1; j < m; ++j) {
    iret[j] = i0;
    float target = A[i0] + float(j) * (TWO_PI / float(m));
    if (target > PI) target -= TWO_PI;
    float best = 1e9f;
    for (int i = 0; i < n; ++i) {
      if (!avail[i]) continue;
      float diff = std::fabs(A[i] - target);
      if (diff > PI) diff = TWO_PI - diff;
      if (diff < best) {
        best = diff;
        iret[j] = i;
      }
    }
    avail[iret[j]] = false;
  }
}

// Separating-axis test of two oriented boxes. With p = p2 - p1, half sizes A
// and B, and R = R1^T R2 (Rij = a1i . a2j), the projection of p on a unit
// axis L is compared with the two boxes' projected radii
//   |p . L| > sum_i A_i |a1i . L| + sum_j B_j |a2j . L|  =>  separated.
// The fifteen axes are the three faces of each box and the nine edge-pair
// cross products a1i x a2j. The axis of least penetration (edge axes
// penalised by FUDGE_FACTOR) gives the contact normal, from box1 to box2.
int SVBoxCollider::dBoxBoxAxes(const Vec3& p1, const Vec3 a1[3], const Vec3& side1, const Vec3& p2, const Vec3 a2[3],
                               const Vec3& side2, Vec3& normal, float& depth, int& return_code,
                               ContactGeomList& list) {
  normal = Vec3{};
  depth = 0.0f;
  return_code = 0;

  Vec3 p = p2 - p1;
  // box2's centre in box1's axes (R1 transposed times p)
  Vec3 pp{Vec3::Dot(a1[0], p), Vec3::Dot(a1[1], p), Vec3::Dot(a1[2], p)};
  Vec3 A = side1 * 0.5f;
  Vec3 B = side2 * 0.5f;

  float R[3][3], Q[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Vec3::Dot(a1[i], a2[j]);
      Q[i][j] = std::fabs(R[i][j]) + Q_EPSILON;
    }

  BestAxis best;
  // Faces of box1.
  if (TST(pp.x, A.x + B.x * Q[0][0] + B.y * Q[0][1] + B.z * Q[0][2], a1[0], 1, best)) return 0;
  if (TST(pp.y, A.y + B.x * Q[1][0] + B.y * Q[1][1] + B.z * Q[1][2], a1[1], 2, best)) return 0;
  if (TST(pp.z, A.z + B.x * Q[2][0] + B.y * Q[2][1] + B.z * Q[2][2], a1[2], 3, best)) return 0;
  // Faces of box2.
  if (TST(Vec3::Dot(p, a2[0]), B.x + A.x * Q[0][0] + A.y * Q[1][0] + A.z * Q[2][0], a2[0], 4, best)) return 0;
  if (TST(Vec3::Dot(p, a2[1]), B.y + A.x * Q[0][1] + A.y * Q[1][1] + A.z * Q[2][1], a2[1], 5, best)) return 0;
  if (TST(Vec3::Dot(p, a2[2]), B.z + A.x * Q[0][2] + A.y * Q[1][2] + A.z * Q[2][2], a2[2], 6, best)) return 0;
  // Edge pairs a1i x a2j, n in box1's axes.
  const float F = FUDGE_FACTOR;
  if (TST(pp.z * R[1][0] - pp.y * R[2][0], A.y * Q[2][0] + A.z * Q[1][0] + B.y * Q[0][2] + B.z * Q[0][1], a1,
          Vec3{0, -R[2][0], R[1][0]}, 7, F, best))
    return 0;
  if (TST(pp.z * R[1][1] - pp.y * R[2][1], A.y * Q[2][1] + A.z * Q[1][1] + B.x * Q[0][2] + B.z * Q[0][0], a1,
          Vec3{0, -R[2][1], R[1][1]}, 8, F, best))
    return 0;
  if (TST(pp.z * R[1][2] - pp.y * R[2][2], A.y * Q[2][2] + A.z * Q[1][2] + B.x * Q[0][1] + B.y * Q[0][0], a1,
          Vec3{0, -R[2][2], R[1][2]}, 9, F, best))
    return 0;
  if (TST(pp.x * R[2][0] - pp.z * R[0][0], A.x * Q[2][0] + A.z * Q[0][0] + B.y * Q[1][2] + B.z * Q[1][1], a1,
          Vec3{R[2][0], 0, -R[0][0]}, 10, F, best))
    return 0;
  if (TST(pp.x * R[2][1] - pp.z * R[0][1], A.x * Q[2][1] + A.z * Q[0][1] + B.x * Q[1][2] + B.z * Q[1][0], a1,
          Vec3{R[2][1], 0, -R[0][1]}, 11, F, best))
    return 0;
  if (TST(pp.x * R[2][2] - pp.z * R[0][2], A.x * Q[2][2] + A.z * Q[0][2] + B.x * Q[1][1] + B.y * Q[1][0], a1,
          Vec3{R[2][2], 0, -R[0][2]}, 12, F, best))
    return 0;
  if (TST(pp.y * R[0][0] - pp.x * R[1][0], A.x * Q[1][0] + A.y * Q[0][0] + B.y * Q[2][2] + B.z * Q[2][1], a1,
          Vec3{-R[1][0], R[0][0], 0}, 13, F, best))
    return 0;
  if (TST(pp.y * R[0][1] - pp.x * R[1][1], A.x * Q[1][1] + A.y * Q[0][1] + B.x * Q[2][2] + B.z * Q[2][0], a1,
          Vec3{-R[1][1], R[0][1], 0}, 14, F, best))
    return 0;
  if (TST(pp.y * R[0][2] - pp.x * R[1][2], A.x * Q[1][2] + A.y * Q[0][2] + B.x * Q[2][1] + B.y * Q[2][0], a1,
          Vec3{-R[1][2], R[0][2], 0}, 15, F, best))
    return 0;

  normal = best.normal;
  depth = best.depth;
  return_code = best.code;
  if (best.code == 0) return 0;

  if (best.code > 6) {
    // Edge against edge. The touching edge of each box runs along the winning
    // axes a1i and a2j through the box's support point in the direction of the
    // other box; the contact sits midway between the closest points of the two
    // edges, with the depth of the separating-axis test.
    int i = (best.code - 7) / 3;
    int j = (best.code - 7) % 3;
    Vec3 pa = p1;
    for (int k = 0; k < 3; ++k)
      if (k != i) pa += a1[k] * (A[k] * SignOf(Vec3::Dot(normal, a1[k])));
    Vec3 pb = p2;
    for (int k = 0; k < 3; ++k)
      if (k != j) pb -= a2[k] * (B[k] * SignOf(Vec3::Dot(normal, a2[k])));
    float alpha, beta;
    dLineClosestApproach(pa, a1[i], pb, a2[j], alpha, beta);
    alpha = std::fmax(-A[i], std::fmin(A[i], alpha));
    beta = std::fmax(-B[j], std::fmin(B[j], beta));
    Vec3 ca = pa + a1[i] * alpha;
    Vec3 cb = pb + a2[j] * beta;
    SVContactGeom g;
    g.pos = (ca + cb) * 0.5f;
    g.depth = std::fmax(depth, 0.0f);
    list.push_back(g);
    return 1;
  }

  // Face against face or edge. The box owning the axis holds the reference
  // face (outward normal nr, towards the other box); the other box's face most
  // opposed to nr is the incident face. The incident face, seen in the
  // reference face's plane, is clipped by the reference rectangle; each
  // clipped point is lifted back onto the incident face, and its distance
  // below the reference face is its depth.
  const bool refIsBox1 = best.code <= 3;
  const Vec3& pr = refIsBox1 ? p1 : p2;
  const Vec3& pi = refIsBox1 ? p2 : p1;
  const Vec3* ar = refIsBox1 ? a1 : a2;
  const Vec3* ai = refIsBox1 ? a2 : a1;
  const Vec3& hr = refIsBox1 ? A : B;
  const Vec3& hi = refIsBox1 ? B : A;
  const Vec3 nr = refIsBox1 ? normal : -normal;
  const int axis = (best.code - 1) % 3;

  Vec3 faceCentre = pr + nr * hr[axis];
  int u1 = (axis + 1) % 3, u2 = (axis + 2) % 3;

  int k = 0;
  float kdot = 0.0f;
  for (int c = 0; c < 3; ++c) {
    float d = Vec3::Dot(ai[c], nr);
    if (std::fabs(d) > std::fabs(kdot)) {
      kdot = d;
      k = c;
    }
  }
  Vec3 incNormal = kdot > 0.0f ? -ai[k] : ai[k];  // outward, facing the reference box
  Vec3 incCentre = pi + incNormal * hi[k];
  int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
  Vec3 e1 = ai[k1] * hi[k1], e2 = ai[k2] * hi[k2];
  Vec3 corners[4] = {incCentre + e1 + e2, incCentre - e1 + e2, incCentre - e1 - e2, incCentre + e1 - e2};
  Vec2 quad[4];
  for (int c = 0; c < 4; ++c) {
    Vec3 d = corners[c] - faceCentre;
    quad[c] = {Vec3::Dot(d, ar[u1]), Vec3::Dot(d, ar[u2])};
  }

  Vec2 clipped[8];
  int nclip = intersectRectQuad(Vec2{hr[u1], hr[u2]}, quad, clipped);

  // Lift to the incident plane: faceCentre + x ar[u1] + y ar[u2] + t nr. A
  // point within the touching margin above the reference face has depth 0.
  float denom = Vec3::Dot(nr, incNormal);
  Vec3 points[8];
  Vec2 kept2d[8];
  float depths[8];
  int n = 0;
  for (int c = 0; c < nclip; ++c) {
    Vec3 onRef = faceCentre + ar[u1] * clipped[c].x + ar[u2] * clipped[c].y;
    float t = Vec3::Dot(incCentre - onRef, incNormal) / denom;
    float d = -t;
    if (d < -TOUCH_TOLERANCE) continue;
    d = std::fmax(d, 0.0f);
    points[n] = onRef + nr * t;
    kept2d[n] = clipped[c];
    depths[n] = d;
    ++n;
  }
  if (n == 0) return 0;

  int chosen[8];
  int count = n;
  if (n > MAX_BOX_CONTACTS) {
    int deepest = 0;
    for (int c = 1; c < n; ++c)
      if (depths[c] > depths[deepest]) deepest = c;
    cullPoints(n, kept2d, MAX_BOX_CONTACTS, deepest, chosen);
    count = MAX_BOX_CONTACTS;
  } else {
    for (int c = 0; c < n; ++c) chosen[c] = c;
  }
  for (int c = 0; c < count; ++c) {
    SVContactGeom g;
    g.pos = points[chosen[c]];
    g.depth = depths[chosen[c]];
    list.push_back(g);
  }
  return count;
}

}  // namespace SV
