#include "engine/collision/SVBoxCollider.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if !defined(__SSE2__)
// The separating-axis search, one axis after another, stopping at the first
// that separates: true when one does. Otherwise best holds the axis of least
// penetration.
bool SearchAxesPlain(const Vec3& p, const Vec3 a1[3], const Vec3& A, const Vec3 a2[3], const Vec3& B, float F,
                     BestAxis& best) {
  // box2's centre in box1's axes (R1 transposed times p)
  Vec3 pp{Vec3::Dot(a1[0], p), Vec3::Dot(a1[1], p), Vec3::Dot(a1[2], p)};
  float R[3][3], Q[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Vec3::Dot(a1[i], a2[j]);
      Q[i][j] = std::fabs(R[i][j]) + Q_EPSILON;
    }

  // Faces of box1.
  if (TST(pp.x, A.x + B.x * Q[0][0] + B.y * Q[0][1] + B.z * Q[0][2], a1[0], 1, best)) return true;
  if (TST(pp.y, A.y + B.x * Q[1][0] + B.y * Q[1][1] + B.z * Q[1][2], a1[1], 2, best)) return true;
  if (TST(pp.z, A.z + B.x * Q[2][0] + B.y * Q[2][1] + B.z * Q[2][2], a1[2], 3, best)) return true;
  // Faces of box2.
  if (TST(Vec3::Dot(p, a2[0]), B.x + A.x * Q[0][0] + A.y * Q[1][0] + A.z * Q[2][0], a2[0], 4, best)) return true;
  if (TST(Vec3::Dot(p, a2[1]), B.y + A.x * Q[0][1] + A.y * Q[1][1] + A.z * Q[2][1], a2[1], 5, best)) return true;
  if (TST(Vec3::Dot(p, a2[2]), B.z + A.x * Q[0][2] + A.y * Q[1][2] + A.z * Q[2][2], a2[2], 6, best)) return true;
  // Edge pairs a1i x a2j, n in box1's axes.
  if (TST(pp.z * R[1][0] - pp.y * R[2][0], A.y * Q[2][0] + A.z * Q[1][0] + B.y * Q[0][2] + B.z * Q[0][1], a1,
          Vec3{0, -R[2][0], R[1][0]}, 7, F, best))
    return true;
  if (TST(pp.z * R[1][1] - pp.y * R[2][1], A.y * Q[2][1] + A.z * Q[1][1] + B.x * Q[0][2] + B.z * Q[0][0], a1,
          Vec3{0, -R[2][1], R[1][1]}, 8, F, best))
    return true;
  if (TST(pp.z * R[1][2] - pp.y * R[2][2], A.y * Q[2][2] + A.z * Q[1][2] + B.x * Q[0][1] + B.y * Q[0][0], a1,
          Vec3{0, -R[2][2], R[1][2]}, 9, F, best))
    return true;
  if (TST(pp.x * R[2][0] - pp.z * R[0][0], A.x * Q[2][0] + A.z * Q[0][0] + B.y * Q[1][2] + B.z * Q[1][1], a1,
          Vec3{R[2][0], 0, -R[0][0]}, 10, F, best))
    return true;
  if (TST(pp.x * R[2][1] - pp.z * R[0][1], A.x * Q[2][1] + A.z * Q[0][1] + B.x * Q[1][2] + B.z * Q[1][0], a1,
          Vec3{R[2][1], 0, -R[0][1]}, 11, F, best))
    return true;
  if (TST(pp.x * R[2][2] - pp.z * R[0][2], A.x * Q[2][2] + A.z * Q[0][2] + B.x * Q[1][1] + B.y * Q[1][0], a1,
          Vec3{R[2][2], 0, -R[0][2]}, 12, F, best))
    return true;
  if (TST(pp.y * R[0][0] - pp.x * R[1][0], A.x * Q[1][0] + A.y * Q[0][0] + B.y * Q[2][2] + B.z * Q[2][1], a1,
          Vec3{-R[1][0], R[0][0], 0}, 13, F, best))
    return true;
  if (TST(pp.y * R[0][1] - pp.x * R[1][1], A.x * Q[1][1] + A.y * Q[0][1] + B.x * Q[2][2] + B.z * Q[2][0], a1,
          Vec3{-R[1][1], R[0][1], 0}, 14, F, best))
    return true;
  if (TST(pp.y * R[0][2] - pp.x * R[1][2], A.x * Q[1][2] + A.y * Q[0][2] + B.x * Q[2][1] + B.y * Q[2][0], a1,
          Vec3{-R[1][2], R[0][2], 0}, 15, F, best))
    return true;
  return false;
}
#else
// The separating-axis search four lanes at a time: the faces of box1 (lanes
// i), the faces of box2 (lanes j), and the edge pairs a1i x a2j for one i at a
// time (lanes j). Each lane computes exactly its axis's scalar expression: the
// same products, summed in the same order, no fused multiply-add (an edge
// axis's length leaves out the square of its zero component, which adds
// nothing to the sum). All six faces are tested before the edges are formed,
// as most separated pairs part along a face; any separating axis means
// separated, whichever one the plain search would have met first. The winner
// is then chosen in axis order with the same strict comparisons, so ties go to
// the earlier axis as before, and its normal and depth come from the same values.
inline __m128 Lanes(float a, float b, float c) { return _mm_setr_ps(a, b, c, 0.0f); }
inline __m128 Splat(float a) { return _mm_set1_ps(a); }
inline __m128 Abs(__m128 v) { return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff))); }
inline __m128 Mul(__m128 a, __m128 b) { return _mm_mul_ps(a, b); }
inline __m128 Add(__m128 a, __m128 b) { return _mm_add_ps(a, b); }
inline __m128 Sub(__m128 a, __m128 b) { return _mm_sub_ps(a, b); }
// Lanes 0-2 with a separation above 0.
inline int Apart(__m128 s) { return _mm_movemask_ps(_mm_cmpgt_ps(s, _mm_setzero_ps())) & 7; }

