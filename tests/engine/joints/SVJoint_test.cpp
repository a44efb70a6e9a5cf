// The joint framework: attachment, the shared row builders and the hinge
// angle, with ball and fixed joints as the concrete types.
#include "engine/joints/SVJoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/joints/AngularAxisRows.h"
#include "engine/joints/SVBall.h"
#include "engine/joints/SVFixed.h"
#include "engine/support/WorldFixture.h"
#include "engine/support/WorldAccess.h"

namespace SV {
namespace {

using testing::WorldFixture;

// A pass of 0.02 s: fps = 50.
const StepContext kStep = StepContext::ForStep(0.02f);

// Puts a joint of type J on an object of its own at the given point. Mind the argument order:
// body1 is the joint's first body and body0 its second. Either may be null; with one body the
// other end is the world or the joint object.
template <class J>
J* MakeJoint(WorldFixture& f, Vec3 at, SVRigidbody* body1, SVRigidbody* body0) {
  host::SceneObject* o = f.host.Create("Joint");
  o->transform().SetPosition(at);
  J* j = o->AddComponent<J>();
  // Enabling attaches the joint, so it is off while the bodies are assigned and attaches with both
  // ends already known.
  j->SetEnabled(false);
  j->body1.reset(body1);
  j->body0.reset(body0);
  j->SetEnabled(true);
  return j;
}

// Without gravity the body stays where it was placed while a test steps the world, so anchors and
// rows can be compared with exact numbers.
SVRigidbody* Floating(WorldFixture& f, const char* name, Vec3 at) {
  SVRigidbody* b = f.Body(name, at);
  b->noGravity = true;
  return b;
}

// The row builders write only the terms they need, so each row is reset first. Tests rely on this
// when they expect zero in a term that was not written, such as the second body's side of a
// one-body joint.
std::vector<Constraint> FreshRows(int n) {
  std::vector<Constraint> rows(n);
  for (Constraint& r : rows) r.Reset();
  return rows;
}

// Two joints share the same pair of bodies, so a detach that removed nodes by the body they name,
// instead of by the joint, would also drop the second joint's nodes and fail here.
TEST(SVJointTest, AttachingTwiceRegistersOnceAndDetachRemovesOnlyItsNodes) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{});
  SVRigidbody* b = Floating(f, "B", Vec3{2, 0, 0});
  SVBall* first = MakeJoint<SVBall>(f, Vec3{1, 0, 0}, a, b);
  SVBall* second = MakeJoint<SVBall>(f, Vec3{1, 1, 0}, a, b);
  f.Step();  // the start hooks attach again
  EXPECT_EQ(f.world->Joints().size(), 2u);
  EXPECT_EQ(a->jointNodes.size(), 2u);
  EXPECT_EQ(b->jointNodes.size(), 2u);
  EXPECT_TRUE(first->IsAttached());
  // body1 is the first body; each body's node names the other end.
  EXPECT_EQ(first->FirstBody(), a);
  EXPECT_EQ(first->SecondBody(), b);
  EXPECT_EQ(a->jointNodes[0], (JointNode{first, b}));
  EXPECT_EQ(b->jointNodes[0], (JointNode{first, a}));

  first->SetEnabled(false);
  EXPECT_FALSE(first->IsAttached());
  ASSERT_EQ(a->jointNodes.size(), 1u);
  ASSERT_EQ(b->jointNodes.size(), 1u);
  EXPECT_EQ(a->jointNodes[0].joint, second);
  EXPECT_EQ(b->jointNodes[0].joint, second);
  EXPECT_EQ(f.world->Joints().size(), 1u);

  first->SetEnabled(true);  // attached again and measured again at the next pass
  // Only the re-enabled joint is queued; the second was measured in the earlier pass and does not
  // wait again.
  EXPECT_EQ(testing::WorldAccess::jointsToInitAfterResetScales(*f.world).size(), 1u);
  EXPECT_EQ(a->jointNodes.size(), 2u);
}

TEST(SVJointTest, JointWithoutBodiesStaysUnattached) {
  WorldFixture f;
  SVBall* j = MakeJoint<SVBall>(f, Vec3{}, nullptr, nullptr);
  f.Step();
  EXPECT_FALSE(j->IsAttached());
  EXPECT_TRUE(f.world->Joints().empty());
  j->SetEnabled(false);  // detaching an unattached joint is harmless
}

