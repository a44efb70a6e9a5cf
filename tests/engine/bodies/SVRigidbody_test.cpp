/*
 * Runs rigid bodies through whole passes of a small world and compares velocity, pose and mass
 * with numbers worked out by hand. Tests place bodies through the fixture, set state or forces on
 * them directly, step, and read the result back. The first pass also sets up the mass, from
 * colliders and mass components or from a default, and may move a body onto its centre of mass
 * while its children stay put in the world. Later tests cover collider ownership, connections,
 * stepping order and how a body leaves the world.
 */
#include "engine/bodies/SVRigidbody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/support/WorldFixture.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace SV {
namespace {

using testing::StubSphere;
using testing::WorldFixture;

TEST(SVRigidbodyTest, FreeBodyLosesGravityTimesStepEveryPass) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Ball", Vec3{0, 10, 0});
  float y = 10, vy = 0;
  for (int pass = 1; pass <= 5; ++pass) {
    f.Step();
    // Gravity 9.81 times the 0.02 step is 0.1962. Velocity changes first and the new value moves
    // the body, so pass 1 already lowers y by 0.1962 x 0.02 = 0.003924; using the old velocity
    // would leave it at 10.
    vy -= 0.1962f;
    y += vy * 0.02f;
    EXPECT_NEAR(b->velocities.current.linear.y, vy, 1e-5f) << "pass " << pass;
    EXPECT_NEAR(b->transform().position().y, y, 1e-5f) << "pass " << pass;
  }
  EXPECT_EQ(f.world->PassCount(), 5);
  EXPECT_EQ(b->facc, Vec3{});  // cleared by the solve
  // With one sample the average is the velocity itself.
  EXPECT_EQ(b->velocities.average.linear, b->velocities.current.linear);
  // Each pass keeps 0.9 of the running mean and adds 0.1 of the new velocity, starting from zero.
  // After speeds of 1 to 5 times 0.1962 the weighted sum is 13.1441, so the mean is about -0.258
  // while the body already falls at 0.981.
  EXPECT_NEAR(b->velocities.average10.linear.y, -0.1962f * (0.1f * (5 + 4 * 0.9f + 3 * 0.81f + 2 * 0.729f + 0.6561f)),
              1e-5f);
}

TEST(SVRigidbodyTest, NoGravityAndSpinIntegrateThePose) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Spinner", Vec3{});
  b->noGravity = true;
  b->velocities.current.linear = Vec3{1, 0, 0};
  b->velocities.current.angular = Vec3{0, 3.1415927f / 2, 0};  // a quarter turn per second
  f.Step(50);
  EXPECT_NEAR(b->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(b->transform().position().y, 0.0f, 1e-6f);
  float angle = Quat::Angle(b->transform().rotation(), Quat::identity());
  EXPECT_NEAR(angle, 90.0f, 0.1f);
  // Integrating spin in small steps can let the quaternion's length drift; it must still be 1
  // after 50 of them.
  EXPECT_NEAR(std::sqrt(Quat::Dot(b->transform().rotation(), b->transform().rotation())), 1.0f, 1e-6f);
}

TEST(SVRigidbodyTest, LinearDampingScalesTheSolvedVelocity) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Damped", Vec3{0, 5, 0});
  b->linearDamping = 0.1f;
  b->velocities.current.linear = Vec3{2, 0, 0};
  f.Step();
  // Damping multiplies by 1 - 0.1 after gravity has been added, so y becomes -0.1962 x 0.9 =
  // -0.17658, and it is this damped velocity that moves the body.
  Vec3 expected = Vec3{2, -0.1962f, 0} * 0.9f;
  EXPECT_TRUE(host::Approx(b->velocities.current.linear, expected, 1e-5f));
  EXPECT_NEAR(b->transform().position().y, 5 + expected.y * 0.02f, 1e-5f);
}

