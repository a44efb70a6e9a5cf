// Box-box separating-axis test and its contact helpers, on plain poses.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "engine/collision/SVBoxCollider.h"

namespace SV {
namespace {

using host::Approx;
using host::Quat;

const Vec3 kUnit{1, 1, 1};

struct BoxBoxResult {
  int n = 0;
  Vec3 normal;
  float depth = 0;
  int code = 0;
  ContactGeomList list;
};

BoxBoxResult Collide(const Vec3& p1, const Quat& q1, const Vec3& s1, const Vec3& p2, const Quat& q2, const Vec3& s2) {
  BoxBoxResult r;
  r.n = SVBoxCollider::dBoxBox(p1, Mat4::Rotate(q1), s1, p2, Mat4::Rotate(q2), s2, r.normal, r.depth, r.code,
                               r.list);
  return r;
}

TEST(BoxBoxAxes, FaceOverlapAlongXPicksBox1FaceAndTieKeepsIt) {
  auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, {0.9f, 0, 0}, Quat::identity(), kUnit);
  EXPECT_EQ(r.code, 1);  // code 4 ties and must not replace it
  EXPECT_TRUE(Approx(r.normal, {1, 0, 0}));
  EXPECT_NEAR(r.depth, 0.1f, 1e-4f);
  ASSERT_EQ(r.n, 4);
  for (auto& g : r.list) {
    EXPECT_NEAR(g.depth, 0.1f, 1e-4f);
    EXPECT_NEAR(g.pos.x, 0.4f, 1e-4f);  // on box2's touching face
    EXPECT_NEAR(std::fabs(g.pos.y), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(g.pos.z), 0.5f, 1e-4f);
  }
}

TEST(BoxBoxAxes, SeparatedAlongXGivesNothing) {
  auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, {1.1f, 0, 0}, Quat::identity(), kUnit);
  EXPECT_EQ(r.n, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.list.empty());
  EXPECT_EQ(r.normal, Vec3{});
}

TEST(BoxBoxAxes, NormalAlwaysPointsFromBox1ToBox2) {
  struct Case {
    Vec3 offset;
    Vec3 normal;
    int code;
  };
  const Case cases[] = {
      {{-0.9f, 0, 0}, {-1, 0, 0}, 1}, {{0, 0.95f, 0}, {0, 1, 0}, 2}, {{0, -0.95f, 0}, {0, -1, 0}, 2},
      {{0, 0, 0.8f}, {0, 0, 1}, 3},   {{0, 0, -0.8f}, {0, 0, -1}, 3},
  };
  for (const auto& c : cases) {
    auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, c.offset, Quat::identity(), kUnit);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(Approx(r.normal, c.normal)) << c.code;
    EXPECT_EQ(r.n, 4);
  }
}

TEST(BoxBoxAxes, FaceOfSecondBoxWinsWhenItIsShallower) {
  // A small tilted box1 pokes a corner into the bottom face of a large tilted
  // box2: box2's face is the axis of least penetration.
  Quat q2 = Quat::AngleAxis(30.0f, {0, 0, 1});
  auto r = Collide({0, 0, 0}, Quat::AngleAxis(45.0f, {0, 0, 1}), {0.2f, 0.2f, 0.2f}, {0, 1.05f, 0}, q2, {2, 2, 2});
  ASSERT_GT(r.n, 0);
  EXPECT_GE(r.code, 4);
  EXPECT_LE(r.code, 6);
  EXPECT_GT(Vec3::Dot(r.normal, {0, 1, 0}), 0.5f);  // still from box1 towards box2
  for (auto& g : r.list) EXPECT_GE(g.depth, 0.0f);
}

