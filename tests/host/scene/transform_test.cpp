// Transforms: world poses through parents, cached world poses, re-parenting,
// lossy scale, the local/world conversions and the orientation helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "host/headless/HeadlessHost.h"
#include "host/services/Log.h"

namespace host {
namespace {

// Poses go through Euler angles, quaternions and matrices in single precision, so results are
// compared within this tolerance and not for equality.
constexpr float kEps = 1e-4f;

// These are macros so that a failure reports the line of the calling test, and #a adds the text of
// the checked expression.
#define EXPECT_VEC(a, b) EXPECT_TRUE(Approx((a), (b), kEps)) << #a
#define EXPECT_QUAT(a, b) EXPECT_TRUE(Approx((a), (b), kEps)) << #a

class TransformTest : public ::testing::Test {
 protected:
  // Names need not be unique: some tests make several objects with the same name, even under one
  // parent. Without a parent the new object is a root.
  Transform& Make(const char* name, Transform* parent = nullptr) { return host.Create(name, parent)->transform(); }
  HeadlessHost host;
};

TEST_F(TransformTest, WorldPoseComposesTheParents) {
  Transform& p = Make("P");
  p.SetLocalPosition({1, 2, 3});
  p.SetLocalRotation(Quat::Euler(0, 90, 0));
  p.SetLocalScale({2, 2, 2});
  Transform& c = Make("C", &p);
  c.SetLocalPosition({1, 0, 0});
  c.SetLocalRotation(Quat::Euler(0, 0, 90));

  // +x turned 90 degrees about +y points along -z (left-handed, y up).
  EXPECT_VEC(c.position(), Vec3(1, 2, 1));
  EXPECT_QUAT(c.rotation(), Quat::Euler(0, 90, 0) * Quat::Euler(0, 0, 90));
  EXPECT_VEC(c.lossyScale(), Vec3(2, 2, 2));
  // The child's own turn about z leaves +z alone and the parent then turns it to +x. For up, the
  // child turns +y to -x, which the parent turns to +z.
  EXPECT_VEC(c.forward(), Vec3(1, 0, 0));
  EXPECT_VEC(c.up(), Vec3(0, 0, 1));

  Vec3 p0{0.3f, -1.2f, 4.0f};
  EXPECT_VEC(c.InverseTransformPoint(c.TransformPoint(p0)), p0);
  EXPECT_TRUE(Approx(c.localToWorldMatrix() * c.worldToLocalMatrix(), Mat4::identity(), kEps));
}

// The world-to-local matrix is cached apart from the world pose: every kind
// of move, of the transform or of an ancestor, must refresh it.
TEST_F(TransformTest, InverseFollowsEveryMove) {
  struct Move {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so each move gets its
    // transforms as arguments and ignores the one it doesn't need.
    void (*apply)(Transform& parent, Transform& child);
  };
  const Move moves[] = {
      {"position", [](Transform&, Transform& c) { c.SetPosition({4, 0, -1}); }},
      {"rotation", [](Transform&, Transform& c) { c.SetRotation(Quat::Euler(30, 0, 0)); }},
      {"scale", [](Transform&, Transform& c) { c.SetLocalScale({1, 3, 1}); }},
      {"pose", [](Transform&, Transform& c) { c.SetPositionAndRotation({0, 5, 0}, Quat::Euler(0, 45, 0)); }},
      {"parent moved", [](Transform& p, Transform&) { p.SetPosition({-2, 1, 7}); }},
      {"parent turned", [](Transform& p, Transform&) { p.SetRotation(Quat::Euler(0, 0, 60)); }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    // Each round makes a new pair, so one move's pose and cached matrices can't affect the next.
    Transform& p = Make("P");
    Transform& c = Make("C", &p);
    c.SetLocalPosition({1, 0, 0});
    const Vec3 probe{0.5f, 2.0f, -1.0f};
    (void)c.worldToLocalMatrix();  // cache it before the move
    m.apply(p, c);
    // A stale inverse would still undo the pose from before the move, so the probe would not come
    // back to where it started.
    EXPECT_VEC(c.InverseTransformPoint(c.TransformPoint(probe)), probe);
    EXPECT_TRUE(Approx(c.worldToLocalMatrix() * c.localToWorldMatrix(), Mat4::identity(), kEps));
  }
}

TEST_F(TransformTest, ChildrenFollowWhenAnAncestorMoves) {
  Transform& p = Make("P");
  Transform& c = Make("C", &p);
  Transform& g = Make("G", &c);
  g.SetLocalPosition({0, 0, 1});
  EXPECT_VEC(g.position(), Vec3(0, 0, 1));  // fills the cache
  // Creating and placing the objects may already have set the flag. Clearing it here means that
  // the check below can pass only if P's move reached its grandchild.
  g.hasChanged = false;

  p.SetPosition({5, 0, 0});
  EXPECT_TRUE(g.hasChanged);
  EXPECT_VEC(c.position(), Vec3(5, 0, 0));
  EXPECT_VEC(g.position(), Vec3(5, 0, 1));

  p.SetRotation(Quat::Euler(0, 90, 0));
  // G sits one unit along P's +z, which the turn points along world +x: 5 + 1 = 6.
  EXPECT_VEC(g.position(), Vec3(6, 0, 0));
  EXPECT_VEC(g.TransformDirection(Vec3::forward()), Vec3(1, 0, 0));
  p.SetLocalScale({1, 1, 3});
  // P's scale acts along its own axes, before its rotation. The factor 3 on z therefore stretches
  // the offset along world x: 5 + 3 = 8.
  EXPECT_VEC(g.position(), Vec3(8, 0, 0));
  // The matrix takes the local origin to the world position, so it must agree with position()
  // after the same moves.
  EXPECT_VEC(g.localToWorldMatrix().MultiplyPoint3x4({}), Vec3(8, 0, 0));
}

// Euler angles are in degrees. The same struct serves as a local pose for the parents and as a
// world pose for the child, which is placed while it is still a root.
struct Pose {
  Vec3 position, euler, scale;
};

struct ReparentCase {
  const char* name;
  Pose oldParent, newParent, child;  // child pose in world space
};

class ReparentTest : public TransformTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(ReparentTest, KeepsTheWorldPoseWhenAsked) {
  const ReparentCase& k = GetParam();
  auto place = [](Transform& t, const Pose& p) {
    t.SetLocalPosition(p.position);
    t.SetLocalRotation(Quat::Euler(p.euler));
    t.SetLocalScale(p.scale);
  };
  Transform& oldParent = Make("Old");
  place(oldParent, k.oldParent);
  Transform& newParent = Make("New");
  place(newParent, k.newParent);
  Transform& c = Make("C");
  place(c, k.child);
  // Attaching to the old parent first means the next step starts from a local pose that already
  // differs from the world pose, so the old parent's transform has to be taken into account.
  c.SetParent(&oldParent, true);
  EXPECT_VEC(c.position(), k.child.position);

  c.SetParent(&newParent, true);
  EXPECT_EQ(c.parent(), &newParent);
  // In the Translated case the new parent is at (5, 0, 0), so the child's local position must
  // become (-4, 2, 3) to stay at (1, 2, 3).
  EXPECT_VEC(c.position(), k.child.position);
  EXPECT_QUAT(c.rotation(), Quat::Euler(k.child.euler));
  // In QuarterTurnNonUniformScale the child's x axis lies along the parent's y and its y axis
  // along the parent's x. A world scale of 1 under (1, 2, 3) thus needs a local scale of (1/2, 1,
  // 1/3).
  EXPECT_VEC(c.lossyScale(), k.child.scale);

  c.SetParent(nullptr, true);
  EXPECT_VEC(c.position(), k.child.position);
  // A root has no parent scale to cancel, so its local scale must equal the world scale again.
  EXPECT_VEC(c.localScale(), k.child.scale);
}

TEST_P(ReparentTest, KeepsTheLocalPoseOtherwise) {
  const ReparentCase& k = GetParam();
  Transform& newParent = Make("New");
  newParent.SetLocalPosition(k.newParent.position);
  newParent.SetLocalRotation(Quat::Euler(k.newParent.euler));
  newParent.SetLocalScale(k.newParent.scale);
  Transform& c = Make("C");
  c.SetLocalPosition(k.child.position);
  c.SetLocalRotation(Quat::Euler(k.child.euler));
  c.SetLocalScale(k.child.scale);

  c.SetParent(&newParent, false);
  EXPECT_VEC(c.localPosition(), k.child.position);
  EXPECT_VEC(c.localScale(), k.child.scale);
  // The world pose now follows the new parent: in the Translated case local (1, 2, 3) under (5, 0,
  // 0) ends up at (6, 2, 3).
  EXPECT_VEC(c.position(), newParent.TransformPoint(k.child.position));
}

// Child rotations are chosen without skew against the parents' scales.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReparentTest,
    ::testing::Values(
        ReparentCase{"Translated", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                     {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}},
        ReparentCase{"RotatedUniformScale", {{-2, 0, 1}, {0, 0, 45}, {3, 3, 3}}, {{1, 2, 3}, {0, 90, 0}, {2, 2, 2}},
                     {{0, 1, 0}, {10, 20, 30}, {1, 1, 1}}},
        ReparentCase{"AlignedNonUniformScale", {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                     {{-1, 0, 4}, {0, 30, 0}, {1, 2, 3}}, {{2, 2, 2}, {0, 30, 0}, {2, 2, 2}}},
        ReparentCase{"QuarterTurnNonUniformScale", {{0, 3, 0}, {0, 0, 0}, {2, 1, 1}},
                     {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}}, {{1, 0, 0}, {0, 0, 90}, {1, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, ReparentingUnderASkewingOrFlatParent) {
  auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  // A turned child under a non-uniformly scaled parent would need skew: its
  // position and rotation are kept exactly, its scale as nearly as it goes.
  Transform& stretched = Make("Stretched");
  stretched.SetLocalPosition({1, 1, 1});
  stretched.SetLocalRotation(Quat::Euler(0, 40, 0));
  stretched.SetLocalScale({1, 2, 1});
  Transform& c = Make("C");
  c.SetLocalPosition({3, 4, 5});
  c.SetLocalRotation(Quat::Euler(0, 0, 30));
  c.SetParent(&stretched, true);
  EXPECT_VEC(c.position(), Vec3(3, 4, 5));
  EXPECT_QUAT(c.rotation(), Quat::Euler(0, 0, 30));
  EXPECT_TRUE(finite(c.localScale()));
  // The fitted scale is an approximation, so only a range around the original 1 is checked.
  // Position and rotation above are held to the usual tolerance.
  EXPECT_GT(c.lossyScale().x, 0.5f);
  EXPECT_LT(c.lossyScale().x, 1.5f);

  // A parent flattened to zero has no inverse: the child keeps its local pose.
  Transform& flat = Make("Flat");
  flat.SetLocalScale({1, 0, 1});
  Transform& d = Make("D");
  d.SetLocalPosition({3, 4, 5});
  d.SetLocalRotation(Quat::Euler(10, 20, 30));
  d.SetParent(&flat, true);
  EXPECT_VEC(d.localPosition(), Vec3(3, 4, 5));
  EXPECT_QUAT(d.localRotation(), Quat::Euler(10, 20, 30));
  EXPECT_VEC(d.localScale(), Vec3(1, 1, 1));
  // The zero y scale removes the local height of 4, while x and z pass through unchanged.
  EXPECT_VEC(d.position(), Vec3(3, 0, 5));
  // No local position can put the child at height 7 under this parent. The checks therefore ask
  // for finite values and not for the requested point, whereas the rotation can still be met
  // exactly.
  d.SetPosition({7, 7, 7});
  d.SetRotation(Quat::Euler(0, 90, 0));
  EXPECT_TRUE(finite(d.localPosition()));
  EXPECT_TRUE(finite(d.position()));
  EXPECT_QUAT(d.rotation(), Quat::Euler(0, 90, 0));
}

TEST_F(TransformTest, ReparentingKeepsTheOrderOfChildrenAndRoots) {
  Transform& p = Make("P");
  Transform& q = Make("Q");
  Transform& a = Make("A", &p);
  Transform& b = Make("B", &p);
  Transform& c = Make("C", &p);
  Transform& bChild = Make("BChild", &b);

  b.SetParent(&q);
  EXPECT_EQ(p.children(), (std::vector<Transform*>{&a, &c}));
  EXPECT_EQ(b.children(), (std::vector<Transform*>{&bChild}));
  // Coming back does not restore the old place: a re-parented child is appended after its new
  // siblings, and its own children travel with it.
  b.SetParent(&p);
  EXPECT_EQ(p.children(), (std::vector<Transform*>{&a, &c, &b}));
  b.SetAsFirstSibling();
  EXPECT_EQ(p.children(), (std::vector<Transform*>{&b, &a, &c}));
  // An index past the end is clamped to the last place, 2 among three children, which leaves the
  // order B, C, A.
  a.SetSiblingIndex(99);
  EXPECT_EQ(a.GetSiblingIndex(), 2);
  EXPECT_EQ(p.GetChild(0), &b);
  // Reading past the end gives null and is not clamped as the setter is.
  EXPECT_EQ(p.GetChild(3), nullptr);

  c.SetParent(nullptr);
  auto roots = host.scene().GetRootObjects();
  // This is an ASSERT because roots[2] is read next, and carrying on with a shorter list would
  // read out of bounds.
  ASSERT_EQ(roots.size(), 3u);
  EXPECT_EQ(roots[2], &c.sceneObject());
  c.SetAsFirstSibling();
  EXPECT_EQ(host.scene().GetRootObjects()[0], &c.sceneObject());
  EXPECT_EQ(bChild.root(), &p);
  EXPECT_TRUE(bChild.IsChildOf(p));
  // A transform counts as a child of itself, so callers that need a strict descendant must rule
  // out equality first.
  EXPECT_TRUE(p.IsChildOf(p));
  EXPECT_FALSE(p.IsChildOf(bChild));
}

TEST_F(TransformTest, ParentingUnderOwnDescendantIsRefused) {
  // The errors are expected, so they are kept off stderr. The setting is static and outlives this
  // test's host, which is why it is switched back on after the two calls.
  Log::SetEchoToStderr(false);
  std::vector<std::string> errors;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  Transform& p = Make("P");
  Transform& c = Make("C", &p);
  Transform& g = Make("G", &c);
  // Accepting this would close the loop P, C, G, P, and a walk up the parents would not end. The
  // next call is the shortest such loop. Each refusal logs one error and leaves the hierarchy as
  // it was.
  p.SetParent(&g);
  p.SetParent(&p);
  Log::SetEchoToStderr(true);
  EXPECT_EQ(p.parent(), nullptr);
  EXPECT_EQ(g.parent(), &c);
  EXPECT_EQ(errors.size(), 2u);
}

struct LossyCase {
  const char* name;
  Vec3 parentEuler, parentScale, childEuler, childScale, expected;
};

class LossyScaleTest : public TransformTest, public ::testing::WithParamInterface<LossyCase> {};

// The expected scale is measured along the child's axes, so the child's turn decides which parent
// factor each axis picks up, and its own scale then multiplies that factor.
TEST_P(LossyScaleTest, SeenAlongTheChildsOwnAxes) {
  const LossyCase& k = GetParam();
  Transform& p = Make("P");
  p.SetLocalRotation(Quat::Euler(k.parentEuler));
  p.SetLocalScale(k.parentScale);
  Transform& c = Make("C", &p);
  c.SetLocalRotation(Quat::Euler(k.childEuler));
  c.SetLocalScale(k.childScale);
  EXPECT_VEC(c.lossyScale(), k.expected);
}

// QuarterTurnChild swaps x and y, so (2, 3, 4) reads as (3, 2, 4). RotatedParent changes nothing,
// because a parent's scale acts before its own rotation. The scaled child halves z, 4 * 0.5 = 2,
// and Mirrored keeps the sign: -1 * 2 = -2.
INSTANTIATE_TEST_SUITE_P(
    Cases, LossyScaleTest,
    ::testing::Values(LossyCase{"Plain", {0, 0, 0}, {2, 3, 4}, {0, 0, 0}, {1, 1, 1}, {2, 3, 4}},
                      LossyCase{"RotatedParent", {0, 90, 0}, {2, 3, 4}, {0, 0, 0}, {1, 1, 1}, {2, 3, 4}},
                      LossyCase{"QuarterTurnChild", {0, 0, 0}, {2, 3, 4}, {0, 0, 90}, {1, 1, 1}, {3, 2, 4}},
                      LossyCase{"RotatedParentTurnedScaledChild", {0, 45, 0}, {2, 3, 4}, {0, 0, 90}, {1, 1, 0.5f},
                                {3, 2, 2}},
                      LossyCase{"Mirrored", {0, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {-2, 2, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, DirectionsVectorsAndPoints) {
  Transform& t = Make("T");
  t.SetLocalPosition({1, 0, 0});
  t.SetLocalRotation(Quat::Euler(0, 90, 0));
  t.SetLocalScale({2, 1, 1});
  Vec3 x = Vec3::right();
  // The three conversions differ in what they apply. A direction is only rotated, a vector is
  // scaled and rotated, and a point is also moved: (0, 0, -1), then (0, 0, -2), then (1, 0, -2).
  EXPECT_VEC(t.TransformDirection(x), Vec3(0, 0, -1));
  EXPECT_VEC(t.TransformVector(x), Vec3(0, 0, -2));
  EXPECT_VEC(t.TransformPoint(x), Vec3(1, 0, -2));
  EXPECT_VEC(t.InverseTransformDirection(Vec3(0, 0, -1)), x);
  EXPECT_VEC(t.InverseTransformVector(Vec3(0, 0, -2)), x);
  EXPECT_VEC(t.InverseTransformPoint(Vec3(1, 0, -2)), x);
}

TEST_F(TransformTest, WorldSettersUnderATransformedParent) {
  Transform& p = Make("P");
  p.SetLocalPosition({3, -1, 2});
  p.SetLocalRotation(Quat::Euler(20, 40, 60));
  p.SetLocalScale({2, 2, 2});
  Transform& c = Make("C", &p);
  // World values have to be converted through the parent's pose before they are stored. Setting
  // the rotation afterwards must leave the position alone, so both are checked only after both
  // calls.
  c.SetPosition({1, 1, 1});
  c.SetRotation(Quat::Euler(0, 45, 0));
  EXPECT_VEC(c.position(), Vec3(1, 1, 1));
  EXPECT_QUAT(c.rotation(), Quat::Euler(0, 45, 0));
  c.SetPositionAndRotation({-1, 0, 0}, Quat::identity());
  EXPECT_VEC(c.position(), Vec3(-1, 0, 0));
  EXPECT_QUAT(c.rotation(), Quat::identity());
  c.SetEulerAngles({10, 20, 30});
  // The angles are recovered from a rotation and are in degrees, so rounding errors are larger and
  // the tolerance is looser. The x angle stays far from 90, where the same rotation could be
  // written with other angles.
  EXPECT_TRUE(Approx(c.eulerAngles(), Vec3(10, 20, 30), 1e-2f));
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTarget) {
  Transform& t = Make("T");
  t.SetPosition({1, 0, 1});
  t.LookAt(Vec3(4, 0, 1));
  // The direction is target minus position, (3, 0, 0), normalised to (1, 0, 0).
  EXPECT_VEC(t.forward(), Vec3(1, 0, 0));
  EXPECT_VEC(t.up(), Vec3(0, 1, 0));
  Quat before = t.rotation();
  t.LookAt(Vec3(1, 0, 1));  // its own position: no direction, no change
  EXPECT_QUAT(t.rotation(), before);
  t.SetForward({0, 0, -1});
  EXPECT_VEC(t.forward(), Vec3(0, 0, -1));
}

TEST_F(TransformTest, RotateAndRotateAround) {
  Transform& p = Make("P");
  p.SetLocalRotation(Quat::Euler(0, 90, 0));
  Transform& self = Make("Self", &p);
  self.Rotate({90, 0, 0});
  // By default the turn is about the object's own axes, so the parent's 90 degrees do not enter
  // into the local rotation.
  EXPECT_QUAT(self.localRotation(), Quat::Euler(90, 0, 0));
  Transform& world = Make("World", &p);
  world.Rotate({90, 0, 0}, false);
  // With false the turn is about the world axes, so it is multiplied on the left of the world
  // rotation, which before the call was just the parent's.
  EXPECT_QUAT(world.rotation(), Quat::Euler(90, 0, 0) * Quat::Euler(0, 90, 0));

  Transform& orbit = Make("Orbit");
  orbit.SetPosition({2, 0, 0});
  orbit.RotateAround({1, 0, 0}, Vec3::up(), 90);
  // The offset from the pivot, (1, 0, 0), turns to (0, 0, -1), and adding the pivot gives (1, 0,
  // -1). The object's orientation turns by the same 90 degrees.
  EXPECT_VEC(orbit.position(), Vec3(1, 0, -1));
  EXPECT_QUAT(orbit.rotation(), Quat::Euler(0, 90, 0));
  orbit.RotateAround({0, 0, 0}, Vec3::zero(), 90);  // no axis: nothing happens
  EXPECT_VEC(orbit.position(), Vec3(1, 0, -1));

  orbit.Translate({0, 0, 1});  // along its own forward, now +x
  EXPECT_VEC(orbit.position(), Vec3(2, 0, -1));
  // With false the step is along world z whatever way the object faces: -1 + 1 = 0.
  orbit.Translate({0, 0, 1}, false);
  EXPECT_VEC(orbit.position(), Vec3(2, 0, 0));
}

TEST_F(TransformTest, FindByPath) {
  Transform& a = Make("A");
  Transform& b = Make("B", &a);
  Transform& c = Make("C", &b);
  // This second C directly under A makes sure that "B/C" is followed step by step and not matched
  // on its last name alone.
  Make("C", &a);
  EXPECT_EQ(a.Find("B/C"), &c);
  EXPECT_EQ(a.Find("B"), &b);
  EXPECT_EQ(a.Find("B/X"), nullptr);
  EXPECT_EQ(a.Find(""), nullptr);
  EXPECT_EQ(host.scene().FindByPath("A/B/C"), &c.sceneObject());
  EXPECT_EQ(host.scene().FindByPath("A"), &a.sceneObject());
  // A scene path starts at a root, so B is not found by its bare name here, although A's own Find
  // reaches it as a direct child.
  EXPECT_EQ(host.scene().FindByPath("B"), nullptr);
}

}  // namespace
}  // namespace host