// With body1 null, body0 moves up to be the first body and the second end is the world.
TEST(SVJointTest, OnlyTheOtherBodySetTiesThatBodyToTheWorld) {
  WorldFixture f;
  // Gravity stays on here, so the pin carries a load. The body starts 1 below the pin at y = 2 and
  // must still be 1 away after 100 passes.
  SVRigidbody* b = f.Body("Hanging", Vec3{0, 1, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{0, 2, 0}, nullptr, b);
  EXPECT_EQ(j->FirstBody(), b);
  EXPECT_EQ(j->SecondBody(), nullptr);
  f.Step(100);
  EXPECT_NEAR(Vec3::Distance(b->transform().position(), Vec3{0, 2, 0}), 1.0f, 0.01f);
}

// Clearing the references before the destroy means detaching cannot look the bodies up through
// body0 and body1; it has to use what was recorded when the joint attached.
TEST(SVJointTest, DetachWithBothBodiesClearedStillDetachesFromTheBodiesItWasAttachedTo) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{});
  SVRigidbody* b = Floating(f, "B", Vec3{2, 0, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{1, 0, 0}, a, b);
  f.Step();
  j->body0.reset();
  j->body1.reset();
  host::SceneObject::Destroy(&j->sceneObject());
  f.Step(3);  // the joint is freed; neither the world nor a body may still list it
  EXPECT_TRUE(f.world->Joints().empty());
  EXPECT_TRUE(a->jointNodes.empty());
  EXPECT_TRUE(b->jointNodes.empty());
}

TEST(SVJointTest, DestroyedBodyDetachesItsJoints) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{});
  SVRigidbody* b = Floating(f, "B", Vec3{2, 0, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{1, 0, 0}, a, b);
  f.Step();
  host::SceneObject::Destroy(&b->sceneObject());
  f.Step(3);  // the destroyed body is freed; nothing may still point at it
  EXPECT_FALSE(j->IsAttached());
  EXPECT_TRUE(a->jointNodes.empty());
}

TEST(SVJointTest, BallRowsMeasureTheGapBetweenTheAnchors) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{0, 0, 0});
  SVRigidbody* b = Floating(f, "B", Vec3{2, 0, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{1, 0, 0}, a, b);
  f.Step();
  // Each anchor is the joint's position seen from its own body: 1 - 0 = 1 along x for the first, 1
  // - 2 = -1 for the second.
  EXPECT_TRUE(host::Approx(j->anchor1_, Vec3{1, 0, 0}));
  EXPECT_TRUE(host::Approx(j->anchor0_, Vec3{-1, 0, 0}));

  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 3);
  auto rows = FreshRows(3);
  j->getInfo2(rows, kStep);
  for (const Constraint& r : rows) {
    EXPECT_NEAR(r.c, 0.0f, 1e-6f);
    EXPECT_EQ(r.cfm, j->cfm);
  }
  // Each row takes the first anchor's velocity minus the second's along one world axis. For y, w x
  // (1, 0, 0) has the component wz, hence J1a = (0, 0, 1); the second side is negated twice, by
  // its sign and by its anchor at -1, and comes out the same.
  EXPECT_EQ(rows[1].J1l, (Vec3{0, 1, 0}));
  EXPECT_EQ(rows[1].J2l, (Vec3{0, -1, 0}));
  // -[a1]x and [a2]x with a1 = (1, 0, 0), a2 = (-1, 0, 0)
  EXPECT_TRUE(host::Approx(rows[1].J1a, Vec3{0, 0, 1}));
  EXPECT_TRUE(host::Approx(rows[2].J1a, Vec3{0, -1, 0}));
  EXPECT_TRUE(host::Approx(rows[1].J2a, Vec3{0, 0, 1}));
  EXPECT_TRUE(host::Approx(rows[2].J2a, Vec3{0, -1, 0}));

  b->transform().SetPosition(Vec3{2, 0.1f, 0});
  rows = FreshRows(3);
  j->getInfo2(rows, kStep);
  EXPECT_NEAR(rows[0].c, 0.0f, 1e-6f);
  // The target speed is fps * erp * gap = 50 * 0.2 * 0.1 = 1, on the y row alone because the
  // second body moved only along y.
  EXPECT_NEAR(rows[1].c, 50 * 0.2f * 0.1f, 1e-5f);
  EXPECT_NEAR(rows[2].c, 0.0f, 1e-6f);
}