TEST(BoxBoxAxes, CrossedEdgesPickAnEdgeAxis) {
  // Box1 turned 45 degrees about z (an edge along z on top), box2 turned 45
  // degrees about x (an edge along x at its bottom), centres stacked so the
  // two edges cross and sink 0.05 into each other.
  const float half = 0.70710678f;  // half-diagonal of a unit square
  const float gap = 2 * half - 0.05f;
  auto r = Collide({0, 0, 0}, Quat::AngleAxis(45.0f, {0, 0, 1}), kUnit, {0, gap, 0},
               Quat::AngleAxis(45.0f, {1, 0, 0}), kUnit);
  ASSERT_EQ(r.n, 1);
  EXPECT_GE(r.code, 7);
  EXPECT_TRUE(Approx(r.normal, {0, 1, 0}, 1e-4f));
  EXPECT_NEAR(r.depth, 0.05f, 1e-4f);
  EXPECT_TRUE(Approx(r.list[0].pos, {0, half - 0.025f, 0}, 1e-4f));
  EXPECT_NEAR(r.list[0].depth, 0.05f, 1e-4f);
}

TEST(BoxBoxAxes, NearTieGoesToTheFaceAxis) {
  // A pose where the deepest-separating edge axis is about 1% shallower than
  // the best face axis (separations -0.2722 and -0.2750): the search scales
  // edge values by 1.05 before comparing, so the face of box2 (code 6) still
  // gives the normal and a face patch of contacts. Without the penalty the
  // edge axis would win with a single point.
  auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, {-0.633f, -0.978f, -0.248f},
                   Quat::Euler(307.168f, 359.655f, 108.840f), kUnit);
  EXPECT_EQ(r.code, 6);
  EXPECT_NEAR(r.depth, 0.2750f, 1e-3f);
  EXPECT_GT(r.n, 1);
}

TEST(BoxBoxAxes, ParallelBoxesNeverPickAnEdgeAxis) {
  // Offsets on several axes at once: the face axis of least penetration wins
  // and the contacts are a face patch.
  const Vec3 offsets[] = {{0.9f, 0.3f, 0.2f}, {0.2f, -0.85f, 0.4f}, {-0.3f, 0.1f, 0.95f}};
  for (const auto& o : offsets) {
    auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, o, Quat::identity(), kUnit);
    EXPECT_GE(r.code, 1);
    EXPECT_LE(r.code, 6);
    EXPECT_GT(r.n, 0);
  }
}

// The axis search as first written, on 4x4 rotation matrices: the search on
// the boxes' kept axes must pick the same axis with the same normal and
// depth, bit for bit.
struct ReferenceAxis {
  float s = -FLT_MAX, depth = 0;
  Vec3 normal;
  int code = 0;
};