TEST(SVRigidbodyTest, ForcesAccumulateAndActForOnePass) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Pushed", Vec3{}, 2.0f);
  b->noGravity = true;
  f.Step();  // mass set-up
  b->AddForce(Vec3{4, 0, 0});
  b->AddForceAtPosition(Vec3{0, 0, 4}, Vec3{1, 0, 0});  // also a torque about y of -4
  EXPECT_EQ(b->facc, (Vec3{4, 0, 4}));
  EXPECT_EQ(b->tacc, (Vec3{0, -4, 0}));
  f.Step();
  // Acceleration 4 / 2 = 2 over one 0.02 step gives 0.04 on x and on z.
  EXPECT_TRUE(host::Approx(b->velocities.current.linear, Vec3{0.04f, 0, 0.04f}, 1e-6f));
  // Unit box of mass 2: I = 2/6 on the diagonal.
  EXPECT_NEAR(b->velocities.current.angular.y, -4 * 0.02f * 3, 1e-5f);
  Vec3 v = b->velocities.current.linear;
  f.Step();
  EXPECT_TRUE(host::Approx(b->velocities.current.linear, v, 1e-7f));  // forces were used up
  EXPECT_TRUE(host::Approx(b->GetPointVel(b->transform().position()), v, 1e-7f));
  Vec3 w = b->velocities.current.angular;
  // The spin is -0.24 about y, so a point 1 along x gains w x r = 0.24 in z, 0.28 in all with the
  // body's own 0.04.
  EXPECT_TRUE(host::Approx(b->GetPointVel(b->transform().position() + Vec3{1, 0, 0}),
                           v + Vec3::Cross(w, Vec3{1, 0, 0}), 1e-6f));
}

TEST(SVRigidbodyTest, RelativeForceTurnsWithTheBody) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Turned", Vec3{}, 1.0f);
  b->transform().SetRotation(Quat::AngleAxis(90, Vec3{0, 1, 0}));
  b->AddRelativeForce(Vec3{0, 0, 1});
  // A quarter turn about y carries local z to world x and local x to world -z. The accumulators
  // hold world vectors, so they can be checked without a step.
  EXPECT_TRUE(host::Approx(b->facc, Vec3{1, 0, 0}, 1e-6f));
  b->AddRelativeTorque(Vec3{1, 0, 0});
  EXPECT_TRUE(host::Approx(b->tacc, Vec3{0, 0, -1}, 1e-6f));
}

// ---- Mass set-up ----------------------------------------------------------------

SVMassBehaviour* GiveMass(host::SceneObject& o, float mass) {
  auto* mb = o.AddComponent<SVMassBehaviour>();
  // DoNotCompute keeps the record set by hand; the other modes would fill it from the collider's
  // shape. A unit box gives mass / 6 on the diagonal.
  mb->computeMode = ComputeMode::DoNotCompute;
  mb->mass.SetBoxTotal(mass, Vec3{1, 1, 1});
  return mb;
}

TEST(SVRigidbodyTest, SingleColliderOnTheBodyKeepsThePose) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Box", Vec3{1, 2, 3});
  b->noGravity = true;
  Quat turned = Quat::AngleAxis(30, Vec3{1, 0, 0});
  b->transform().SetRotation(turned);
  f.Sphere(b, 0.5f);
  GiveMass(b->sceneObject(), 3.0f);
  f.Step();
  EXPECT_FLOAT_EQ(b->mass.mass, 3.0f);
  // A lone collider on the body's own object causes no recentring: position and turn must come
  // through the mass set-up unchanged.
  EXPECT_TRUE(host::Approx(b->transform().position(), Vec3{1, 2, 3}));
  EXPECT_TRUE(host::Approx(b->transform().rotation(), turned));
}