bool SearchAxesSse(const Vec3& p, const Vec3 a1[3], const Vec3& A, const Vec3 a2[3], const Vec3& B, float fudge,
                   BestAxis& best) {
  const __m128 X1 = Lanes(a1[0].x, a1[1].x, a1[2].x), Y1 = Lanes(a1[0].y, a1[1].y, a1[2].y),
               Z1 = Lanes(a1[0].z, a1[1].z, a1[2].z);
  const __m128 X2 = Lanes(a2[0].x, a2[1].x, a2[2].x), Y2 = Lanes(a2[0].y, a2[1].y, a2[2].y),
               Z2 = Lanes(a2[0].z, a2[1].z, a2[2].z);
  const __m128 eps = Splat(Q_EPSILON);
  // Rows of R (Rij = a1i . a2j, lanes j) and of Q = |R| + eps; columns of Q (lanes i).
  __m128 Rr[3], Qr[3], Qc[3];
  for (int i = 0; i < 3; ++i) {
    Rr[i] = Add(Add(Mul(Splat(a1[i].x), X2), Mul(Splat(a1[i].y), Y2)), Mul(Splat(a1[i].z), Z2));
    Qr[i] = Add(Abs(Rr[i]), eps);
  }
  for (int j = 0; j < 3; ++j)
    Qc[j] = Add(Abs(Add(Add(Mul(X1, Splat(a2[j].x)), Mul(Y1, Splat(a2[j].y))), Mul(Z1, Splat(a2[j].z)))), eps);
  // box2's centre in box1's axes (lanes i) and in box2's own (lanes j).
  const __m128 pp = Add(Add(Mul(X1, Splat(p.x)), Mul(Y1, Splat(p.y))), Mul(Z1, Splat(p.z)));
  const __m128 pq = Add(Add(Mul(Splat(p.x), X2), Mul(Splat(p.y), Y2)), Mul(Splat(p.z), Z2));

  // Faces: |expr1| - expr2.
  const __m128 sFace1 = Sub(
      Abs(pp), Add(Add(Add(Lanes(A.x, A.y, A.z), Mul(Splat(B.x), Qc[0])), Mul(Splat(B.y), Qc[1])), Mul(Splat(B.z), Qc[2])));
  const __m128 sFace2 = Sub(
      Abs(pq), Add(Add(Add(Lanes(B.x, B.y, B.z), Mul(Splat(A.x), Qr[0])), Mul(Splat(A.y), Qr[1])), Mul(Splat(A.z), Qr[2])));
  if (Apart(sFace1) | Apart(sFace2)) return true;

  // Edges a1i x a2j, lanes j. With n = (0, -Ri2.., ..) as in the plain search:
  //   i = 0: expr1 = pp.z R1j - pp.y R2j, |n|^2 = R2j^2 + R1j^2, Q row 0 in the B terms;
  //   i = 1: expr1 = pp.x R2j - pp.z R0j, |n|^2 = R2j^2 + R0j^2, Q row 1;
  //   i = 2: expr1 = pp.y R0j - pp.x R1j, |n|^2 = R1j^2 + R0j^2, Q row 2.
  // The B terms of lane j pair B's other two half sizes with Q of the row:
  // (B.y Qi2 + B.z Qi1, B.x Qi2 + B.z Qi0, B.x Qi1 + B.y Qi0).
  alignas(16) float ppv[4];
  _mm_store_ps(ppv, pp);
  const __m128 Bv1 = Lanes(B.y, B.x, B.x), Bv2 = Lanes(B.z, B.z, B.y);
  auto bTerms = [&](__m128 sum, __m128 q) {
    return Add(Add(sum, Mul(Bv1, _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 1, 2, 2)))),
               Mul(Bv2, _mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 0, 0, 1))));
  };
  __m128 sEdge[3], lEdge[3];
  sEdge[0] = Sub(Abs(Sub(Mul(Splat(ppv[2]), Rr[1]), Mul(Splat(ppv[1]), Rr[2]))),
                 bTerms(Add(Mul(Splat(A.y), Qr[2]), Mul(Splat(A.z), Qr[1])), Qr[0]));
  sEdge[1] = Sub(Abs(Sub(Mul(Splat(ppv[0]), Rr[2]), Mul(Splat(ppv[2]), Rr[0]))),
                 bTerms(Add(Mul(Splat(A.x), Qr[2]), Mul(Splat(A.z), Qr[0])), Qr[1]));
  sEdge[2] = Sub(Abs(Sub(Mul(Splat(ppv[1]), Rr[0]), Mul(Splat(ppv[0]), Rr[1]))),
                 bTerms(Add(Mul(Splat(A.x), Qr[1]), Mul(Splat(A.y), Qr[0])), Qr[2]));
  if (Apart(sEdge[0]) | Apart(sEdge[1]) | Apart(sEdge[2])) return true;
  lEdge[0] = _mm_sqrt_ps(Add(Mul(Rr[2], Rr[2]), Mul(Rr[1], Rr[1])));
  lEdge[1] = _mm_sqrt_ps(Add(Mul(Rr[2], Rr[2]), Mul(Rr[0], Rr[0])));
  lEdge[2] = _mm_sqrt_ps(Add(Mul(Rr[1], Rr[1]), Mul(Rr[0], Rr[0])));

  // Candidates in axis order: a face's separation, an edge's separation over
  // |n| times the fudge factor; an edge with |n| = 0 (or NaN) never wins.
  alignas(16) float s[16], sep[12], cand[16], R[12];
  _mm_store_ps(s, sFace1);
  _mm_storeu_ps(s + 3, sFace2);  // lane 3 is overwritten by the next store
  const __m128 F = Splat(fudge), never = Splat(-INFINITY);
  for (int i = 0; i < 3; ++i) {
    const __m128 sp = _mm_div_ps(sEdge[i], lEdge[i]);
    const __m128 valid = _mm_cmpgt_ps(lEdge[i], _mm_setzero_ps());
    _mm_store_ps(sep + 4 * i, sp);
    _mm_storeu_ps(cand + 6 + 3 * i, _mm_or_ps(_mm_and_ps(valid, Mul(sp, F)), _mm_andnot_ps(valid, never)));
    _mm_store_ps(R + 4 * i, Rr[i]);
  }
  for (int k = 0; k < 6; ++k) cand[k] = s[k];
  int code = 0;
  float bs = best.s;
  for (int k = 0; k < 15; ++k)
    if (cand[k] > bs) {
      bs = cand[k];
      code = k + 1;
    }
  if (code == 0) return false;
  best.s = bs;
  best.code = code;
  if (code <= 6) {
    // expr1 is pp (box1's faces) or pq (box2's): its sign orients the normal.
    alignas(16) float e1[8];
    _mm_store_ps(e1, pp);
    _mm_storeu_ps(e1 + 3, pq);
    const Vec3& axis = code <= 3 ? a1[code - 1] : a2[code - 4];
    best.depth = -s[code - 1];
    best.normal = e1[code - 1] < 0.0f ? -axis : axis;
    return false;
  }
  const int i = (code - 7) / 3, j = (code - 7) % 3;
  const float Rij[3] = {R[j], R[4 + j], R[8 + j]};  // R0j, R1j, R2j
  const Vec3 n = i == 0 ? Vec3{0, -Rij[2], Rij[1]} : i == 1 ? Vec3{Rij[2], 0, -Rij[0]} : Vec3{-Rij[1], Rij[0], 0};
  const float e1 = i == 0 ? ppv[2] * Rij[1] - ppv[1] * Rij[2]
                   : i == 1 ? ppv[0] * Rij[2] - ppv[2] * Rij[0]
                            : ppv[1] * Rij[0] - ppv[0] * Rij[1];
  const float sp = sep[4 * i + j];
  const float l = n.magnitude();
  best.depth = -sp;
  const Vec3 u = n / l;  // to world axes: R1 u
  const Vec3 nw{a1[0].x * u.x + a1[1].x * u.y + a1[2].x * u.z, a1[0].y * u.x + a1[1].y * u.y + a1[2].y * u.z,
                a1[0].z * u.x + a1[1].z * u.y + a1[2].z * u.z};
  best.normal = e1 < 0.0f ? -nw : nw;
  return false;
}
#endif