bool ReferenceSearch(const Vec3& p1, const Mat4& R1, const Vec3& side1, const Vec3& p2, const Mat4& R2,
                     const Vec3& side2, ReferenceAxis& best) {
  auto col = [](const Mat4& m, int i) { return Vec3{m(0, i), m(1, i), m(2, i)}; };
  auto face = [&](float e1, float e2, Vec3 axis, int code) {
    float s2 = std::fabs(e1) - e2;
    if (s2 > 0.0f) return true;
    if (s2 > best.s) {
      best.s = s2;
      best.depth = -s2;
      best.code = code;
      best.normal = e1 < 0.0f ? -axis : axis;
    }
    return false;
  };
  auto edge = [&](float e1, float e2, Vec3 n, int code) {
    float s2 = std::fabs(e1) - e2;
    if (s2 > 0.0f) return true;
    float l = n.magnitude();
    if (l > 0.0f) {
      float sep = s2 / l;
      if (sep * 1.05f > best.s) {
        best.s = sep * 1.05f;
        best.depth = -sep;
        best.code = code;
        Vec3 nw = R1.MultiplyVector(n / l);
        best.normal = e1 < 0.0f ? -nw : nw;
      }
    }
    return false;
  };
  Vec3 p = p2 - p1, pp = R1.transpose().MultiplyVector(p), A = side1 * 0.5f, B = side2 * 0.5f;
  Vec3 a1[3] = {col(R1, 0), col(R1, 1), col(R1, 2)}, a2[3] = {col(R2, 0), col(R2, 1), col(R2, 2)};
  float R[3][3], Q[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Vec3::Dot(a1[i], a2[j]);
      Q[i][j] = std::fabs(R[i][j]) + 1e-5f;
    }
  return face(pp.x, A.x + B.x * Q[0][0] + B.y * Q[0][1] + B.z * Q[0][2], a1[0], 1) ||
         face(pp.y, A.y + B.x * Q[1][0] + B.y * Q[1][1] + B.z * Q[1][2], a1[1], 2) ||
         face(pp.z, A.z + B.x * Q[2][0] + B.y * Q[2][1] + B.z * Q[2][2], a1[2], 3) ||
         face(Vec3::Dot(p, a2[0]), B.x + A.x * Q[0][0] + A.y * Q[1][0] + A.z * Q[2][0], a2[0], 4) ||
         face(Vec3::Dot(p, a2[1]), B.y + A.x * Q[0][1] + A.y * Q[1][1] + A.z * Q[2][1], a2[1], 5) ||
         face(Vec3::Dot(p, a2[2]), B.z + A.x * Q[0][2] + A.y * Q[1][2] + A.z * Q[2][2], a2[2], 6) ||
         edge(pp.z * R[1][0] - pp.y * R[2][0], A.y * Q[2][0] + A.z * Q[1][0] + B.y * Q[0][2] + B.z * Q[0][1],
              {0, -R[2][0], R[1][0]}, 7) ||
         edge(pp.z * R[1][1] - pp.y * R[2][1], A.y * Q[2][1] + A.z * Q[1][1] + B.x * Q[0][2] + B.z * Q[0][0],
              {0, -R[2][1], R[1][1]}, 8) ||
         edge(pp.z * R[1][2] - pp.y * R[2][2], A.y * Q[2][2] + A.z * Q[1][2] + B.x * Q[0][1] + B.y * Q[0][0],
              {0, -R[2][2], R[1][2]}, 9) ||
         edge(pp.x * R[2][0] - pp.z * R[0][0], A.x * Q[2][0] + A.z * Q[0][0] + B.y * Q[1][2] + B.z * Q[1][1],
              {R[2][0], 0, -R[0][0]}, 10) ||
         edge(pp.x * R[2][1] - pp.z * R[0][1], A.x * Q[2][1] + A.z * Q[0][1] + B.x * Q[1][2] + B.z * Q[1][0],
              {R[2][1], 0, -R[0][1]}, 11) ||
         edge(pp.x * R[2][2] - pp.z * R[0][2], A.x * Q[2][2] + A.z * Q[0][2] + B.x * Q[1][1] + B.y * Q[1][0],
              {R[2][2], 0, -R[0][2]}, 12) ||
         edge(pp.y * R[0][0] - pp.x * R[1][0], A.x * Q[1][0] + A.y * Q[0][0] + B.y * Q[2][2] + B.z * Q[2][1],
              {-R[1][0], R[0][0], 0}, 13) ||
         edge(pp.y * R[0][1] - pp.x * R[1][1], A.x * Q[1][1] + A.y * Q[0][1] + B.x * Q[2][2] + B.z * Q[2][0],
              {-R[1][1], R[0][1], 0}, 14) ||
         edge(pp.y * R[0][2] - pp.x * R[1][2], A.x * Q[1][2] + A.y * Q[0][2] + B.x * Q[2][1] + B.y * Q[2][0],
              {-R[1][2], R[0][2], 0}, 15);
}