TEST(SVRigidbodyTest, TwoChildCollidersRecentreTheBodyAndStayInPlace) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Compound", Vec3{0, 1, 0});
  b->noGravity = true;
  b->transform().SetRotation(Quat::AngleAxis(90, Vec3{0, 0, 1}));
  host::SceneObject* left = f.host.Create("Left", &b->transform());
  host::SceneObject* right = f.host.Create("Right", &b->transform());
  left->transform().SetPosition(Vec3{-1, 1, 0});
  right->transform().SetPosition(Vec3{2, 1, 0});
  Quat leftRot = Quat::AngleAxis(20, Vec3{0, 1, 0});
  left->transform().SetRotation(leftRot);
  for (host::SceneObject* o : {left, right}) o->AddComponent<StubSphere>();
  GiveMass(*left, 2.0f);
  GiveMass(*right, 1.0f);

  f.Step();
  // Centre of mass: (2 * -1 + 1 * 2) / 3 = 0 in x, 1 in y.
  EXPECT_TRUE(host::Approx(b->transform().position(), Vec3{0, 1, 0}, 1e-5f));
  // This compound body is left with no rotation, though it started at 90 degrees about z; the
  // children's local poses have to change to keep their world poses.
  EXPECT_TRUE(host::Approx(b->transform().rotation(), Quat::identity()));
  EXPECT_TRUE(host::Approx(left->transform().position(), Vec3{-1, 1, 0}, 1e-5f));
  EXPECT_TRUE(host::Approx(right->transform().position(), Vec3{2, 1, 0}, 1e-5f));
  EXPECT_TRUE(host::Approx(left->transform().rotation(), leftRot, 1e-5f));
  EXPECT_FLOAT_EQ(b->mass.mass, 3.0f);
  EXPECT_TRUE(host::Approx(b->mass.cog, Vec3{}, 1e-5f));
  // About the centre of mass: each unit box adds 1/6 of its mass, plus m d^2
  // about the y and z axes (distances 1 and 2 along x).
  EXPECT_NEAR(b->mass.I(0, 0), 3.0f / 6, 1e-4f);
  EXPECT_NEAR(b->mass.I(1, 1), 3.0f / 6 + 2 * 1 + 1 * 4, 1e-4f);
  EXPECT_NEAR(b->mass.I(2, 2), 3.0f / 6 + 2 * 1 + 1 * 4, 1e-4f);
}

TEST(SVRigidbodyTest, OffCentreCompoundMovesOntoItsCentreOfMass) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Lopsided", Vec3{});
  b->noGravity = true;
  host::SceneObject* a = f.host.Create("A", &b->transform());
  host::SceneObject* c = f.host.Create("B", &b->transform());
  a->transform().SetLocalPosition(Vec3{1, 0, 0});
  c->transform().SetLocalPosition(Vec3{3, 0, 0});
  for (host::SceneObject* o : {a, c}) {
    o->AddComponent<StubSphere>();
    GiveMass(*o, 1.0f);
  }
  f.Step();
  // Equal masses at x 1 and 3 put the centre at 2. The body moves there and the local offsets
  // become -1 and +1, so the children stay at 1 and 3 in the world.
  EXPECT_TRUE(host::Approx(b->transform().position(), Vec3{2, 0, 0}, 1e-5f));
  EXPECT_TRUE(host::Approx(a->transform().localPosition(), Vec3{-1, 0, 0}, 1e-5f));
  EXPECT_TRUE(host::Approx(c->transform().localPosition(), Vec3{1, 0, 0}, 1e-5f));
}

TEST(SVRigidbodyTest, InvalidMassBecomesTheUnitCubeDefault) {
  WorldFixture f;
  // Three ways to end without a usable mass: no collider at all, a mass component whose record is
  // left at zero, and a negative mass set by hand. Each gets 0.8888 with a unit cube's inertia,
  // 0.8888 / 6.
  SVRigidbody* none = f.Body("NoCollider", Vec3{});
  SVRigidbody* zero = f.Body("ZeroMass", Vec3{3, 0, 0});
  f.Sphere(zero, 0.5f);
  zero->sceneObject().AddComponent<SVMassBehaviour>()->computeMode = ComputeMode::DoNotCompute;
  SVRigidbody* byHand = f.Body("ByHand", Vec3{6, 0, 0});
  byHand->massFromAttachedMassBehaviours = false;
  byHand->mass.mass = -1;
  f.Step();
  for (SVRigidbody* b : {none, zero, byHand}) {
    SCOPED_TRACE(b->sceneObject().name);
    EXPECT_FLOAT_EQ(b->mass.mass, 0.8888f);
    EXPECT_NEAR(b->mass.I(0, 0), 0.8888f / 6, 1e-6f);
    EXPECT_NEAR(b->mass.invMass, 1 / 0.8888f, 1e-4f);
  }
}