bool SearchAxes(const Vec3& p, const Vec3 a1[3], const Vec3& A, const Vec3 a2[3], const Vec3& B, float fudge,
                BestAxis& best) {
#if defined(__SSE2__)
  return SearchAxesSse(p, a1, A, a2, B, fudge, best);
#else
  return SearchAxesPlain(p, a1, A, a2, B, fudge, best);
#endif
}

// Contact points of a face axis. The incident face's corners are
// (centre + e1) + e2, (centre - e1) + e2, (centre - e1) - e2 and
// (centre + e1) - e2, seen from origin in the reference face's axes u and v.
// A clipped point (x, y) is origin + x u + y v on the reference face; lifted
// along nr onto the incident plane it moves by t, and -t is its depth. A point
// more than the touching margin above the reference face is dropped, one
// within it has depth 0. LiftPoints returns how many it kept.
struct LiftedPoints {
  alignas(16) float x[8], y[8], z[8], depth[8];  // every clipped point, lifted
  int kept[8];                                   // the points kept, in order
};
#if defined(__SSE2__)
// Four corners, or four points, in the lanes, each lane with exactly the
// plain sums (a difference as the sum with the negated term).
void ProjectCorners(const Vec3& centre, const Vec3& e1, const Vec3& e2, const Vec3& origin, const Vec3& u,
                    const Vec3& v, Vec2 quad[4]) {
  const __m128 s1 = _mm_castsi128_ps(_mm_setr_epi32(0, INT32_MIN, INT32_MIN, 0));
  const __m128 s2 = _mm_castsi128_ps(_mm_setr_epi32(0, 0, INT32_MIN, INT32_MIN));
  auto fromOrigin = [&](float c, float a, float b, float o) {
    return Sub(Add(Add(Splat(c), _mm_xor_ps(Splat(a), s1)), _mm_xor_ps(Splat(b), s2)), Splat(o));
  };
  const __m128 dx = fromOrigin(centre.x, e1.x, e2.x, origin.x);
  const __m128 dy = fromOrigin(centre.y, e1.y, e2.y, origin.y);
  const __m128 dz = fromOrigin(centre.z, e1.z, e2.z, origin.z);
  alignas(16) float qx[4], qy[4];
  _mm_store_ps(qx, Add(Add(Mul(dx, Splat(u.x)), Mul(dy, Splat(u.y))), Mul(dz, Splat(u.z))));
  _mm_store_ps(qy, Add(Add(Mul(dx, Splat(v.x)), Mul(dy, Splat(v.y))), Mul(dz, Splat(v.z))));
  for (int c = 0; c < 4; ++c) quad[c] = {qx[c], qy[c]};
}

