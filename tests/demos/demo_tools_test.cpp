// The small demo components: the joint softened from spring and damping, the
// test torque, the self-destroying panel.
#include <gtest/gtest.h>

#include "demos/DemoCatalog.h"
#include "demos/DemoTools.h"
#include "host/input/Input.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/SVBall.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace SV {
namespace {

// Types are registered before a component is added, and the scene holds one SVEngine, the world in
// which the stepped bodies and joints are solved.
struct ToolsScene : ::testing::Test {
  host::HeadlessHost host;
  void SetUp() override {
    host::Log::SetEchoToStderr(false);
    host::RegisterHostTypes();
    RegisterDemoTools();
    host.Create("World")->AddComponent<SVEngine>();
  }
};

TEST_F(ToolsScene, JointSoftnessFollowsSpringAndDamping) {
  struct Case {
    float h, spring, damping, cfm, erp;
  };
  // With spring k and damping c over a step h, cfm = 1 / (h k + c) and erp = h k / (h k + c).
  // Second row: h k = 10, plus c = 10 gives 20, so cfm is 1/20 and erp 10/20.
  const Case cases[] = {
      {0.02f, 1.0f, 1.0f, 0.98039216f, 0.019607844f},
      {0.01f, 1000.0f, 10.0f, 1.0f / 20.0f, 0.5f},
  };
  host::SceneObject* o = host.Create("Joint");
  o->AddComponent<SVRigidbody>();
  SVBall* ball = o->AddComponent<SVBall>();
  auto* soft = o->AddComponent<SetJointSpringAndDamping>();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "h " << c.h << " spring " << c.spring << " damping " << c.damping);
    host::Time::SetFixedDeltaTime(c.h);
    soft->spring = c.spring;
    soft->damping = c.damping;
    host.Step(1);
    EXPECT_EQ(soft->joint.get(), ball);
    EXPECT_NEAR(ball->cfm, c.cfm, 1e-6f);
    EXPECT_NEAR(ball->erp, c.erp, 1e-6f);
  }
  // The fixed step is set through a static call, not on this fixture's host, so 0.02 is put back
  // for tests that run later.
  host::Time::SetFixedDeltaTime(0.02f);
}

TEST_F(ToolsScene, TestTorqueSpinsTheBodyAboutItsOwnAxis) {
  host::SceneObject* o = host.Create("Spinner");
  o->transform().SetEulerAngles({0, 0, 90});  // body x axis = world y
  auto* body = o->AddComponent<SVRigidbody>();
  body->noGravity = true;
  o->AddComponent<testrbody>()->torque = {1, 0, 0};
  host.Step(20);
  const Vec3 w = body->velocities.current.angular;
  // Read after the steps: turning about its own x axis leaves that axis where it was, near world
  // y. A torque taken in world axes would spin the body about world x, and the dot product would
  // be near 0 instead of 1.
  const Vec3 axis = o->transform().TransformVector({1, 0, 0});
  EXPECT_GT(w.magnitude(), 0.1f);
  EXPECT_NEAR(Vec3::Dot(w.normalized(), axis), 1.0f, 1e-3f) << w.x << " " << w.y << " " << w.z << " axis " << axis.x << " " << axis.y << " " << axis.z;
}

TEST_F(ToolsScene, DestructRemovesItsOwnObject) {
  host::SceneObject* panel = host.Create("Panel");
  // A Ref tests false once its target is gone, which a raw pointer could not show after the step.
  host::Ref<Destruct> d = panel->AddComponent<Destruct>();
  d->DestroyCurrentPanel();
  host.Step(1);
  EXPECT_FALSE(d);
}

}  // namespace
}  // namespace SV

namespace SV {
namespace {

TEST(DemoCatalogTest, ListsPresentScenesInMenuOrderAndSwitchesToTheNext) {
  const auto& demos = DemoCatalog();
  ASSERT_GE(demos.size(), 2u) << "the example scenes are in the assets folder";
  for (const DemoEntry& d : demos) {
    EXPECT_FALSE(d.description.empty()) << d.name;
    EXPECT_EQ(d.description.find('\n'), std::string::npos) << "one line: " << d.name;
  }
  EXPECT_EQ(FindDemo("no-such-demo"), -1);
  EXPECT_EQ(NextDemo(demos[0].name), demos[1].name);
  EXPECT_EQ(NextDemo(demos.back().name), demos[0].name) << "wraps around";
  EXPECT_EQ(NextDemo("Menu"), demos[0].name) << "from outside the list: the first demo";
}

TEST_F(ToolsScene, SceneSwitcherLoadsTheNextDemoOnReturn) {
  const auto& demos = DemoCatalog();
  ASSERT_GE(demos.size(), 2u);
  std::string error;
  ASSERT_NE(host.app().LoadSceneFile(demos[0].path, &error), nullptr) << error;
  host.Step(1);
  host.Create("Switcher")->AddComponent<DemoSceneSwitcher>();
  // Return is down for a single step and released before the next two, so one press moves on by
  // one scene, from entry 0 to entry 1.
  host::Input::SetKey(host::KeyCode::Return, true);
  host.Step(1);
  host::Input::SetKey(host::KeyCode::Return, false);
  host.Step(2);
  EXPECT_EQ(host.app().activeScene().name(), demos[1].name);
}

}  // namespace
}  // namespace SV