TEST(BoxBoxAxes, SameAxisAsTheFullSearchOnRandomPairs) {
  std::uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);  // [0, 1)
  };
  auto bits = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  };
  int separated = 0, byCode[16] = {};
  for (int trial = 0; trial < 30000; ++trial) {
    auto rotation = [&] {
      switch (trial % 3) {
        case 0: return Quat{2 * next() - 1, 2 * next() - 1, 2 * next() - 1, 2 * next() - 1}.normalized();
        case 1: return Quat::AngleAxis(360 * next(), {0, 1, 0});  // edges along y stay parallel
        default: return Quat::AngleAxis(8 * next() - 4, Vec3{next(), 1, next()}.normalized());  // a pile's tilt
      }
    };
    const Quat q1 = rotation(), q2 = rotation();
    const Vec3 s1{0.2f + 2 * next(), 0.2f + 2 * next(), 0.2f + 2 * next()};
    const Vec3 s2{0.2f + 2 * next(), 0.2f + 2 * next(), 0.2f + 2 * next()};
    const Vec3 p1{next(), next(), next()};
    const Vec3 p2 = p1 + Vec3{2 * next() - 1, 2 * next() - 1, 2 * next() - 1} * (0.3f + 1.5f * next());
    ReferenceAxis want;
    const bool apart = ReferenceSearch(p1, Mat4::Rotate(q1), s1, p2, Mat4::Rotate(q2), s2, want);
    BoxBoxResult got = Collide(p1, q1, s1, p2, q2, s2);
    if (apart) {
      ASSERT_EQ(got.code, 0) << trial;
      separated += 1;
      continue;
    }
    ASSERT_EQ(got.code, want.code) << trial;
    ASSERT_EQ(bits(got.depth), bits(want.depth)) << trial;
    for (int k = 0; k < 3; ++k) ASSERT_EQ(bits(got.normal[k]), bits(want.normal[k])) << trial << " " << k;
    byCode[want.code] += 1;
  }
  EXPECT_GT(separated, 1000);
  for (int code = 1; code <= 15; ++code) EXPECT_GT(byCode[code], 0) << code;
}