int LiftPoints(const Vec2* clipped, int nclip, const Vec3& origin, const Vec3& u, const Vec3& v, const Vec3& incCentre,
               const Vec3& incNormal, float denom, const Vec3& nr, LiftedPoints& out) {
  alignas(16) float x[8] = {}, y[8] = {};
  for (int c = 0; c < nclip; ++c) {
    x[c] = clipped[c].x;
    y[c] = clipped[c].y;
  }
  int keep = 0;
  for (int b = 0; b < nclip; b += 4) {
    const __m128 cx = _mm_load_ps(x + b), cy = _mm_load_ps(y + b);
    const __m128 ox = Add(Add(Splat(origin.x), Mul(Splat(u.x), cx)), Mul(Splat(v.x), cy));
    const __m128 oy = Add(Add(Splat(origin.y), Mul(Splat(u.y), cx)), Mul(Splat(v.y), cy));
    const __m128 oz = Add(Add(Splat(origin.z), Mul(Splat(u.z), cx)), Mul(Splat(v.z), cy));
    const __m128 t = _mm_div_ps(Add(Add(Mul(Sub(Splat(incCentre.x), ox), Splat(incNormal.x)),
                                        Mul(Sub(Splat(incCentre.y), oy), Splat(incNormal.y))),
                                    Mul(Sub(Splat(incCentre.z), oz), Splat(incNormal.z))),
                                Splat(denom));
    const __m128 d = _mm_xor_ps(t, Splat(-0.0f));
    // Kept unless below the margin (a NaN is kept, as !(d < -margin)); the
    // depth max(d, 0) answers 0 for a NaN and for -0, as the library's
    // fmax(d, 0) does.
    keep |= _mm_movemask_ps(_mm_cmpnlt_ps(d, Splat(-SVCollider::TOUCH_TOLERANCE))) << b;
    _mm_store_ps(out.depth + b, _mm_max_ps(d, _mm_setzero_ps()));
    _mm_store_ps(out.x + b, Add(ox, Mul(Splat(nr.x), t)));
    _mm_store_ps(out.y + b, Add(oy, Mul(Splat(nr.y), t)));
    _mm_store_ps(out.z + b, Add(oz, Mul(Splat(nr.z), t)));
  }
  int n = 0;
  for (int c = 0; c < nclip; ++c)
    if (keep >> c & 1) out.kept[n++] = c;
  return n;
}
#else
void ProjectCorners(const Vec3& centre, const Vec3& e1, const Vec3& e2, const Vec3& origin, const Vec3& u,
                    const Vec3& v, Vec2 quad[4]) {
  const Vec3 corners[4] = {centre + e1 + e2, centre - e1 + e2, centre - e1 - e2, centre + e1 - e2};
  for (int c = 0; c < 4; ++c) {
    const Vec3 d = corners[c] - origin;
    quad[c] = {Vec3::Dot(d, u), Vec3::Dot(d, v)};
  }
}