TEST(SVJointTest, OneBodyBallPinsToTheJointObject) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{0, 0, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{0, 1, 0}, a, nullptr);
  f.Step();
  // With no second body this anchor is the joint object's world position, not an offset from a
  // body.
  EXPECT_TRUE(host::Approx(j->anchor0_, Vec3{0, 1, 0}));
  auto rows = FreshRows(3);
  j->getInfo2(rows, kStep);
  EXPECT_EQ(rows[0].J2l, Vec3{});
  EXPECT_EQ(rows[0].J2a, Vec3{});
  EXPECT_NEAR(rows[1].c, 0.0f, 1e-6f);

  // Moving the joint object moves the pin, and the body follows it.
  j->transform().SetPosition(Vec3{0, 1.1f, 0});
  rows = FreshRows(3);
  j->getInfo2(rows, kStep);
  // The pin is now 0.1 above the body's anchor, so the row asks for 50 * 0.2 * 0.1 = 1 upwards.
  EXPECT_NEAR(rows[1].c, 1.0f, 1e-5f);
  f.Step(60);
  EXPECT_NEAR(a->transform().position().y, 0.1f, 0.01f);
}

TEST(SVJointTest, FixedOrientationRowsVanishAtTheRelativeRotationEitherSign) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{0, 0, 0});
  SVRigidbody* b = Floating(f, "B", Vec3{1, 0, 0});
  SVFixed* j = MakeJoint<SVFixed>(f, Vec3{0.5f, 0, 0}, a, b);
  b->transform().SetRotation(Quat::AngleAxis(30, Vec3{0, 0, 1}));
  a->transform().SetRotation(Quat::AngleAxis(-45, Vec3{1, 1, 0}));
  f.Step();  // measures qrel after mass set-up (no colliders: rotations reset to identity)
  Quat qa = Quat::AngleAxis(-45, Vec3{1, 1, 0}), qb = Quat::AngleAxis(30, Vec3{0, 0, 1});
  // The pass reset both rotations, so they are set again here; otherwise the poses would not match
  // the qrel computed below.
  a->transform().SetRotation(qa);
  b->transform().SetRotation(qb);
  // The inverse of the first rotation times the second: the second body's rotation seen from the
  // first. Negating all four parts gives the same rotation, so the rows must not depend on the
  // sign.
  Quat qrel = Quat{-qa.x, -qa.y, -qa.z, qa.w} * qb;
  Quat negated{-qrel.x, -qrel.y, -qrel.z, -qrel.w};

  for (const Quat& q : {qrel, negated}) {
    auto rows = FreshRows(6);
    setFixedOrientation(*j, rows, kStep, q, 3);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(rows[i].c, 0.0f, 1e-5f);
    EXPECT_EQ(rows[3].J1a, (Vec3{1, 0, 0}));
    EXPECT_EQ(rows[5].J2a, (Vec3{0, 0, -1}));
    EXPECT_EQ(rows[0].J1a, Vec3{});  // rows before start_index untouched
  }

  // A small error: both signs of qrel ask for the same correction, which
  // turns the second body back (relative angular velocity along -axis).
  b->transform().SetRotation(Quat::AngleAxis(2, Vec3{0, 1, 0}) * qb);
  auto rowsA = FreshRows(6), rowsB = FreshRows(6);
  setFixedOrientation(*j, rowsA, kStep, qrel, 3);
  setFixedOrientation(*j, rowsB, kStep, negated, 3);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(rowsA[i].c, rowsB[i].c, 1e-5f);
  // The error is twice the sine of half the angle: a 2 degree turn gives 2 * sin(1 degree) =
  // 0.0349, times 50 * 0.2 is about 0.349 rad/s. It lands in row 4, the y row of the block
  // starting at 3.
  float expected = 2 * std::sin(1 * 0.017453292f) * 50 * 0.2f;
  EXPECT_NEAR(rowsA[4].c, expected, 1e-3f);
}

