// Auto-disable and island grouping, with stand-in spheres on a floor whose
// pairs are reported after every pass.
#include <gtest/gtest.h>

#include "engine/support/WorldFixture.h"
#include "host/app/HostTypes.h"
#include "engine/support/WorldAccess.h"
#include "engine/collision/SVSphereCollider.h"
#include "host/physics/Volume.h"

namespace SV {
namespace {

using testing::ScriptedJoint;
using testing::StubSphere;
using testing::WorldFixture;

// A sphere on the floor near its resting depth, with its rest bookkeeping
// held off until Settle() has let it come to rest.
SVRigidbody* OnFloor(WorldFixture& f, const std::string& name, Vec3 pos) {
  SVRigidbody* b = f.Body(name, pos);
  f.Sphere(b, 0.5f);
  b->autoDisable.enabled = false;
  return b;
}

struct IslandsTest : ::testing::Test {
  WorldFixture f;
  void SetUp() override {
    f.Floor(0.0f);
    f.Broadphase();
  }
  void Settle(std::initializer_list<SVRigidbody*> bodies, int passes = 150) {
    f.Step(passes);
    for (SVRigidbody* b : bodies) {
      ASSERT_LT(b->velocities.current.linear.magnitude(), 1e-3f) << b->sceneObject().name << " did not settle";
      ASSERT_TRUE(b->autoEnabled());
      b->autoDisable.enabled = true;
    }
  }
  // Steps until the body is disabled; returns the number of passes (0 if never within max).
  int PassesUntilDisabled(SVRigidbody* b, int max = 40) {
    for (int pass = 1; pass <= max; ++pass) {
      f.Step();
      if (!b->autoEnabled()) return pass;
    }
    return 0;
  }
};

TEST_F(IslandsTest, RestingBodyIsDisabledOnItsTenthPassOfRest) {
  SVRigidbody* b = OnFloor(f, "Resting", Vec3{0, 0.4913f, 0});
  Settle({b});
  EXPECT_EQ(PassesUntilDisabled(b), 10);
  EXPECT_EQ(b->sceneObject().layer, f.world->LAYER_STATIC);
  EXPECT_FALSE(b->contactNodes.empty());

  // Disabled: held at its pose, not solved, no gravity, however long.
  Vec3 pos = b->transform().position();
  Vec3 v = b->velocities.current.linear;
  f.Step(5);
  EXPECT_FALSE(b->autoEnabled());
  EXPECT_EQ(b->transform().position(), pos);
  EXPECT_EQ(b->velocities.current.linear, v);

  // A force wakes it at once and restarts its counters.
  b->AddForce(Vec3{0, 1, 0});
  EXPECT_TRUE(b->autoEnabled());
  EXPECT_EQ(b->sceneObject().layer, f.world->LAYER_DYNAMIC);
  EXPECT_EQ(b->autoDisable_stepsleft, 10);
}

TEST_F(IslandsTest, IdleTimeMustPassToo) {
  SVRigidbody* b = OnFloor(f, "Resting", Vec3{0, 0.4913f, 0});
  b->autoDisable.idle_time = 0.49f;  // 24.5 passes of 0.02 s
  Settle({b});
  b->AutoEnable();
  EXPECT_EQ(PassesUntilDisabled(b), 25);
}

TEST_F(IslandsTest, FreeFallIsNeverDisabled) {
  SVRigidbody* falling = f.Body("Falling", Vec3{0, 100, 0});
  SVRigidbody* floating = f.Body("Floating", Vec3{5, 100, 0});
  floating->noGravity = true;  // not moving at all, but touching nothing
  EXPECT_EQ(PassesUntilDisabled(falling, 100), 0);
  EXPECT_TRUE(floating->autoEnabled());
}

TEST_F(IslandsTest, ZeroIdleStepsDisablesAtTheFirstBookkeepingEvenWhileMoving) {
  SVRigidbody* b = f.Body("Sinking", Vec3{0, 0.45f, 0});
  f.Sphere(b, 0.5f);
  b->autoDisable.idle_steps = 0;
  b->velocities.current.linear = Vec3{3, 0, 0};
  EXPECT_EQ(PassesUntilDisabled(b), 2);
}

TEST_F(IslandsTest, SwitchedOffBookkeepingKeepsEveryBodyAwake) {
  f.world->handleAutoDisablingOfBodies = false;
  SVRigidbody* b = OnFloor(f, "Resting", Vec3{0, 0.4913f, 0});
  Settle({b});
  EXPECT_EQ(PassesUntilDisabled(b, 30), 0);
}

TEST_F(IslandsTest, StackedBodiesRestTogetherAndAWakeOneWakesTheOther) {
  SVRigidbody* lower = OnFloor(f, "Lower", Vec3{0, 0.4826f, 0});
  SVRigidbody* upper = OnFloor(f, "Upper", Vec3{0, 1.474f, 0});
  Settle({lower, upper}, 300);
  EXPECT_EQ(PassesUntilDisabled(lower), 10);
  EXPECT_FALSE(upper->autoEnabled());  // in the same pass

  // Only the upper one wakes (a force); it reaches the lower one through their
  // contact, which wakes at the end of that pass.
  upper->AddForce(Vec3{0, -0.1f, 0});
  f.Step();
  EXPECT_TRUE(upper->autoEnabled());
  EXPECT_TRUE(lower->autoEnabled());
  EXPECT_EQ(lower->sceneObject().layer, f.world->LAYER_DYNAMIC);
}

TEST_F(IslandsTest, AwakeNewcomerWakesADisabledBodyThroughTheirContact) {
  SVRigidbody* lower = OnFloor(f, "Lower", Vec3{0, 0.4913f, 0});
  Settle({lower});
  ASSERT_EQ(PassesUntilDisabled(lower), 10);
  SVRigidbody* dropped = f.Body("Dropped", Vec3{0, 1.45f, 0});
  f.Sphere(dropped, 0.5f);
  f.Step();  // the newcomer's first pass: its contact with the lower body is found after it
  EXPECT_FALSE(lower->autoEnabled());
  f.Step();
  EXPECT_TRUE(lower->autoEnabled());
}

// ---- Joints ---------------------------------------------------------------------

// A one-row joint holding the two bodies' x velocities together.
ScriptedJoint* Link(WorldFixture& f, SVRigidbody* first, SVRigidbody* second) {
  host::SceneObject* o = f.host.Create("Link");
  auto* j = o->AddComponent<ScriptedJoint>();
  j->SetEnabled(false);
  j->body1.reset(first);
  j->body0.reset(second);
  j->rows = 1;
  j->fill = [](ScriptedJoint& self, ConstraintRows J) {
    J[0].J1l = Vec3{1, 0, 0};
    if (self.SecondBody()) J[0].J2l = Vec3{-1, 0, 0};
    J[0].cfm = 1e-5f;
  };
  j->SetEnabled(true);
  return j;
}

TEST_F(IslandsTest, SeparateChainsAreSolvedAsSeparateIslands) {
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* b = f.Body("B", Vec3{1, 5, 0});
  SVRigidbody* c = f.Body("C", Vec3{2, 5, 0});
  SVRigidbody* d = f.Body("D", Vec3{10, 5, 0});
  SVRigidbody* e = f.Body("E", Vec3{11, 5, 0});
  ScriptedJoint* ab = Link(f, a, b);
  ScriptedJoint* bc = Link(f, b, c);
  ScriptedJoint* de = Link(f, d, e);
  f.Step();
  EXPECT_EQ(f.world->IslandCount(), 2);
  // Rows name their bodies by index in the solve, island after island: small
  // islands share one solve (they share no body), so the second island's
  // indices follow the first's.
  EXPECT_EQ(ab->firstBodyIndex, 0);
  EXPECT_EQ(ab->secondBodyIndex, 1);
  EXPECT_EQ(bc->firstBodyIndex, 1);
  EXPECT_EQ(bc->secondBodyIndex, 2);
  EXPECT_EQ(de->firstBodyIndex, 3);
  EXPECT_EQ(de->secondBodyIndex, 4);
  for (ScriptedJoint* j : {ab, bc, de}) EXPECT_EQ(j->info2Calls, 1);
}

TEST_F(IslandsTest, AwakeBodyPullsAJoinedDisabledBodyIn) {
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* b = f.Body("B", Vec3{1, 5, 0});
  ScriptedJoint* j = Link(f, a, b);
  f.Step();
  b->SetAutoEnabled(false);
  EXPECT_EQ(b->sceneObject().layer, f.world->LAYER_STATIC);
  f.Step();
  EXPECT_EQ(j->info2Calls, 2);
  EXPECT_TRUE(b->autoEnabled());
  EXPECT_EQ(b->sceneObject().layer, f.world->LAYER_DYNAMIC);
}

TEST_F(IslandsTest, JointToAnInactiveBodyLinksNothing) {
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* b = f.Body("B", Vec3{1, 5, 0});
  ScriptedJoint* j = Link(f, a, b);
  b->sceneObject().SetActive(false);
  f.Step(3);
  EXPECT_EQ(j->info2Calls, 0);
  EXPECT_NEAR(a->velocities.current.linear.y, -3 * 0.1962f, 1e-5f);  // solved alone
}

TEST_F(IslandsTest, JointToABodyOutsideTheWorldLinksNothing) {
  // B stays active and enabled but leaves the world's registry: the search
  // must not pull it into A's island, where the solver would change its
  // velocity though no pass ever moves it.
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* b = f.Body("B", Vec3{1, 5, 0});
  ScriptedJoint* j = Link(f, a, b);
  f.Step();
  f.world->UnregisterRigidbody(b);
  ASSERT_TRUE(b->isActiveAndEnabled());
  const Vec3 v = b->velocities.current.linear;
  f.Step(3);
  EXPECT_EQ(j->info2Calls, 1);  // the first pass only
  EXPECT_EQ(b->velocities.current.linear, v);
  EXPECT_NEAR(a->velocities.current.linear.y, -3 * 0.1962f, 0.2f);  // falling on alone
}

TEST_F(IslandsTest, JointToTheWorldHasNoSecondBody) {
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  ScriptedJoint* j = Link(f, a, nullptr);
  f.Step();
  EXPECT_EQ(j->secondBodyIndex, -1);
  EXPECT_EQ(testing::WorldAccess::p2(*f.world).J[0].b1, 0);
  EXPECT_EQ(testing::WorldAccess::p2(*f.world).J[0].b2, -1);
}

}  // namespace
}  // namespace SV