int LiftPoints(const Vec2* clipped, int nclip, const Vec3& origin, const Vec3& u, const Vec3& v, const Vec3& incCentre,
               const Vec3& incNormal, float denom, const Vec3& nr, LiftedPoints& out) {
  int n = 0;
  for (int c = 0; c < nclip; ++c) {
    const Vec3 onRef = origin + u * clipped[c].x + v * clipped[c].y;
    const float t = Vec3::Dot(incCentre - onRef, incNormal) / denom;
    const float d = -t;
    const Vec3 lifted = onRef + nr * t;
    out.x[c] = lifted.x;
    out.y[c] = lifted.y;
    out.z[c] = lifted.z;
    out.depth[c] = std::fmax(d, 0.0f);
    if (!(d < -SVCollider::TOUCH_TOLERANCE)) out.kept[n++] = c;
  }
  return n;
}
#endif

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

  const Vec3 p = p2 - p1;
  const Vec3 A = side1 * 0.5f;
  const Vec3 B = side2 * 0.5f;
  BestAxis best;
  if (SearchAxes(p, a1, A, a2, B, FUDGE_FACTOR, best)) return 0;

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
    SVContactGeom& g = list.emplace_back();
    g.pos = (ca + cb) * 0.5f;
    g.depth = std::fmax(depth, 0.0f);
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
  Vec2 quad[4];
  ProjectCorners(incCentre, e1, e2, faceCentre, ar[u1], ar[u2], quad);

  Vec2 clipped[8];
  int nclip = intersectRectQuad(Vec2{hr[u1], hr[u2]}, quad, clipped);

  // Lift to the incident plane: faceCentre + x ar[u1] + y ar[u2] + t nr. A
  // point within the touching margin above the reference face has depth 0.
  float denom = Vec3::Dot(nr, incNormal);
  LiftedPoints lifted;
  const int n = LiftPoints(clipped, nclip, faceCentre, ar[u1], ar[u2], incCentre, incNormal, denom, nr, lifted);
  if (n == 0) return 0;

  int chosen[8];
  int count = n;
  if (n > MAX_BOX_CONTACTS) {
    int deepest = 0;
    for (int c = 1; c < n; ++c)
      if (lifted.depth[lifted.kept[c]] > lifted.depth[lifted.kept[deepest]]) deepest = c;
    Vec2 kept2d[8];
    for (int c = 0; c < n; ++c) kept2d[c] = clipped[lifted.kept[c]];
    cullPoints(n, kept2d, MAX_BOX_CONTACTS, deepest, chosen);
    count = MAX_BOX_CONTACTS;
  } else {
    for (int c = 0; c < n; ++c) chosen[c] = c;
  }
  // Written in place (see SVContactGeom).
  const std::size_t base = list.size();
  list.resize(base + std::size_t(count));
  for (int c = 0; c < count; ++c) {
    const int i = lifted.kept[chosen[c]];
    SVContactGeom& g = list[base + std::size_t(c)];
    g.pos = {lifted.x[i], lifted.y[i], lifted.z[i]};
    g.depth = lifted.depth[i];
  }
  return count;
}

}  // namespace SV
