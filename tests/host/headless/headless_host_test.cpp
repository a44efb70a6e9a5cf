// The test fixture itself: stepping by the fixed step, building scenes in
// code, and loading scenes from JSON text.
#include <gtest/gtest.h>

#include "host/headless/HeadlessHost.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace host {
namespace {

class Probe : public Component {
  HOST_COMPONENT(Probe)
 public:
  float speed = 1.0f;
  // Records the speed as OnCreate saw it, which tells whether a loader set the fields before or
  // after that call.
  float speedAtCreate = 0.0f;
  int steps = 0;
  void OnCreate() override { speedAtCreate = speed; }
  void OnFixedStep() override { ++steps; }
};

// JSON scenes refer to the component by this text and to its field as "speed". The other members
// aren't bound, so JSON can't set them.
HOST_DEFINE_COMPONENT(Probe, "test.Probe") { t.Field("speed", &Probe::speed); }

class HeadlessHostTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, since LoadJson can build only types that are
  // registered.
  static void SetUpTestSuite() { TypeRegistry::Instance().Add<Probe>(); }
  HeadlessHost host;
};

TEST_F(HeadlessHostTest, EachStepIsOneFrameWithOneFixedStep) {
  auto* p = host.Spawn<Probe>("P");
  host.Step(25);
  EXPECT_EQ(p->steps, 25);
  EXPECT_EQ(Time::frameCount(), 25);
  // 25 steps of the default 0.02 s.
  EXPECT_NEAR(Time::time(), 0.5f, 1e-5f);
}

TEST_F(HeadlessHostTest, LoadBuildsInCodeAndReplacesTheScene) {
  host.Create("Old");
  // The speed is set after AddComponent returns, yet OnCreate must see 4. So OnCreate has to wait
  // until the builder function has finished.
  Scene& s = host.Load("Built", [](Scene& scene) {
    SceneObject* root = SceneObject::CreateIn(scene, "Root");
    root->AddComponent<Probe>()->speed = 4.0f;
  });
  EXPECT_EQ(&host.scene(), &s);
  EXPECT_EQ(s.name(), "Built");
  EXPECT_EQ(SceneObject::Find("Old"), nullptr);
  EXPECT_FLOAT_EQ(SceneObject::FindObjectOfType<Probe>()->speedAtCreate, 4.0f);
}

TEST_F(HeadlessHostTest, LoadJsonSetsFieldsBeforeOnCreate) {
  std::string error;
  Scene* s = host.LoadJson(R"({"objects": [
      {"name": "Root", "children": [
        {"name": "Leaf", "components": [{"type": "test.Probe", "fields": {"speed": 3}}]}]}]})",
                           &error);
  ASSERT_NE(s, nullptr) << error;
  // The path joins object names from the root down, which also proves that Leaf became a child of
  // Root.
  SceneObject* leaf = s->FindByPath("Root/Leaf");
  ASSERT_NE(leaf, nullptr);
  Probe* p = leaf->GetComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->speedAtCreate, 3.0f);
  // Shows that a loaded component is live in the frame loop and not just built.
  host.Step(2);
  EXPECT_EQ(p->steps, 2);
}

TEST_F(HeadlessHostTest, RefusedJsonLeavesTheLoadedScene) {
  host.Load("Current", [](Scene& scene) { SceneObject::CreateIn(scene, "Here"); });
  Log::SetEchoToStderr(false);
  std::string error;
  Scene* s = host.LoadJson(R"({"objects": [{"name": "X", "components": [{"type": "test.Nope"}]}]})", &error);
  Log::SetEchoToStderr(true);
  EXPECT_EQ(s, nullptr);
  EXPECT_NE(error.find("test.Nope"), std::string::npos) << error;
  // The text is refused before the old scene is given up, so both its name and its objects remain.
  EXPECT_EQ(host.scene().name(), "Current");
  EXPECT_NE(SceneObject::Find("Here"), nullptr);
}

}  // namespace
}  // namespace host