namespace SV {
namespace {

// The whole path with the real colliders and the host's overlap detection: a
// ball dropped on a plane comes to rest, is disabled, and wakes when pushed.
TEST(IslandsSceneTest, DroppedBallRestsIsDisabledAndWakes) {
  host::RegisterHostTypes();
  RegisterEngineTypes();
  host::HeadlessHost host;
  std::string error;
  host::Scene* scene = host.LoadJson(R"({"objects": [
    {"name": "World", "components": [{"type": "SV.SVEngine"}, {"type": "SV.SVSurfaceParameters"}]},
    {"name": "Ground", "components": [
      {"type": "host.BoxVolume", "fields": {"size": [20, 0.1, 20], "center": [0, -0.05, 0]}},
      {"type": "SV.SVPlaneCollider"}]},
    {"name": "Ball", "position": [0, 1, 0], "components": [
      {"type": "host.SphereVolume", "fields": {"radius": 0.5}},
      {"type": "SV.SVMassBehaviour"}, {"type": "SV.SVSphereCollider"}, {"type": "SV.SVRigidbody"}]}]})",
                                     &error);
  ASSERT_NE(scene, nullptr) << error;
  SVRigidbody* ball = scene->FindByPath("Ball")->GetComponent<SVRigidbody>();
  SVEngine* world = SVEngine::Instance();
  int disabledAt = 0;
  for (int pass = 1; pass <= 150 && !disabledAt; ++pass) {
    host.Step();
    if (!ball->autoEnabled()) disabledAt = pass;
  }
  ASSERT_GT(disabledAt, 0) << "the ball never came to rest";
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.01f);
  EXPECT_EQ(ball->sceneObject().layer, world->LAYER_STATIC);
  EXPECT_NEAR(ball->mass.mass, 4.1887903f * 0.125f, 1e-5f);  // unit density

  ball->AddForce(Vec3{0, 0, 10});
  host.Step();
  EXPECT_TRUE(ball->autoEnabled());
  EXPECT_GT(ball->velocities.current.linear.z, 0.0f);
}