// ---- Colliders, connections, ordering -------------------------------------------

TEST(SVRigidbodyTest, CollidersSkipSubtreesWithTheirOwnBody) {
  WorldFixture f;
  SVRigidbody* b = f.Body("Car", Vec3{});
  StubSphere* own = f.Sphere(b, 1);
  host::SceneObject* wheel = f.host.Create("Wheel", &b->transform());
  StubSphere* wheelCollider = wheel->AddComponent<StubSphere>();
  host::SceneObject* rim = f.host.Create("Rim", &wheel->transform());
  StubSphere* rimCollider = rim->AddComponent<StubSphere>();
  host::SceneObject* trailer = f.host.Create("Trailer", &b->transform());
  trailer->AddComponent<SVRigidbody>();
  host::SceneObject* hitch = f.host.Create("Hitch", &trailer->transform());
  hitch->AddComponent<StubSphere>();

  std::vector<SVCollider*> cs = b->Colliders();
  // Hitch lies under Trailer, which has its own body, so it is left out; Rim is reached through
  // Wheel, which has none. A parent's collider comes before its child's.
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_EQ(cs[0], own);
  EXPECT_EQ(cs[1], wheelCollider);
  EXPECT_EQ(cs[2], rimCollider);
}

TEST(SVRigidbodyTest, ConnectionCountsJointsOnly) {
  WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{});
  SVRigidbody* b = f.Body("B", Vec3{2, 0, 0});
  SVRigidbody* alone = f.Body("Alone", Vec3{4, 0, 0});
  auto* joint = f.host.Create("Joint")->AddComponent<testing::ScriptedJoint>();
  // Both bodies are in place before the joint is enabled, and no step follows, so enabling alone
  // has to link them, in both directions.
  joint->SetEnabled(false);
  joint->body0.reset(a);
  joint->body1.reset(b);
  joint->SetEnabled(true);

  EXPECT_TRUE(SVRigidbody::AreConnected(a, b));
  EXPECT_TRUE(SVRigidbody::AreConnected(b, a));
  // Two nulls are equal but still do not count as connected.
  EXPECT_FALSE(SVRigidbody::AreConnected(nullptr, nullptr));
  EXPECT_FALSE(SVRigidbody::AreConnected(nullptr, alone));
  EXPECT_FALSE(SVRigidbody::AreConnected(a, alone));

  // Contacts do not connect.
  alone->contactNodes.push_back(JointNode{joint, a});
  EXPECT_FALSE(SVRigidbody::AreConnected(alone, a));
}

TEST(SVRigidbodyTest, BodiesAreSteppedParentsFirst) {
  WorldFixture f;
  SVRigidbody* child = nullptr;
  SVRigidbody* parent = f.Body("Parent", Vec3{});
  SVRigidbody* other = f.Body("Other", Vec3{5, 0, 0});
  child = f.Body("Child", Vec3{1, 0, 0}, 0.0f, &parent->transform());
  SVRigidbody* grandchild = f.Body("Grandchild", Vec3{2, 0, 0}, 0.0f, &child->transform());
  f.Step();
  const auto& list = f.world->Bodies();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], parent);  // depth 1, created first
  EXPECT_EQ(list[1], other);
  EXPECT_EQ(list[2], child);
  EXPECT_EQ(list[3], grandchild);
  // Depth decides first and, at equal depth, the lower id, so Parent goes before Other though both
  // are roots.
  EXPECT_LT(parent->CompareTo(*other), 0);
  EXPECT_GT(grandchild->CompareTo(*child), 0);
  EXPECT_EQ(parent->CompareTo(*parent), 0);

  // Re-parenting re-sorts by the new depth.
  child->transform().SetParent(nullptr);
  grandchild->transform().SetParent(nullptr);
  f.Step();
  EXPECT_EQ(child->depthInHierarchy, 1);
  EXPECT_EQ(f.world->Bodies().back(), grandchild);  // depth 1, newest id
}