// Contact points as first written (one Vec3 expression per corner and point,
// on the axes of the reference search): the lane-wise forms must give the same
// points, depths and count, bit for bit.
int ReferenceContacts(const Vec3& p1, const Mat4& R1, const Vec3& side1, const Vec3& p2, const Mat4& R2,
                      const Vec3& side2, const ReferenceAxis& best, ContactGeomList& list, bool& culled) {
  culled = false;
  auto col = [](const Mat4& m, int i) { return Vec3{m(0, i), m(1, i), m(2, i)}; };
  const Vec3 a1[3] = {col(R1, 0), col(R1, 1), col(R1, 2)}, a2[3] = {col(R2, 0), col(R2, 1), col(R2, 2)};
  const Vec3 A = side1 * 0.5f, B = side2 * 0.5f, normal = best.normal;
  auto sign = [](float v) { return v < 0.0f ? -1.0f : 1.0f; };
  if (best.code > 6) {
    const int i = (best.code - 7) / 3, j = (best.code - 7) % 3;
    Vec3 pa = p1, pb = p2;
    for (int k = 0; k < 3; ++k)
      if (k != i) pa += a1[k] * (A[k] * sign(Vec3::Dot(normal, a1[k])));
    for (int k = 0; k < 3; ++k)
      if (k != j) pb -= a2[k] * (B[k] * sign(Vec3::Dot(normal, a2[k])));
    float alpha, beta;
    SVBoxCollider::dLineClosestApproach(pa, a1[i], pb, a2[j], alpha, beta);
    alpha = std::fmax(-A[i], std::fmin(A[i], alpha));
    beta = std::fmax(-B[j], std::fmin(B[j], beta));
    SVContactGeom g;
    g.pos = ((pa + a1[i] * alpha) + (pb + a2[j] * beta)) * 0.5f;
    g.depth = std::fmax(best.depth, 0.0f);
    list.push_back(g);
    return 1;
  }
  const bool refIsBox1 = best.code <= 3;
  const Vec3 &pr = refIsBox1 ? p1 : p2, &pi = refIsBox1 ? p2 : p1;
  const Vec3 *ar = refIsBox1 ? a1 : a2, *ai = refIsBox1 ? a2 : a1;
  const Vec3 &hr = refIsBox1 ? A : B, &hi = refIsBox1 ? B : A;
  const Vec3 nr = refIsBox1 ? normal : -normal;
  const int axis = (best.code - 1) % 3, u1 = (axis + 1) % 3, u2 = (axis + 2) % 3;
  const Vec3 faceCentre = pr + nr * hr[axis];
  int k = 0;
  float kdot = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float d = Vec3::Dot(ai[c], nr);
    if (std::fabs(d) > std::fabs(kdot)) {
      kdot = d;
      k = c;
    }
  }
  const Vec3 incNormal = kdot > 0.0f ? -ai[k] : ai[k];
  const Vec3 incCentre = pi + incNormal * hi[k];
  const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
  const Vec3 e1 = ai[k1] * hi[k1], e2 = ai[k2] * hi[k2];
  const Vec3 corners[4] = {incCentre + e1 + e2, incCentre - e1 + e2, incCentre - e1 - e2, incCentre + e1 - e2};
  Vec2 quad[4], clipped[8], kept2d[8];
  for (int c = 0; c < 4; ++c) {
    const Vec3 d = corners[c] - faceCentre;
    quad[c] = {Vec3::Dot(d, ar[u1]), Vec3::Dot(d, ar[u2])};
  }
  const int nclip = SVBoxCollider::intersectRectQuad(Vec2{hr[u1], hr[u2]}, quad, clipped);
  const float denom = Vec3::Dot(nr, incNormal);
  Vec3 points[8];
  float depths[8];
  int n = 0;
  for (int c = 0; c < nclip; ++c) {
    const Vec3 onRef = faceCentre + ar[u1] * clipped[c].x + ar[u2] * clipped[c].y;
    const float t = Vec3::Dot(incCentre - onRef, incNormal) / denom;
    float d = -t;
    if (d < -SVCollider::TOUCH_TOLERANCE) continue;
    d = std::fmax(d, 0.0f);
    points[n] = onRef + nr * t;
    kept2d[n] = clipped[c];
    depths[n] = d;
    ++n;
  }
  int chosen[8], count = n;
  if (n > SVBoxCollider::MAX_BOX_CONTACTS) {
    int deepest = 0;
    for (int c = 1; c < n; ++c)
      if (depths[c] > depths[deepest]) deepest = c;
    SVBoxCollider::cullPoints(n, kept2d, SVBoxCollider::MAX_BOX_CONTACTS, deepest, chosen);
    count = SVBoxCollider::MAX_BOX_CONTACTS;
    culled = true;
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

// Frames a pile meets: turned anyhow, turned about one axis (edges stay
// parallel), tilted a little, and exact quarter turns (signed permutations:
// ties between faces and edge axes of length 0 everywhere).
Mat4 RandomFrame(int kind, const std::function<float()>& next) {
  switch (kind % 4) {
    case 0: return Mat4::Rotate(Quat{2 * next() - 1, 2 * next() - 1, 2 * next() - 1, 2 * next() - 1}.normalized());
    case 1: return Mat4::Rotate(Quat::AngleAxis(360 * next(), {0, 1, 0}));
    case 2: return Mat4::Rotate(Quat::AngleAxis(8 * next() - 4, Vec3{next(), 1, next()}.normalized()));
    default: {
      int perm[3] = {0, 1, 2};
      for (int i = 2; i > 0; --i) std::swap(perm[i], perm[int(next() * float(i + 1)) % (i + 1)]);
      Mat4 R;
      for (int c = 0; c < 3; ++c) R.m[perm[c]][c] = next() < 0.5f ? -1.0f : 1.0f;
      R.m[3][3] = 1.0f;
      return R;
    }
  }
}

TEST(BoxBoxContacts, SamePointsAsTheFirstFormOnRandomPairs) {
  std::uint32_t seed = 4242;
  std::function<float()> next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);  // [0, 1)
  };
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int byCount[5] = {}, culled = 0, edges = 0;
  for (int trial = 0; trial < 40000; ++trial) {
    // Now and then cubes in quarter turns stacked exactly face to face (every
    // coordinate a multiple of 1/64): points on the reference face itself,
    // lifted by a signed zero.
    const bool stacked = trial % 16 == 6;
    const Mat4 R1 = RandomFrame(stacked ? 3 : trial, next), R2 = RandomFrame(stacked ? 3 : trial / 4, next);
    // Unit cubes as in the piles, or boxes of any size.
    const bool cubes = trial % 2 == 0;
    const Vec3 s1 = cubes ? kUnit : Vec3{0.2f + 2 * next(), 0.2f + 2 * next(), 0.2f + 2 * next()};
    const Vec3 s2 = cubes ? kUnit : Vec3{0.2f + 2 * next(), 0.2f + 2 * next(), 0.2f + 2 * next()};
    Vec3 p1{next(), next(), next()};
    Vec3 p2 = p1 + Vec3{2 * next() - 1, 2 * next() - 1, 2 * next() - 1} * (0.3f + 1.2f * next());
    if (stacked) {
      auto grid = [&] { return std::floor((next() - 0.5f) * 64.0f) / 64.0f; };
      p1 = {0.25f, 0.5f, 0.75f};
      p2 = p1 + Vec3{grid(), 1.0f, grid()};
    }
    ReferenceAxis want;
    if (ReferenceSearch(p1, R1, s1, p2, R2, s2, want) || want.code == 0) continue;
    ContactGeomList wantList, gotList;
    bool wasCulled = false;
    const int wantN = ReferenceContacts(p1, R1, s1, p2, R2, s2, want, wantList, wasCulled);
    Vec3 normal;
    float depth;
    int code;
    const int gotN = SVBoxCollider::dBoxBox(p1, R1, s1, p2, R2, s2, normal, depth, code, gotList);
    ASSERT_EQ(code, want.code) << trial;
    ASSERT_EQ(gotN, wantN) << trial;
    for (int i = 0; i < gotN; ++i) {
      ASSERT_TRUE(same(gotList[i].depth, wantList[i].depth)) << trial << " point " << i;
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(same(gotList[i].pos[k], wantList[i].pos[k])) << trial << " point " << i;
    }
    byCount[std::min(gotN, 4)] += 1;
    edges += code > 6;
    culled += wasCulled;
  }
  // Every outcome was met: edge points, faces with 1 to 4 points, culled patches.
  for (int n = 1; n <= 4; ++n) EXPECT_GT(byCount[n], 100) << n;
  EXPECT_GT(edges, 100);
  EXPECT_GT(culled, 100);
}

