// The start-up chain of scenes and the loading bar.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "game/GameTypes.h"
#include "game/SceneFlow.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/StoredSettings.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"

namespace game::test {
namespace {

// Steps a headless host through scenes and reads back the active scene's name, an image's fill, a
// label's text or an object's transform. The chain test loads a scene by name and lets simulated
// time pass; the tests that need objects build a small scene in a host.Load callback, keep
// pointers and step. The host member exists before the constructor body registers the game types
// and opens the settings in memory, so both are done before a test loads a scene.
class SceneFlowTest : public ::testing::Test {
 protected:
  SceneFlowTest() {
    RegisterGameTypes();
    host::StoredSettings::OpenInMemory();
  }
  std::string Scene() { return host.app().activeScene().name(); }
  host::HeadlessHost host;
};

TEST_F(SceneFlowTest, TheChainRunsFromTheFirstSceneThroughSplashAndLoadingToTheMenu) {
  ASSERT_TRUE(host.app().LoadScene("Start"));
  // 38 steps of 0.1 s make 3.8 s, just short of the change at 4 s; the next five reach 4.3 s.
  host.StepFrames(38, 0.1);
  EXPECT_EQ(Scene(), "Start");
  host.StepFrames(5, 0.1);
  EXPECT_EQ(Scene(), "Splash") << "4 s after the first scene";
  host.StepFrames(45, 0.1);
  EXPECT_EQ(Scene(), "Splash");
  host.StepFrames(7, 0.1);
  EXPECT_EQ(Scene(), "Loading") << "loadingtime (5 s) later, the next scene in build order";
  host.StepFrames(200, 1.0 / 60.0);
  EXPECT_EQ(Scene(), "Menu") << "the bar leaves at 80 % for the scene after it";
}

TEST_F(SceneFlowTest, TheBarLabelRoundsHalvesToTheEvenPercent) {
  struct Case {
    float fill;
    const char* text;
  };
  // 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 goes down to 12 and 37.5
  // up to 38.
  for (Case c : {Case{0.125f, "12%"}, Case{0.375f, "38%"}, Case{0.0f, "0%"}, Case{0.5f, "50%"}, Case{0.126f, "13%"}}) {
    // stoi stops at the percent sign, so "12%" reads as 12.
    EXPECT_EQ(Loading::Percent(c.fill), std::stoi(c.text)) << c.fill;
    // On screen, through a bar that does not move (speed 0).
    host.Load("bar", [&](host::Scene& s) {
      auto* bar = host::SceneObject::CreateIn(s, "Bar")->AddComponent<host::Image>();
      bar->fillAmount = c.fill;
      auto* label = host::SceneObject::CreateIn(s, "Label")->AddComponent<host::Text>();
      auto* loading = host::SceneObject::CreateIn(s, "Loader")->AddComponent<Loading>();
      loading->loading = bar;
      loading->loadTxt = label;
    });
    host.Step(3);
    EXPECT_EQ(host::SceneObject::Find("Label")->GetComponent<host::Text>()->text, c.text);
  }
}

TEST_F(SceneFlowTest, AFillOutsideTheBarFromASceneStillGivesAPercent) {
  EXPECT_EQ(Loading::Percent(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(Loading::Percent(std::numeric_limits<float>::infinity()), 0);
  // A huge fill is capped at a value that still fits a 32-bit int.
  EXPECT_EQ(Loading::Percent(1e30f), 1000000000);
  EXPECT_EQ(Loading::Percent(-0.004f), 0);
}

TEST_F(SceneFlowTest, ABarWithSpeedZeroNeverLeaves) {
  host::Scene* loading = nullptr;
  host.Load("bar", [&](host::Scene& s) {
    loading = &s;
    auto* bar = host::SceneObject::CreateIn(s, "Bar")->AddComponent<host::Image>();
    bar->fillAmount = 0.2f;
    auto* l = host::SceneObject::CreateIn(s, "Loader")->AddComponent<Loading>();
    l->loading = bar;
    l->speed = 0.0f;
  });
  host.StepFrames(600, 0.1);
  EXPECT_EQ(&host.app().activeScene(), loading);
  EXPECT_FLOAT_EQ(host::SceneObject::Find("Bar")->GetComponent<host::Image>()->fillAmount, 0.2f);
}

TEST_F(SceneFlowTest, TheSkyFollowsThePlayerAndTurnsAndDoesNothingWithoutOne) {
  SCS* sky = nullptr;
  host::SceneObject* player = nullptr;
  host.Load("sky", [&](host::Scene& s) {
    player = host::SceneObject::CreateIn(s, "Player");
    player->transform().SetPosition({3, 1, -2});
    sky = host::SceneObject::CreateIn(s, "Sky")->AddComponent<SCS>();
    sky->CloudsSpeed = 10.0f;
  });
  // Player is still null here, so the sky neither moves nor turns, although the scene has an
  // object of that name.
  host.StepFrames(10, 0.1);
  EXPECT_EQ(sky->transform().position(), host::Vec3{});
  EXPECT_EQ(sky->transform().eulerAngles(), host::Vec3{});
  sky->Player = player;
  host.StepFrames(10, 0.1);
  EXPECT_EQ(sky->transform().position(), (host::Vec3{3, 1, -2}));
  // 10 degrees a second over ten steps of 0.1 s.
  EXPECT_NEAR(sky->transform().eulerAngles().y, 10.0f, 1e-3f);
}

}  // namespace
}  // namespace game::test