TEST(SVJointTest, HingeAngleFromRelativeRotation) {
  const Vec3 axis{0, 0, 1};
  struct Case {
    float degrees;
    float expected;
  };
  // The angle is the negated turn, wrapped to half a turn either way: 270 degrees is -90, which
  // reads back as +90.
  const Case cases[] = {{0, 0}, {90, -1.5707964f}, {270, 1.5707964f}, {-30, 0.5235988f}, {180, -3.1415927f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Quat q = Quat::AngleAxis(c.degrees, axis);
    EXPECT_NEAR(SVJoint::getHingeAngleFromRelativeQuat(q, axis), c.expected, 1e-5f);
    // The same rotation with the opposite sign gives the same angle.
    Quat neg{-q.x, -q.y, -q.z, -q.w};
    // A half turn lies on the wrap, where pi and -pi mean the same angle, so the sign is not
    // compared there.
    if (c.degrees != 180) {
      EXPECT_NEAR(SVJoint::getHingeAngleFromRelativeQuat(neg, axis), c.expected, 1e-5f);
    }
  }
  EXPECT_EQ(SVJoint::getHingeAngleFromRelativeQuat(Quat::identity(), axis), 0.0f);

  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{});
  SVRigidbody* b = Floating(f, "B", Vec3{1, 0, 0});
  SVBall* j = MakeJoint<SVBall>(f, Vec3{}, a, b);
  b->transform().SetRotation(Quat::AngleAxis(40, axis));
  EXPECT_NEAR(j->getHingeAngle(a, b, axis, Quat::identity()), -40 * 0.017453292f, 1e-5f);
  // The last argument is the relative rotation that counts as zero: a 40 degree turn measured
  // against 40 degrees reads 0.
  EXPECT_NEAR(j->getHingeAngle(a, b, axis, Quat::AngleAxis(40, axis)), 0.0f, 1e-5f);
  j->transform().SetRotation(Quat::AngleAxis(10, axis));  // no second body: the joint object
  EXPECT_NEAR(j->getHingeAngle(a, nullptr, axis, Quat::identity()), -10 * 0.017453292f, 1e-5f);
}

TEST(SVFixedTest, AtRestEverySixRowsAsksForNothing) {
  WorldFixture f;
  SVRigidbody* a = Floating(f, "A", Vec3{0, 0, 0});
  SVRigidbody* b = Floating(f, "B", Vec3{1, 2, 0});
  SVFixed* j = MakeJoint<SVFixed>(f, Vec3{0.5f, 1, 0}, a, b);
  f.Step();
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 6);
  EXPECT_EQ(j->erp, 0.2f);
  EXPECT_EQ(j->cfm, 1e-5f);
  auto rows = FreshRows(6);
  j->getInfo2(rows, kStep);
  for (const Constraint& r : rows) EXPECT_NEAR(r.c, 0.0f, 1e-6f);
  // The lever from the second body to the first sits on the first body's angular terms.
  EXPECT_TRUE(host::Approx(rows[0].J1a, Vec3{0, 0, -2}));
  // The row is taken at the second body's centre, so that body has no angular term. The centre
  // lies at (1, 2, 0) from the first body, and the x part of w x (1, 2, 0) is -2 wz, which gives
  // the (0, 0, -2) above.
  EXPECT_EQ(rows[0].J2a, Vec3{});
  EXPECT_EQ(rows[0].J2l, (Vec3{-1, 0, 0}));
}

// The joint object sits 3 away from the body, so a weld that pulled the body to the joint object,
// as a ball does, would fail the position check.
TEST(SVFixedTest, OneBodyWeldHoldsItsInitialPoseAwayFromTheJointObject) {
  WorldFixture f;
  SVRigidbody* a = f.Body("Held", Vec3{3, 0, 0});
  Quat start = Quat::AngleAxis(25, Vec3{1, 0, 0});
  // The mass is given by hand because set-up from attached masses resets the rotation of a body
  // without colliders, and the 25 degree start pose would be lost before the weld measured it.
  a->massFromAttachedMassBehaviours = false;
  a->mass.SetBoxTotal(1, Vec3{1, 1, 1});
  a->transform().SetRotation(start);
  MakeJoint<SVFixed>(f, Vec3{0, 0, 0}, a, nullptr);
  a->AddTorque(Vec3{0, 5, 0});
  f.Step(100);
  EXPECT_TRUE(host::Approx(a->transform().position(), Vec3{3, 0, 0}, 0.005f));
  EXPECT_LT(Quat::Angle(a->transform().rotation(), start), 0.5f);
}

}  // namespace
}  // namespace SV