TEST(BoxBoxContacts, RestingBoxGivesFourCornersAtTheRightDepth) {
  // A box on a wide slab, both turned the same way, sunk 0.01.
  Quat q = Quat::AngleAxis(20.0f, {0, 1, 0});
  auto r = Collide({0, -0.5f, 0}, q, {10, 1, 10}, {0.3f, 0.49f, -0.2f}, q, kUnit);
  ASSERT_EQ(r.n, 4);
  EXPECT_EQ(r.code, 2);
  for (auto& g : r.list) {
    EXPECT_NEAR(g.depth, 0.01f, 1e-4f);
    EXPECT_NEAR(g.pos.y, -0.01f, 1e-4f);
  }
}

TEST(BoxBoxContacts, TiltedIncidentFaceGetsDepthPerPoint) {
  // Box2 tilted 10 degrees about z, resting on box1 with its low edge sunk:
  // the contacts on the low side are deeper than those on the high side, and
  // none of them lies above the reference face.
  Quat q2 = Quat::AngleAxis(10.0f, {0, 0, 1});
  // lowest corner of the tilted box relative to its centre
  float low = 0.5f * std::cos(10.0f * 0.017453292f) + 0.5f * std::sin(10.0f * 0.017453292f);
  auto r = Collide({0, -0.5f, 0}, Quat::identity(), {10, 1, 10}, {0, low - 0.02f, 0}, q2, kUnit);
  ASSERT_EQ(r.code, 2);
  ASSERT_EQ(r.n, 2);  // only the low edge is below the top face
  for (auto& g : r.list) {
    EXPECT_NEAR(g.depth, 0.02f, 1e-4f);
    EXPECT_NEAR(g.pos.y, -0.02f, 1e-4f);
  }
}

