// Box against triangle mesh: for every candidate triangle a separating-axis
// test over 13 axes (the triangle normal, the three box axes, the nine box
// axis x triangle edge products); when none separates, the axis of least
// penetration picks how points are made: a box face clipped by the triangle
// (normal), the triangle clipped by the box slab (box axis), or the closest
// points of two edges (cross product). The mesh is the first collider:
// normals point from the box towards the triangle.
#include <cfloat>
#include <cmath>

#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/math/Matrix4x4Extension.h"
#include "host/scene/SceneObject.h"

namespace SV {

namespace {
using Data = SVTrimeshCollider::TrimeshBoxColliderData;

// A plane (n, d): signed distance n . p + d; inside means >= 0.
struct ClipPlane {
  Vec3 n;
  float d;
};
ClipPlane ConstructPlane(const Vec3& normal, float distance) { return {normal, distance}; }
float PointPlaneDistance(const ClipPlane& pl, const Vec3& p) { return Vec3::Dot(pl.n, p) + pl.d; }

constexpr float TOUCH_TOLERANCE = SVCollider::TOUCH_TOLERANCE;

Vec3 Unit(const Vec3& v) { return v.magnitude() > 0.00001f ? v.normalized() : Vec3{}; }
Vec3 Col(const Mat4& m, int i) { return Matrix4x4Extension::GetColumn3(m, i); }

// Keeps the part of a convex polygon on the inside of the plane.
void _cldClipPolyToPlane(const Vec3* in, int ctIn, Vec3* out, int& ctOut, const ClipPlane& plane) {
  ctOut = 0;
  if (ctIn <= 0) return;
  Vec3 prev = in[ctIn - 1];
  for (int i = 0; i < ctIn; ++i) {
    const Vec3& cur = in[i];
    float dp = PointPlaneDistance(plane, prev), dc = PointPlaneDistance(plane, cur);
    if (dp >= 0) out[ctOut++] = prev;
    if ((dp > 0 && dc < 0) || (dp < 0 && dc > 0)) out[ctOut++] = prev - (prev - cur) * (dp / (dp - dc));
    prev = cur;
  }
}

// Clips poly (count n) by the planes in turn; the result stays in poly.
constexpr int MAX_POLY = 9;
int ClipAll(Vec3* poly, int n, const ClipPlane* planes, int planeCount) {
  Vec3 tmp[MAX_POLY];
  for (int k = 0; k < planeCount && n > 0; ++k) {
    int m = 0;
    _cldClipPolyToPlane(poly, n, tmp, m, planes[k]);
    for (int i = 0; i < m; ++i) poly[i] = tmp[i];
    n = m;
  }
  return n;
}
}  // namespace

int SVTrimeshCollider::dCollideBTL(SVTrimeshCollider& triMesh, SVBoxCollider& box, ContactGeomList& contacts) {
  Data r;
  r.SetupInitialContext(box, contacts);
  Bounds q = box.GetBounds(triMesh.transform().worldToLocalMatrix());
  const std::vector<int>& list = triMesh.GetTouchedPrimitives(q);
  if (list.empty()) return r.m_NumContacts;
  int numContacts0 = 0;
  const Vec3* tri;
  const std::uint32_t* ids;
  for (int k : list) {
    triMesh.FetchTriangle(k, tri, ids);
    numContacts0 = r.TestCollisionForSingleTriangle(numContacts0, k, tri);
  }
  return r.m_NumContacts;
}

void Data::SetupInitialContext(SVBoxCollider& box, ContactGeomList& contacts) {
  // The box's world pose without scale: after the scale reset its size holds it.
  m_mHullBoxRot = box.Frame();
  Vec3 c = box.transform().position();
  m_mHullBoxRot(0, 3) = c.x;
  m_mHullBoxRot(1, 3) = c.y;
  m_mHullBoxRot(2, 3) = c.z;
  m_vBoxHalfSize = box.size * 0.5f;
  m_NumContacts = 0;
  m_ContactGeoms = &contacts;
  m_base = contacts.size();
  m_fBestDepth = INFINITY;
  m_vBestNormal = Vec3{};
  m_iBestAxis = 0;
  m_iExitAxis = 0;
}

int Data::TestCollisionForSingleTriangle(int numContacts0, int triIndex, const Vec3 dv[3]) {
  _cldTestOneTriangle(dv[0], dv[1], dv[2], triIndex);
  for (int j = numContacts0; j < m_NumContacts; ++j) {
    SVContactGeom& g = (*m_ContactGeoms)[m_base + j];
    g.side1 = triIndex;
    g.side2 = -1;
  }
  return numContacts0 > m_NumContacts ? numContacts0 : m_NumContacts;
}

void Data::_cldTestOneTriangle(const Vec3& v0, const Vec3& v1, const Vec3& v2, int triIndex) {
  if (_cldTestSeparatingAxes(v0, v1, v2) && m_iBestAxis != 0) _cldClipping(v0, v1, v2, triIndex);
}

// fp0, fp1, fp2 are the triangle's corners projected on the axis relative to
// the box centre, fR the box's half-extent along it (both in the axis's own,
// unnormalised length). Order: normal, box axes, edge products; the first
// separating axis ends the search.
bool Data::_cldTestSeparatingAxes(const Vec3& v0, const Vec3& v1, const Vec3& v2) {
  m_iExitAxis = -1;
  m_fBestDepth = INFINITY;
  m_iBestAxis = 0;
  m_vE0 = v1 - v0;
  m_vE1 = v2 - v0;
  m_vE2 = m_vE1 - m_vE0;
  m_vN = Vec3::Cross(m_vE0, m_vE1);
  if (m_vN.magnitude() == 0.0f) return false;  // degenerate triangle

  const Vec3 A[3] = {Col(m_mHullBoxRot, 0), Col(m_mHullBoxRot, 1), Col(m_mHullBoxRot, 2)};
  const float h[3] = {m_vBoxHalfSize.x, m_vBoxHalfSize.y, m_vBoxHalfSize.z};
  const Vec3 D = v0 - Col(m_mHullBoxRot, 3);
  const Vec3& N = m_vN;

  float fR = h[0] * std::fabs(Vec3::Dot(N, A[0])) + h[1] * std::fabs(Vec3::Dot(N, A[1])) +
             h[2] * std::fabs(Vec3::Dot(N, A[2]));
  if (!_cldTestNormal(Vec3::Dot(N, D), fR, N, 1)) {
    m_iExitAxis = 1;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    float fp0 = Vec3::Dot(A[i], D);
    if (!_cldTestFace(fp0, fp0 + Vec3::Dot(A[i], m_vE0), fp0 + Vec3::Dot(A[i], m_vE1), h[i], A[i], 2 + i)) {
      m_iExitAxis = 2 + i;
      return false;
    }
  }
  const Vec3 E[3] = {m_vE0, m_vE1, m_vE2};
  for (int i = 0; i < 3; ++i) {
    int j = (i + 1) % 3, k = (i + 2) % 3;  // the two other box axes
    for (int e = 0; e < 3; ++e) {
      Vec3 L = Vec3::Cross(A[i], E[e]);
      float fp0 = Vec3::Dot(L, D);
      float an = Vec3::Dot(A[i], N);
      float fp1 = e == 0 ? fp0 + an : fp0 - an;
      float R = h[j] * std::fabs(Vec3::Dot(A[k], E[e])) + h[k] * std::fabs(Vec3::Dot(A[j], E[e]));
      int axis = 5 + 3 * i + e;
      if (!_cldTestEdge(fp0, fp1, R, L, axis)) {
        m_iExitAxis = axis;
        return false;
      }
    }
  }
  return true;
}

// Only the side the triangle faces separates along its normal: a box behind
// the triangle is not rejected here.
bool Data::_cldTestNormal(float fp0, float fR, const Vec3& n, int axis) {
  float depth = fp0 + fR;
  float len = n.magnitude();
  if (depth < -TOUCH_TOLERANCE * len) return false;
  if (len > 0) {
    depth /= len;
    if (depth < m_fBestDepth) {
      m_vBestNormal = -n / len;
      m_iBestAxis = axis;
      m_fBestDepth = depth;
    }
  }
  return true;
}

bool Data::_cldTestFace(float fp0, float fp1, float fp2, float fR, const Vec3& n, int axis) {
  float lo = std::fmin(fp0, std::fmin(fp1, fp2)), hi = std::fmax(fp0, std::fmax(fp1, fp2));
  float dMin = fR - lo;
  if (dMin < -TOUCH_TOLERANCE) return false;
  float dMax = hi + fR;
  if (dMax < -TOUCH_TOLERANCE) return false;
  Vec3 normal = n;
  float depth = dMin;
  if (dMin > dMax) {
    normal = -n;
    depth = dMax;
  }
  if (depth < m_fBestDepth) {
    m_vBestNormal = normal;
    m_iBestAxis = axis;
    m_fBestDepth = depth;
  }
  return true;
}

// An edge axis wins only below two thirds of the best depth so far, and by
// more than the touching margin: ties and near-ties go to the normal and face
// axes, whose contacts are better spread. (At rest the depths are a fraction
// of a micrometre, and an edge axis that lies along the face normal, a box
// edge parallel to the triangle, would otherwise win or lose by rounding.)
bool Data::_cldTestEdge(float fp0, float fp1, float fR, const Vec3& n0, int axis) {
  if (Vec3::Dot(n0, n0) <= FLT_EPSILON) return true;  // box axis parallel to the edge
  const float tol = TOUCH_TOLERANCE * n0.magnitude();
  float lo = std::fmin(fp0, fp1), hi = std::fmax(fp0, fp1);
  float dMin = fR - lo;
  if (dMin < -tol) return false;
  float dMax = hi + fR;
  if (dMax < -tol) return false;
  Vec3 n = n0;
  float depth = dMin;
  if (dMin > dMax) {
    n = -n;
    depth = dMax;
  }
  float len = n.magnitude();
  if (len <= 0) return true;
  depth /= len;
  if (depth * 1.5f + TOUCH_TOLERANCE < m_fBestDepth) {
    m_vBestNormal = n / len;
    m_iBestAxis = axis;
    m_fBestDepth = depth;
  }
  return true;
}

bool Data::_cldClosestPointOnTwoLines(const Vec3& P1, const Vec3& d1, const Vec3& P2, const Vec3& d2, float& f1,
                                      float& f2) {
  Vec3 delta = P2 - P1;
  float a = Vec3::Dot(d1, d2), b = Vec3::Dot(d1, delta), c = Vec3::Dot(d2, delta);
  float den = 1 - a * a;
  if (den > 0) {
    f1 = (b - a * c) / den;
    f2 = (a * b - c) / den;
    return true;
  }
  f1 = f2 = 0;
  return false;
}

void Data::GenerateContact(int triIndex, const Vec3& pos, const Vec3& normal, float depth, int exitAxis) {
  if (RepeatsContact(*m_ContactGeoms, m_NumContacts, pos, normal)) return;
  SVContactGeom g;
  g.pos = pos;
  g.normal = normal;
  g.depth = depth;
  g.side1 = triIndex;
  g.side2 = exitAxis;
  m_ContactGeoms->push_back(g);
  ++m_NumContacts;
}

void Data::_cldClipping(const Vec3& v0, const Vec3& v1, const Vec3& v2, int triIndex) {
  const Vec3 A[3] = {Col(m_mHullBoxRot, 0), Col(m_mHullBoxRot, 1), Col(m_mHullBoxRot, 2)};
  const float h[3] = {m_vBoxHalfSize.x, m_vBoxHalfSize.y, m_vBoxHalfSize.z};
  const Vec3 centre = Col(m_mHullBoxRot, 3);
  const Vec3 nb = m_vBestNormal;
  const float db = m_fBestDepth;
  const int b = m_iBestAxis;

  if (b >= 5) {
    // The box corner furthest along nb, on the edge line of box axis (b-5)/3.
    Vec3 P1 = centre;
    for (int i = 0; i < 3; ++i) P1 += A[i] * (h[i] * (Vec3::Dot(nb, A[i]) > 0 ? 1.0f : -1.0f));
    int edge = (b - 5) % 3;
    Vec3 P2 = edge == 0 ? v0 : (edge == 1 ? v2 : v1);
    Vec3 d2 = Unit(edge == 0 ? m_vE0 : (edge == 1 ? m_vE1 : m_vE2));
    Vec3 d1 = A[(b - 5) / 3];
    float f1, f2;
    _cldClosestPointOnTwoLines(P1, d1, P2, d2, f1, f2);
    GenerateContact(triIndex, ((P1 + d1 * f1) + (P2 + d2 * f2)) * 0.5f, nb, std::fmax(db, 0.0f), m_iExitAxis);
    return;
  }

  Vec3 poly[MAX_POLY];
  if (b == 1) {
    // The box face most opposed to the triangle, clipped to the triangle's
    // plane (kept behind it) and to its three edges; relative to v0.
    Vec3 nt = -nb;
    Vec3 nr = Matrix4x4Extension::MultiplyVectorByTranspose(m_mHullBoxRot, nt);
    Vec3 na{std::fabs(nr.x), std::fabs(nr.y), std::fabs(nr.z)};
    int iB0 = na.y > na.x ? 1 : 0;
    if (!(na[iB0] > na.z)) iB0 = 2;
    int iB1 = iB0 == 0 ? 1 : 0;
    int iB2 = iB0 == 2 ? 1 : 2;
    Vec3 C = centre - v0;
    if (nr[iB0] > 0)
      C -= A[iB0] * h[iB0];
    else
      C += A[iB0] * h[iB0];
    Vec3 s1 = A[iB1] * h[iB1], s2 = A[iB2] * h[iB2];
    poly[0] = C + s1 - s2;
    poly[1] = C - s1 - s2;
    poly[2] = C - s1 + s2;
    poly[3] = C + s1 + s2;
    const Vec3& N = m_vN;
    Vec3 n3 = Unit(Vec3::Cross(N, v2 - v1));
    const ClipPlane planes[4] = {ConstructPlane(Unit(-N), TOUCH_TOLERANCE), ConstructPlane(Unit(Vec3::Cross(N, v1 - v0)), 0),
                                 ConstructPlane(n3, Vec3::Dot(n3, v0 - v2)),
                                 ConstructPlane(Unit(Vec3::Cross(N, v0 - v2)), 0)};
    int n = ClipAll(poly, 4, planes, 4);
    for (int i = 0; i < n; ++i) {
      float depth = std::fmax(-Vec3::Dot(nt, poly[i]), 0.0f);
      GenerateContact(triIndex, poly[i] + v0, nb, depth, m_iExitAxis);
    }
    return;
  }

  // Box axis b - 2: the triangle clipped by the box's slab; relative to the centre.
  int iA0 = b - 2;
  int iA1 = b == 2 ? 1 : 0;
  int iA2 = b == 4 ? 1 : 2;
  poly[0] = v0 - centre;
  poly[1] = v1 - centre;
  poly[2] = v2 - centre;
  const ClipPlane planes[5] = {ConstructPlane(-nb, h[iA0] + TOUCH_TOLERANCE), ConstructPlane(A[iA1], h[iA1]),
                               ConstructPlane(-A[iA1], h[iA1]), ConstructPlane(A[iA2], h[iA2]),
                               ConstructPlane(-A[iA2], h[iA2])};
  int n = ClipAll(poly, 3, planes, 5);
  for (int i = 0; i < n; ++i) {
    float depth = std::fmax(h[iA0] - Vec3::Dot(nb, poly[i]), 0.0f);
    GenerateContact(triIndex, poly[i] + centre, nb, depth, m_iExitAxis);
  }
}

}  // namespace SV