TEST(SVRigidbodyTest, DisablingClearsContactsBothWaysAndStopsTheBody) {
  WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{});
  SVRigidbody* b = f.Body("B", Vec3{2, 0, 0});
  auto* joint = f.host.Create("Joint")->AddComponent<testing::ScriptedJoint>();
  // The contact is entered as one node on each body. Disabling one must also remove the node on
  // the other, which would otherwise keep pointing at a body no longer in the world.
  a->contactNodes.push_back(JointNode{joint, b});
  b->contactNodes.push_back(JointNode{joint, a});
  a->velocities.current.linear = Vec3{1, 2, 3};
  a->velocities.average.linear = Vec3{1, 2, 3};
  a->SetEnabled(false);
  EXPECT_TRUE(a->contactNodes.empty());
  EXPECT_TRUE(b->contactNodes.empty());
  EXPECT_EQ(a->velocities.current.linear, Vec3{});
  // Only the current velocity is cleared; the average keeps its last value.
  EXPECT_EQ(a->velocities.average.linear, (Vec3{1, 2, 3}));
  // No step has run since, so disabling takes the body off the list at once.
  EXPECT_EQ(std::count(f.world->Bodies().begin(), f.world->Bodies().end(), a), 0);
}

}  // namespace
}  // namespace SV

namespace SV {
namespace {

// Values set by code bypass the scene ranges; a body whose motion then
// overflows is stopped where it last was and disabled, with one warning
// naming it, while the body joined to it runs on with finite numbers.
TEST(SVRigidbodyTest, ABodyWhoseMotionOverflowsIsStoppedAndDisabledWithOneWarning) {
  testing::WorldFixture f;
  host::Log::SetEchoToStderr(false);
  std::vector<std::string> warnings;
  host::ScopedLogSubscription sub([&](const std::string& m, const std::string&, host::LogType t) {
    if (t == host::LogType::Warning) warnings.push_back(m);
  });
  SVRigidbody* wild = f.Body("Wild", Vec3{0, 10, 0});
  SVRigidbody* calm = f.Body("Calm", Vec3{3, 10, 0});
  wild->linearDamping = 10.0f;  // each pass multiplies the velocity by -9
  calm->noGravity = true;
  // The speed grows about ninefold a pass and leaves the float range, near 3.4e38, after some
  // forty passes. The rest of the 80 show that the disabled body gives no further warning.
  for (int pass = 0; pass < 80; ++pass) f.Step();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("SVRigidbody \"Wild\": its pose or velocity is not a finite number"), std::string::npos)
      << warnings[0];
  EXPECT_FALSE(wild->enabled());
  EXPECT_FALSE(wild->inWorld);
  for (float c : {wild->transform().position().x, wild->transform().position().y, wild->transform().rotation().w,
                  wild->velocities.current.linear.y})
    EXPECT_TRUE(std::isfinite(c));
  EXPECT_TRUE(calm->enabled());
  EXPECT_TRUE(std::isfinite(calm->transform().position().y));

  // A pose made non-finite from outside is caught the same way.
  calm->transform().SetPosition(Vec3{NAN, 0, 0});
  f.Step();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[1].find("\"Calm\""), std::string::npos);
  // The NaN was there before the pass began, and the body ends at the origin, not at (3, 10, 0)
  // where it had been.
  EXPECT_EQ(calm->transform().position(), Vec3{});
  host::Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace SV