TEST(BoxBoxContacts, LargeClippedPatchIsCulledToTheMaximum) {
  // A cube turned 45 degrees about y on a cube of the same size: the clipped
  // patch is an octagon, culled to the most spread-out points.
  auto r = Collide({0, 0, 0}, Quat::identity(), kUnit, {0, 0.98f, 0}, Quat::AngleAxis(45.0f, {0, 1, 0}), kUnit);
  EXPECT_EQ(r.n, SVBoxCollider::MAX_BOX_CONTACTS);
  for (auto& g : r.list) {
    EXPECT_NEAR(g.depth, 0.02f, 1e-4f);
    EXPECT_LE(std::fabs(g.pos.x), 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(g.pos.z), 0.5f + 1e-4f);
  }
  // spread: the points are not all on one side
  Vec3 mean;
  for (auto& g : r.list) mean += g.pos;
  mean /= float(r.n);
  EXPECT_NEAR(mean.x, 0.0f, 0.15f);
  EXPECT_NEAR(mean.z, 0.0f, 0.15f);
}

TEST(BoxBoxContacts, AppendsWithoutTouchingEarlierPoints) {
  ContactGeomList list(2);
  list[0].depth = 7;
  Vec3 n;
  float depth;
  int code;
  int added = SVBoxCollider::dBoxBox({0, 0, 0}, Mat4::identity(), kUnit, {0.9f, 0, 0}, Mat4::identity(), kUnit, n,
                                     depth, code, list);
  EXPECT_EQ(added, 4);
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].depth, 7);
}

TEST(LineClosestApproach, CrossingAndParallelLines) {
  float a, b;
  SVBoxCollider::dLineClosestApproach({0, 0, 0}, {1, 0, 0}, {2, 1, -3}, {0, 0, 1}, a, b);
  EXPECT_NEAR(a, 2.0f, 1e-6f);
  EXPECT_NEAR(b, 3.0f, 1e-6f);
  SVBoxCollider::dLineClosestApproach({0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {1, 0, 0}, a, b);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
}

TEST(IntersectRectQuad, InsideCoveringAndCrossing) {
  Vec2 out[8];
  const Vec2 inside[4] = {{0.2f, 0.2f}, {-0.2f, 0.2f}, {-0.2f, -0.2f}, {0.2f, -0.2f}};
  ASSERT_EQ(SVBoxCollider::intersectRectQuad({1, 1}, inside, out), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], inside[i]);

  const Vec2 cover[4] = {{3, 3}, {-3, 3}, {-3, -3}, {3, -3}};
  int n = SVBoxCollider::intersectRectQuad({1, 0.5f}, cover, out);
  ASSERT_EQ(n, 4);
  for (int i = 0; i < n; ++i) {
    EXPECT_FLOAT_EQ(std::fabs(out[i].x), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(out[i].y), 0.5f);
  }

  // A square turned 45 degrees whose corners poke out of every side: an octagon.
  const Vec2 diamond[4] = {{1.3f, 0}, {0, 1.3f}, {-1.3f, 0}, {0, -1.3f}};
  n = SVBoxCollider::intersectRectQuad({1, 1}, diamond, out);
  EXPECT_EQ(n, 8);
  for (int i = 0; i < n; ++i) {
    EXPECT_LE(std::fabs(out[i].x), 1.0f + 1e-6f);
    EXPECT_LE(std::fabs(out[i].y), 1.0f + 1e-6f);
    EXPECT_NEAR(std::fabs(out[i].x) + std::fabs(out[i].y), 1.3f, 1e-5f);
  }

  const Vec2 outside[4] = {{5, 5}, {4, 5}, {4, 4}, {5, 4}};
  EXPECT_EQ(SVBoxCollider::intersectRectQuad({1, 1}, outside, out), 0);
}

