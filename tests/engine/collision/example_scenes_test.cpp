// The example scenes load and do what they show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVTerrainCollider.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {
namespace {

// Each test gets its own headless host, loads one scene into it, steps it a fixed number of times
// and then reads the bodies' poses and velocities. Load has to come first, because Bodies and Body
// search the objects that exist at the time of the call.
class ExampleScene : public ::testing::Test {
 protected:
  host::HeadlessHost host;

  // A failed load is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
  // function that returns a value. The null result then lets the caller's own ASSERT_TRUE end the
  // test.
  host::Scene* Load(const std::string& name) {
    host::Log::SetEchoToStderr(false);
    RegisterEngineTypes();
    std::string error;
    host::Scene* scene = host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json",
                                                  &error);
    EXPECT_NE(scene, nullptr) << error;
    return scene;
  }
  std::vector<SVRigidbody*> Bodies() { return host::SceneObject::FindObjectsOfType<SVRigidbody>(); }
  // Null means either that no object has this name or that the object carries no rigidbody, so
  // callers assert before using the result.
  SVRigidbody* Body(const char* name) {
    host::SceneObject* o = host::SceneObject::Find(name);
    return o ? o->GetComponent<SVRigidbody>() : nullptr;
  }
};

TEST_F(ExampleScene, BoxStackStandsAndSleeps) {
  ASSERT_TRUE(Load("boxstack"));
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 10u);
  std::vector<Vec3> start;
  // The start positions pair with the bodies by index, so the list is fetched once and kept
  // through the steps.
  for (auto* b : bodies) start.push_back(b->transform().position());
  host.Step(300);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_LT((bodies[i]->transform().position() - start[i]).magnitude(), 0.01f) << bodies[i]->sceneObject().name;
    // A false autoEnabled is what these tests take as asleep.
    EXPECT_FALSE(bodies[i]->autoEnabled()) << bodies[i]->sceneObject().name;
  }
}

TEST_F(ExampleScene, PyramidComesToRest) {
  ASSERT_TRUE(Load("pyramid"));
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 55u);
  host.Step(600);
  for (auto* b : bodies) EXPECT_FALSE(b->autoEnabled()) << b->sceneObject().name;
  SVRigidbody* top = Body("Box9_0");
  ASSERT_TRUE(top);
  // 55 boxes are 10 + 9 + ... + 1, ten layers; with unit boxes the top centre lies at 9 + 0.5.
  EXPECT_NEAR(top->transform().position().y, 9.5f, 0.02f);
}

TEST_F(ExampleScene, BallsAndCapsulesRollDownTheSlopeAndStop) {
  ASSERT_TRUE(Load("slope"));
  auto bodies = Bodies();
  ASSERT_EQ(bodies.size(), 5u);
  host.Step(1200);
  for (auto* b : bodies) {
    const std::string& name = b->sceneObject().name;
    Vec3 p = b->transform().position();
    EXPECT_LT(p.x, -4.6f) << name;                      // past the foot of the ramp
    EXPECT_GT(p.x, -15.5f) << name;                     // short of the wall
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // names beginning with "Ball" expect 0.5, the rest 0.4.
    float r = name.rfind("Ball", 0) == 0 ? 0.5f : 0.4f;  // lying on the ground
    EXPECT_NEAR(p.y, r, 0.01f) << name;
    EXPECT_FALSE(b->autoEnabled()) << name;
  }
}

TEST_F(ExampleScene, PadsHoverOnTheirRays) {
  ASSERT_TRUE(Load("rays"));
  host.Step(300);
  struct Case {
    const char* name;
    float height;  // where the ray legs of length 1 just reach the surface
  };
  // For the dome, the first two terms put the surface at 0.9183326 where the legs meet it, and the
  // leg length of 1 lifts the pad to 1.9183326.
  const Case cases[] = {{"PadOnGround", 1.0f}, {"PadOnBlock", 2.0f}, {"PadOnDome", -1.0f + 1.9183326f + 1.0f}};
  for (const auto& c : cases) {
    SVRigidbody* pad = Body(c.name);
    ASSERT_TRUE(pad) << c.name;
    EXPECT_NEAR(pad->transform().position().y, c.height, 0.01f) << c.name;
    EXPECT_FALSE(pad->autoEnabled()) << c.name;  // steady on its legs
  }
}

