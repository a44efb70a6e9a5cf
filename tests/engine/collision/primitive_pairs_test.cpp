// Sphere, plane and ray pair tests on plain values: positions, normals and
// depths of the documented figures.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSphereCollider.h"

namespace SV {
namespace {

using host::Approx;
using host::Quat;

// Checks the sphere, plane and ray pair tests directly on numbers, with no scene or physics step.
// The calls append contacts to the list they are given and return how many they added, so a test
// looks at both the count and the entries. Some tests reuse one list across calls, which makes
// their later indices depend on misses adding nothing. The tables give each case a fresh list, so
// entry 0 belongs to that case, and the three ray tests share CheckRay. The ground used by the
// plane tests is y = 0 with its normal up.
const SVPlane kGround{{0, 1, 0}, 0};

TEST(SphereSphere, OverlapTouchAndCoincidentCentres) {
  ContactGeomList list;
  // radius 1 each, 1.5 apart: contact on the second sphere's surface
  ASSERT_EQ(SVSphereCollider::CollideSphereSphere({1.5f, 0, 0}, 1, {0, 0, 0}, 1, list), 1);
  // The normal points from the second sphere to the first, and the depth is the radius sum minus
  // the distance: 1 + 1 - 1.5 = 0.5.
  EXPECT_TRUE(Approx(list[0].pos, {1, 0, 0}));
  EXPECT_TRUE(Approx(list[0].normal, {1, 0, 0}));
  EXPECT_FLOAT_EQ(list[0].depth, 0.5f);
  EXPECT_EQ(list[0].side1, 0);
  EXPECT_EQ(list[0].side2, 0);

  // A distance equal to the radius sum is no contact here, whereas the sphere-box test reports
  // exact touching with depth 0.
  EXPECT_EQ(SVSphereCollider::CollideSphereSphere({2, 0, 0}, 1, {0, 0, 0}, 1, list), 0);  // touching
  EXPECT_EQ(list.size(), 1u);

  ASSERT_EQ(SVSphereCollider::CollideSphereSphere({0, 0, 0}, 1, {0, 0, 0}, 0.5f, list), 1);
  // Coincident centres give no direction, so the normal stays zero instead of becoming NaN. The
  // depth is then the whole radius sum, 1 + 0.5.
  EXPECT_EQ(list[1].normal, Vec3{});  // degenerate but finite
  EXPECT_FLOAT_EQ(list[1].depth, 1.5f);
}

// Position, normal and depth are compared only when a contact is expected, so rows with count 0
// leave them empty.
struct SphereBoxCase {
  const char* name;
  Vec3 centre;
  float radius;
  int count;
  Vec3 pos, normal;
  float depth;
};

TEST(SphereBox, OutsideOnAndInsideTheBox) {
  const Vec3 box{1, 2, 3};
  // The box spans 0.5 to 1.5, 1.5 to 2.5 and 2.5 to 3.5. From outside, the contact is the closest
  // box point and the depth is radius minus distance: at y = 2.9 the gap to the top is 0.4,
  // leaving 0.1. From inside, the contact is the sphere's centre and the depth is the distance to
  // the nearest face plus the radius: at y = 2.3 that is 0.2 + 0.5. In the last row all six faces
  // are 0.5 away, which pins the tie-break to -x.
  const SphereBoxCase cases[] = {
      {"above the top face", {1, 2.9f, 3}, 0.5f, 1, {1, 2.5f, 3}, {0, 1, 0}, 0.1f},
      {"touching a face exactly", {1, 3.0f, 3}, 0.5f, 1, {1, 2.5f, 3}, {0, 1, 0}, 0.0f},
      {"clear of the box", {1, 3.1f, 3}, 0.5f, 0, {}, {}, 0},
      {"off a corner", {1.8f, 2.8f, 3}, 0.5f, 1, {1.5f, 2.5f, 3}, {0.70710678f, 0.70710678f, 0}, 0.5f - 0.42426407f},
      {"inside, nearest the +y face", {1, 2.3f, 3.1f}, 0.5f, 1, {1, 2.3f, 3.1f}, {0, 1, 0}, 0.2f + 0.5f},
      {"inside, nearest the -z face", {1.1f, 2, 2.6f}, 0.2f, 1, {1.1f, 2, 2.6f}, {0, 0, -1}, 0.1f + 0.2f},
      {"centre at the centre: the x axis, negative", {1, 2, 3}, 0.5f, 1, {1, 2, 3}, {-1, 0, 0}, 1.0f},
  };
  for (const auto& c : cases) {
    ContactGeomList list;
    int n = SVSphereCollider::CollideSphereBox(c.centre, c.radius, box, Mat4::identity(), {1, 1, 1}, list);
    // A wrong count ends the test here, before list[0] could be read from an empty list.
    ASSERT_EQ(n, c.count) << c.name;
    if (n == 0) continue;
    EXPECT_TRUE(Approx(list[0].pos, c.pos, 1e-5f)) << c.name;
    EXPECT_TRUE(Approx(list[0].normal, c.normal, 1e-5f)) << c.name;
    EXPECT_NEAR(list[0].depth, c.depth, 1e-5f) << c.name;
  }
}

TEST(SphereBox, RotatedBoxUsesItsOwnAxes) {
  // Box turned 90 degrees about z: its local +x is world +y.
  Mat4 R = Mat4::Rotate(Quat::AngleAxis(90.0f, {0, 0, 1}));
  ContactGeomList list;
  // The sphere's lowest point is y = 0.9 and the turned box reaches y = 1. With the rotation
  // ignored the box would end at y = 0.5 and there would be no contact.
  ASSERT_EQ(SVSphereCollider::CollideSphereBox({0, 1.4f, 0}, 0.5f, {0, 0, 0}, R, {2, 1, 1}, list), 1);
  EXPECT_NEAR(list[0].depth, 0.1f, 1e-5f);  // half of size.x = 1 along world y
  EXPECT_TRUE(Approx(list[0].normal, {0, 1, 0}, 1e-5f));
}

TEST(SphereBox, NormalPointsFromBoxToSphereOnEverySide) {
  const Vec3 dirs[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& d : dirs) {
    ContactGeomList list;
    // The near side of the sphere is at 0.9 - 0.5 = 0.4 and the face at 0.5, so the depth is 0.1.
    // Using both directions of each axis catches a lost sign.
    ASSERT_EQ(SVSphereCollider::CollideSphereBox(d * 0.9f, 0.5f, {0, 0, 0}, Mat4::identity(), {1, 1, 1}, list), 1);
    EXPECT_TRUE(Approx(list[0].normal, d, 1e-5f));
    EXPECT_NEAR(list[0].depth, 0.1f, 1e-5f);
  }
}

TEST(SpherePoint, InsideOutsideAndAtTheCentre) {
  ContactGeomList list;
  ASSERT_EQ(SVSphereCollider::CollidePoint({0, 0, 0}, 1, {0.25f, 0, 0}, list), 1);
  EXPECT_TRUE(Approx(list[0].normal, {-1, 0, 0}));  // from the point towards the centre
  EXPECT_FLOAT_EQ(list[0].depth, 0.75f);
  // A point exactly on the surface does not count as inside.
  EXPECT_EQ(SVSphereCollider::CollidePoint({0, 0, 0}, 1, {1, 0, 0}, list), 0);
  ASSERT_EQ(SVSphereCollider::CollidePoint({0, 0, 0}, 1, {0, 0, 0}, list), 1);
  EXPECT_EQ(list[1].normal, Vec3{});
  EXPECT_FLOAT_EQ(list[1].depth, 1.0f);
}

TEST(PlanePoint, BelowOnAndAbove) {
  ContactGeomList list;
  ASSERT_EQ(SVPlaneCollider::CollideWithPoint(kGround, {2, -0.01f, 1}, list), 1);
  EXPECT_TRUE(Approx(list[0].pos, {2, -0.01f, 1}));
  // The contact normal is the plane's normal reversed.
  EXPECT_EQ(list[0].normal, (Vec3{0, -1, 0}));
  EXPECT_NEAR(list[0].depth, 0.01f, 1e-7f);
  EXPECT_EQ(SVPlaneCollider::CollideWithPoint(kGround, {0, 0, 0}, list), 0);
  EXPECT_EQ(SVPlaneCollider::CollideWithPoint(kGround, {0, 1, 0}, list), 0);
  // A raised, tilted plane: n . x + d
  SVPlane tilted{Vec3{1, 1, 0}.normalized(), -1};
  // n . x is 0.7071, and adding d = -1 gives -0.2929, so the point lies 0.2929 below the plane.
  EXPECT_EQ(SVPlaneCollider::CollideWithPoint(tilted, {0.5f, 0.5f, 0}, list), 1);
  EXPECT_NEAR(list.back().depth, 1 - 0.70710678f, 1e-6f);
}

TEST(PlaneBox, FlatTiltedAndBuriedCubes) {
  struct Case {
    const char* name;
    Vec3 pos;
    Quat rot;
    int count;
    float depth;  // of every contact, < 0: not checked
  };
  const float edgeHalf = 0.70710678f;  // a unit cube on an edge
  // Each corner strictly below the plane gives one contact, so a corner at height 0 gives none.
  // The buried cube has corners at depths 1.5 and 2.5, hence no single depth to check.
  const Case cases[] = {
      {"flat, sunk 0.01", {0, 0.49f, 0}, Quat::identity(), 4, 0.01f},
      {"flat, resting", {0, 0.5f, 0}, Quat::identity(), 0, -1},
      {"on an edge", {0, edgeHalf - 0.01f, 0}, Quat::AngleAxis(45.0f, {0, 0, 1}), 2, 0.01f},
      {"entirely below", {0, -2, 0}, Quat::identity(), 8, -1},
  };
  for (const auto& c : cases) {
    ContactGeomList list;
    int n = SVPlaneCollider::CollidePlaneBox(kGround, c.pos, Mat4::Rotate(c.rot), {1, 1, 1}, list);
    ASSERT_EQ(n, c.count) << c.name;
    for (auto& g : list) {
      EXPECT_EQ(g.normal, (Vec3{0, -1, 0})) << c.name;
      if (c.depth >= 0) {
        EXPECT_NEAR(g.depth, c.depth, 1e-5f) << c.name;
      }
      // The contact position is the corner itself, not its projection onto the plane, so its
      // height is minus the depth.
      EXPECT_NEAR(g.pos.y, -g.depth, 1e-5f) << c.name;
    }
  }
  // Corner order: z outermost, x innermost.
  ContactGeomList list;
  // With all eight corners below the plane, the list index equals the corner number. Entries 1, 2
  // and 4 each flip one axis against entry 0, which fixes the whole order.
  SVPlaneCollider::CollidePlaneBox(kGround, {0, -2, 0}, Mat4::identity(), {1, 1, 1}, list);
  EXPECT_TRUE(Approx(list[0].pos, {-0.5f, -2.5f, -0.5f}));
  EXPECT_TRUE(Approx(list[1].pos, {0.5f, -2.5f, -0.5f}));
  EXPECT_TRUE(Approx(list[2].pos, {-0.5f, -1.5f, -0.5f}));
  EXPECT_TRUE(Approx(list[4].pos, {-0.5f, -2.5f, 0.5f}));
}

struct RayCase {
  const char* name;
  Vec3 origin, dir;
  float length;
  int count;
  Vec3 pos, normal;
  float depth;
};

// The assertions return from this helper only, so a failed case does not stop the caller's loop.
void CheckRay(const RayCase& c, int n, const ContactGeomList& list) {
  ASSERT_EQ(n, c.count) << c.name;
  // Holds only if the caller passes a list that was empty before the ray call.
  ASSERT_EQ(int(list.size()), n) << c.name;
  if (n == 0) return;
  EXPECT_TRUE(Approx(list[0].pos, c.pos, 1e-5f)) << c.name;
  EXPECT_TRUE(Approx(list[0].normal, c.normal, 1e-5f)) << c.name;
  EXPECT_NEAR(list[0].depth, c.depth, 1e-5f) << c.name;
}

TEST(RayPlane, HitsAboveBelowAndMisses) {
  // The tables expect a depth of (1 - hit distance) * length, which turns negative once the hit is
  // more than 1 away and still counts as a contact. The normal faces the side the ray comes from,
  // so it points down for a ray from below.
  const RayCase cases[] = {
      {"0.5 above, down, L 2", {0, 0.5f, 0}, {0, -1, 0}, 2, 1, {0, 0, 0}, {0, 1, 0}, (1 - 0.5f) * 2},
      {"1.5 above: negative depth", {0, 1.5f, 0}, {0, -1, 0}, 2, 1, {0, 0, 0}, {0, 1, 0}, (1 - 1.5f) * 2},
      {"2.5 above: out of reach", {0, 2.5f, 0}, {0, -1, 0}, 2, 0, {}, {}, 0},
      {"below, pointing up", {1, -0.25f, 0}, {0, 1, 0}, 1, 1, {1, 0, 0}, {0, -1, 0}, 0.75f},
      {"pointing away", {0, 0.5f, 0}, {0, 1, 0}, 2, 0, {}, {}, 0},
      {"parallel", {0, 0.5f, 0}, {1, 0, 0}, 2, 0, {}, {}, 0},
  };
  for (const auto& c : cases) {
    ContactGeomList list;
    // The list is passed by reference and read inside CheckRay, after the ray call has filled it,
    // so argument evaluation order does not matter.
    CheckRay(c, SVRayCollider::RayPlane(c.origin, c.dir, c.length, kGround, list), list);
  }
}

TEST(RayBox, EntryExitAndMisses) {
  // Every hit normal opposes the ray, also at the exit face. The last two rows have direction
  // components of zero: a ray beside the box must miss, and a zero direction must miss even though
  // its origin is inside.
  const RayCase cases[] = {
      {"down onto the top", {0, 2, 0}, {0, -1, 0}, 3, 1, {0, 0.5f, 0}, {0, 1, 0}, (1 - 1.5f) * 3},
      {"sideways into -x face", {-1, 0.2f, 0.1f}, {1, 0, 0}, 1, 1, {-0.5f, 0.2f, 0.1f}, {-1, 0, 0}, 0.5f},
      {"from inside: the exit face", {0, 0, 0}, {0, 0, 1}, 1, 1, {0, 0, 0.5f}, {0, 0, -1}, 0.5f},
      {"pointing away", {0, 2, 0}, {0, 1, 0}, 3, 0, {}, {}, 0},
      {"too short", {0, 2, 0}, {0, -1, 0}, 1, 0, {}, {}, 0},
      {"passing beside", {2, 2, 0}, {0, -1, 0}, 5, 0, {}, {}, 0},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, 1, 0, {}, {}, 0},
  };
  for (const auto& c : cases) {
    ContactGeomList list;
    CheckRay(c, SVRayCollider::RayBox(c.origin, c.dir, c.length, {0, 0, 0}, Mat4::identity(), {1, 1, 1}, list),
             list);
  }
  // A rotated, displaced box: the hit face normal is in world space.
  ContactGeomList list;
  Mat4 R = Mat4::Rotate(Quat::AngleAxis(90.0f, {0, 1, 0}));
  // The turn lays the side of length 4 along world z, so the box starts at z = -2. Ignoring the
  // rotation would put the hit at -0.5.
  ASSERT_EQ(SVRayCollider::RayBox({5, 0, -3}, {0, 0, 1}, 10, {5, 0, 0}, R, {4, 1, 1}, list), 1);
  EXPECT_NEAR(list[0].pos.z, -2.0f, 1e-5f);
  EXPECT_TRUE(Approx(list[0].normal, {0, 0, -1}, 1e-5f));
}

TEST(RaySphere, EntryGrazeInsideAndMisses) {
  // The first ray meets the unit sphere at z = -1, a distance of 2, giving -5. A ray of length 1.5
  // from the same origin therefore misses.
  const RayCase cases[] = {
      {"entry from outside", {0, 0, -3}, {0, 0, 1}, 5, 1, {0, 0, -1}, {0, 0, -1}, (1 - 2.0f) * 5},
      {"grazing (D = 0)", {1, 0, -3}, {0, 0, 1}, 5, 1, {1, 0, 0}, {1, 0, 0}, (1 - 3.0f) * 5},
      {"from inside: exit, normal inward", {0, 0, 0.5f}, {0, 0, 1}, 1, 1, {0, 0, 1}, {0, 0, -1}, 0.5f},
      {"pointing away", {0, 0, -3}, {0, 0, -1}, 5, 0, {}, {}, 0},
      {"passing beside", {2, 0, -3}, {0, 0, 1}, 5, 0, {}, {}, 0},
      {"short of the sphere", {0, 0, -3}, {0, 0, 1}, 1.5f, 0, {}, {}, 0},
  };
  for (const auto& c : cases) {
    ContactGeomList list;
    CheckRay(c, SVRayCollider::ray_sphere_helper(c.origin, c.dir, c.length, {0, 0, 0}, 1, list, 0), list);
  }
}

TEST(ContactGeom, CompareToPutsTheDeepestFirst) {
  SVContactGeom a, b;
  a.depth = 0.2f;
  b.depth = 0.1f;
  // Returning -1 for the deeper contact makes an ascending sort start with it.
  EXPECT_EQ(a.CompareTo(b), -1);
  EXPECT_EQ(b.CompareTo(a), 1);
  EXPECT_EQ(a.CompareTo(a), 0);
  // Comparisons with NaN are false both ways, so neither order is chosen and the result is 0.
  b.depth = std::nanf("");
  EXPECT_EQ(a.CompareTo(b), 0);
  EXPECT_EQ(b.CompareTo(a), 0);
}

}  // namespace
}  // namespace SV
