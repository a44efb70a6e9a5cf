// The overlay puts the world's state on screen: a line of counts every frame,
// the profiler's lines once a window has closed (the fixed step timed as a
// block), and an event line when a body goes to sleep.
#include "engine/debug/SVDebugOverlay.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/debug/SVGUI.h"
#include "engine/debug/SVProfiler.h"
#include "engine/support/WorldFixture.h"
#include "host/ui/Gui.h"

namespace SV {
namespace {

using testing::WorldFixture;

std::vector<std::string> ScreenText() {
  std::vector<std::string> out;
  for (const host::UiDrawItem& i : host::Gui::drawList().items)
    if (i.kind == host::UiDrawItem::Kind::Text) out.push_back(i.text);
  return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

TEST(SVDebugOverlayTest, ShowsCountsProfilerLinesAndSleepEvents) {
  WorldFixture f;
  f.Floor(0.0f);
  f.Broadphase();
  SVRigidbody* ball = f.Body("Ball", {0, 0.49f, 0}, 1.0f);
  f.Sphere(ball, 0.5f);
  auto* overlay = f.host.Create("Overlay")->AddComponent<SVDebugOverlay>();
  overlay->profileWindow = 0.5f;

  f.Step();
  ASSERT_TRUE(SVGUI::Instance() && SVProfiler::Instance()) << "made on the overlay's object when missing";
  EXPECT_EQ(&SVGUI::Instance()->sceneObject(), &overlay->sceneObject());
  std::vector<std::string> text = ScreenText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0], "tick 1: 1 bodies awake, 0 asleep, 1 contacts");

  int frames = 1;
  while (ball->autoEnabled() && frames < 300) {
    f.Step();
    ++frames;
  }
  ASSERT_FALSE(ball->autoEnabled());
  text = ScreenText();
  EXPECT_TRUE(Contains(text, "0 bodies awake, 1 asleep")) << text[0];
  EXPECT_TRUE(Contains(text, "Ball went to sleep"));
  // One fixed step per frame: a window of 0.5 s holds about 25 of them. The
  // hand-driven clock stands still inside a step, so each takes no time.
  f.Step(30);
  text = ScreenText();
  ASSERT_GE(text.size(), 2u);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text[1], m, std::regex(R"(Fixed step: 0\.000ms 0\.00% \((\d+)\)Fixed step: \(\1\))")))
      << text[1];
  EXPECT_NEAR(std::stoi(m[1]), 25, 2);

  ball->AutoEnable();
  f.Step();
  EXPECT_TRUE(Contains(ScreenText(), "Ball woke up"));
  EXPECT_EQ(SVGUI::Instance()->eventLines().size(), 2u) << "both events stay for their time";
}

TEST(SVDebugOverlayTest, UsesTheScenesOwnTextAndProfiler) {
  WorldFixture f;
  auto* overlay = f.host.Create("Overlay")->AddComponent<SVDebugOverlay>();
  auto* gui = f.host.Create("GUI")->AddComponent<SVGUI>();
  auto* profiler = f.host.Create("Profiler")->AddComponent<SVProfiler>();
  overlay->showBodies = false;
  f.Step(3);
  EXPECT_EQ(SVGUI::Instance(), gui);
  EXPECT_EQ(SVProfiler::Instance(), profiler);
  EXPECT_EQ(overlay->sceneObject().GetComponent<SVGUI>(), nullptr);
  ASSERT_NE(profiler->Find(SVDebugOverlay::STEP_BLOCK), nullptr);
  EXPECT_EQ(profiler->Find(SVDebugOverlay::STEP_BLOCK)->iterations, 3);
  EXPECT_FALSE(profiler->Find(SVDebugOverlay::STEP_BLOCK)->begun());
}

}  // namespace
}  // namespace SV