TEST_F(ExampleScene, WheelRollsAcrossThePlaneAtItsRadiusWithoutSlipping) {
  ASSERT_TRUE(Load("wheelplane"));
  SVRigidbody* wheel = Body("RollingWheel");
  ASSERT_TRUE(wheel);
  const float R = 0.65f;  // r + s
  host.Step(30);  // the first contact comes one pass after the start: a few millimetres of settling
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 150; ++i) {
    // Sampling after every single step catches a brief hop that a check of the final height would
    // miss.
    host.Step();
    float y = wheel->transform().position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  // No hop and no sinking while it rolls.
  EXPECT_NEAR(lowest, R, 0.0005f);
  EXPECT_NEAR(highest, R, 0.0005f);
  const Vec3 v = wheel->velocities.current.linear, w = wheel->velocities.current.angular;
  EXPECT_GT(v.x, 3.0f);
  // Rolling towards +x turns the wheel negatively about z, hence the minus sign: at w.z = -5 the
  // matching speed is 5 * 0.65 = 3.25.
  EXPECT_NEAR(v.x, -w.z * R, 0.02f);  // the contact point at rest: rolling, not sliding
  EXPECT_NEAR(v.z, 0.0f, 1e-3f);
  EXPECT_GT(wheel->transform().position().x, -20.0f + 4.0f);
}

TEST_F(ExampleScene, TerrainHoldsItsBoxesBallsAndWheels) {
  ASSERT_TRUE(Load("terrain"));
  auto* terrain = host::SceneObject::Find("Terrain")->GetComponent<SVTerrainCollider>();
  ASSERT_TRUE(terrain && terrain->terrainData);
  // GetHeight is asked in the terrain's local x and z, and its answer is raised by the terrain's
  // own y. That sum is a world height as long as the terrain is neither tilted nor scaled
  // vertically.
  auto groundUnder = [&](const Vec3& p) {
    Vec3 local = terrain->transform().InverseTransformPoint(p);
    return terrain->terrainData->GetHeight(local.x, local.z) + terrain->transform().position().y;
  };
  SVRigidbody* ramp = Body("RampWheel");
  ASSERT_TRUE(ramp);
  const float rampStart = ramp->transform().position().x;
  float closest = 1e9f;  // nearest any wheel's centre came to the ground
  // The gap is taken at each step, so a wheel that sinks and comes back up still fails.
  for (int i = 0; i < 600; ++i) {
    host.Step();
    for (SVRigidbody* b : Bodies())
      if (b->sceneObject().name.find("Wheel") != std::string::npos)
        closest = std::min(closest, b->transform().position().y - groundUnder(b->transform().position()));
  }
  EXPECT_GT(closest, 0.1f) << "a wheel sank into the ground";
  EXPECT_GT(ramp->transform().position().x - rampStart, 40.0f) << "it rolled over the ramp and on";
  for (SVRigidbody* b : Bodies()) {
    const std::string& name = b->sceneObject().name;
    Vec3 p = b->transform().position();
    if (name.rfind("Box", 0) == 0) {
      EXPECT_NEAR(p.y - groundUnder(p), 0.5f, 0.02f) << name;
      EXPECT_FALSE(b->autoEnabled()) << name << " sleeps";
    } else if (name.rfind("Ball", 0) == 0) {
      // The gap is vertical, so on a slope it exceeds the radius: 0.5 / cos(15°) is about 0.518.
      // Balls therefore get a wider tolerance than the boxes, and they are not required to sleep.
      EXPECT_NEAR(p.y - groundUnder(p), 0.5f, 0.05f) << name;
    }
  }
}

}  // namespace
}  // namespace SV