// A sleeping body sits out the overlap pass (static layer), so when it wakes
// the contacts it rests on are missing for that pass. It must not fall
// through them then (g dt, 0.2 m/s, would knock its neighbours and keep a
// pile awake), and the push that wakes it must still move it.
TEST(IslandsSceneTest, AWokenBodyDoesNotFallThroughItsGroundAndStillTakesAPush) {
  host::RegisterHostTypes();
  RegisterEngineTypes();
  host::HeadlessHost host;
  std::string error;
  host::Scene* scene = host.LoadJson(R"({"objects": [
    {"name": "World", "components": [{"type": "SV.SVEngine"},
      {"type": "SV.SVSurfaceParameters", "fields": {"mode": ["Approx1_1", "Approx1_2"], "mu": 1}}]},
    {"name": "Ground", "components": [
      {"type": "host.BoxVolume", "fields": {"size": [40, 0.1, 40], "center": [0, -0.05, 0]}},
      {"type": "SV.SVPlaneCollider"}]},
    {"name": "Box", "position": [0, 0.5, 0], "components": [
      {"type": "host.BoxVolume", "fields": {"size": [1, 1, 1]}},
      {"type": "SV.SVMassBehaviour"}, {"type": "SV.SVBoxCollider"}, {"type": "SV.SVRigidbody"}]}]})",
                                     &error);
  ASSERT_NE(scene, nullptr) << error;
  SVRigidbody* box = scene->FindByPath("Box")->GetComponent<SVRigidbody>();
  auto settle = [&] {
    for (int pass = 0; pass < 300 && box->autoEnabled(); ++pass) host.Step();
    return !box->autoEnabled();
  };
  ASSERT_TRUE(settle()) << "the box never came to rest";

  // A nudge wakes it: it slides a little and stays on the ground.
  const float y = box->transform().position().y;
  box->AddForce(Vec3{2, 0, 0});
  float fastestDown = 0;
  for (int pass = 0; pass < 5; ++pass) {
    host.Step();
    fastestDown = std::max(fastestDown, -box->velocities.current.linear.y);
  }
  EXPECT_LT(fastestDown, 0.01f);
  EXPECT_NEAR(box->transform().position().y, y, 0.001f);

  // Asleep again, it takes the blow of a ball that wakes it through their
  // contact: the ball's momentum goes into the box.
  ASSERT_TRUE(settle());
  host::SceneObject* ball = host.Create("Ball");
  ball->transform().SetPosition({-2, 0.5f, 0});
  ball->AddComponent<host::SphereVolume>()->radius = 0.25f;
  ball->AddComponent<SVMassBehaviour>()->value = 8;  // density: about the box's mass
  ball->AddComponent<SVSphereCollider>()->radius = 0.25f;
  auto* rb = ball->AddComponent<SVRigidbody>();
  rb->noGravity = true;
  rb->velocities.current.linear = {6, 0, 0};
  const float x = box->transform().position().x;
  fastestDown = 0;
  for (int pass = 0; pass < 40; ++pass) {
    host.Step();
    fastestDown = std::max(fastestDown, -box->velocities.current.linear.y);
  }
  EXPECT_GT(box->transform().position().x - x, 0.1f) << "the box was not knocked along";
  EXPECT_LT(fastestDown, 0.05f);
  EXPECT_NEAR(box->transform().position().y, y, 0.01f);
}
}  // namespace
}  // namespace SV