// The clip as first written (one loop over the four edge lines, each side's
// axis chosen inside it): the unrolled clip must give its points bit for bit.
int ClipReference(const Vec2& h, const Vec2 p[4], Vec2 ret[8]) {
  Vec2 buffer[8];
  const Vec2* q = p;
  int nq = 4;
  Vec2* r = ret;
  int nr = 0;
  for (int dir = 0; dir <= 1; ++dir) {
    float hd = dir == 0 ? h.x : h.y;
    for (int sign = -1; sign <= 1; sign += 2) {
      r = (q == ret) ? buffer : ret;
      nr = 0;
      for (int i = 0; i < nq; ++i) {
        const Vec2& cur = q[i];
        const Vec2& next = q[i + 1 < nq ? i + 1 : 0];
        float cd = dir == 0 ? cur.x : cur.y;
        float nd = dir == 0 ? next.x : next.y;
        bool curIn = sign * cd < hd;
        bool nextIn = sign * nd < hd;
        if (curIn) {
          r[nr++] = cur;
          if (nr == 8) goto done;
        }
        if (curIn != nextIn) {
          float co = dir == 0 ? cur.y : cur.x;
          float no = dir == 0 ? next.y : next.x;
          float other = co + (no - co) / (nd - cd) * (sign * hd - cd);
          r[nr++] = dir == 0 ? Vec2{sign * hd, other} : Vec2{other, sign * hd};
          if (nr == 8) goto done;
        }
      }
      q = r;
      nq = nr;
    }
  }
done:
  if (r != ret)
    for (int i = 0; i < nr; ++i) ret[i] = r[i];
  return nr;
}

TEST(IntersectRectQuad, SameBitsAsTheLoopedClipOnRandomQuads) {
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);  // [0, 1)
  };
  int counts[9] = {};
  for (int trial = 0; trial < 20000; ++trial) {
    const Vec2 h{0.05f + next(), 0.05f + next()};
    Vec2 quad[4];
    if (trial % 4 == 3) {
      // Corners on the rectangle's edge lines, as faces at rest give them.
      for (Vec2& c : quad) c = {(next() < 0.5f ? -1.0f : 1.0f) * h.x, (next() < 0.5f ? -1.0f : 1.0f) * h.y};
    } else {
      // A turned, shifted rectangle: the incident face seen in the reference plane.
      const float a = next() * 6.2831855f, ex = 0.05f + 1.5f * next(), ey = 0.05f + 1.5f * next();
      const Vec2 c{2.0f * next() - 1.0f, 2.0f * next() - 1.0f};
      const Vec2 u{std::cos(a) * ex, std::sin(a) * ex}, v{-std::sin(a) * ey, std::cos(a) * ey};
      quad[0] = c + u + v;
      quad[1] = c - u + v;
      quad[2] = c - u - v;
      quad[3] = c + u - v;
    }
    Vec2 want[8], got[8];
    const int n = ClipReference(h, quad, want);
    ASSERT_EQ(SVBoxCollider::intersectRectQuad(h, quad, got), n) << trial;
    counts[n] += 1;
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(std::memcmp(&want[i], &got[i], sizeof(Vec2)) == 0) << trial << " point " << i;
  }
  for (int n : {0, 4, 6, 8}) EXPECT_GT(counts[n], 50) << n;  // every kind of outcome was met
}

TEST(CullPoints, PicksOppositeCornerAndSpreadsPicks) {
  const Vec2 square[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  int iret[4];
  SVBoxCollider::cullPoints(4, square, 2, 0, iret);
  EXPECT_EQ(iret[0], 0);
  EXPECT_EQ(iret[1], 2);

  // Eight points on a circle, four picks from point 3: every other point.
  Vec2 ring[8];
  for (int i = 0; i < 8; ++i) ring[i] = {std::cos(i * 0.78539816f), std::sin(i * 0.78539816f)};
  SVBoxCollider::cullPoints(8, ring, 4, 3, iret);
  EXPECT_EQ(iret[0], 3);
  EXPECT_EQ(iret[1], 5);
  EXPECT_EQ(iret[2], 7);
  EXPECT_EQ(iret[3], 1);

  SVBoxCollider::cullPoints(0, ring, 3, 2, iret);
  EXPECT_EQ(iret[1], 2);
  EXPECT_EQ(iret[2], 2);
}

}  // namespace
}  // namespace SV