namespace SV {
namespace {
using testing::WorldFixture;

// What a script gives a sleeping body survives its wake-up: a velocity set
// while it sleeps, and a launch given to a pooled body that slept, was
// switched off and is switched on again (that one is paired awake, so it
// also falls from its first pass like a body just made).
TEST(IslandsWakeTest, AVelocityGivenWhileAsleepIsKept) {
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "switched off and on again" : "woken by the script");
    WorldFixture f;
    SVRigidbody* b = f.Body("Shot", Vec3{0, 10, 0}, 1.0f);
    f.Step();
    b->SetAutoEnabled(false);
    f.Step(2);
    ASSERT_FALSE(b->autoEnabled());
    if (pooled) {
      b->SetEnabled(false);
      f.Step();
      b->SetEnabled(true);
    } else {
      b->AutoEnable();
    }
    b->velocities.current.linear = Vec3{3, 0, 0};
    SVRigidbody* fresh = f.Body("Fresh", Vec3{5, 10, 0}, 1.0f);
    f.Step();
    EXPECT_FLOAT_EQ(b->velocities.current.linear.x, 3.0f);
    if (pooled) {
      EXPECT_FLOAT_EQ(b->velocities.current.linear.y, fresh->velocities.current.linear.y);
    }
  }
}
}  // namespace
}  // namespace SV
