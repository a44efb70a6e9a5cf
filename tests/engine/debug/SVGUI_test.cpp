// On-screen text: lines show from the call until the end of the first frame
// at which their duration has passed, update lines above event lines, each in
// its colour, 15 pixels apart from (20, 200); what the GUI pass records is
// what a window would draw.
#include "engine/debug/SVGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Gui.h"

namespace SV {
namespace {

using host::Color;

struct TextFixture {
  host::HeadlessHost host;
  SVGUI* gui = nullptr;
  TextFixture() {
    RegisterEngineTypes();
    gui = host.Spawn<SVGUI>("GUI");
  }
  // Text items the last GUI pass recorded, in drawing order.
  std::vector<const host::UiDrawItem*> Drawn() const {
    std::vector<const host::UiDrawItem*> out;
    for (const host::UiDrawItem& i : host::Gui::drawList().items)
      if (i.kind == host::UiDrawItem::Kind::Text) out.push_back(&i);
    return out;
  }
  bool Shows(const std::string& text) const {
    for (const host::UiDrawItem* i : Drawn())
      if (i->text == text) return true;
    return false;
  }
};

TEST(SVGUITest, LinesStayUntilTheEndOfTheFirstFrameTheirTimeHasPassed) {
  struct Case {
    float duration;
    bool event;
    int framesShown;  // frames of 0.1 s
  } cases[] = {
      {0.0f, false, 1},   // drawn in one frame only, gone at the routine's next resume
      {0.05f, true, 1},
      {0.25f, false, 3},  // 0.1, 0.2 still short; at the end of the 0.3 frame it goes
      {0.25f, true, 3},
      {1.05f, true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duration " << c.duration << (c.event ? " event" : " update"));
    TextFixture f;
    if (c.event)
      f.gui->AddTextE("line", Color::white(), c.duration);
    else
      f.gui->AddTextU("line", Color::white(), c.duration);
    EXPECT_EQ(f.gui->updateLines().size() + f.gui->eventLines().size(), 1u) << "listed at once";
    int shown = 0;
    for (int frame = 0; frame < 20; ++frame) {
      f.host.StepFrames(1, 0.1);
      if (!f.Shows("line")) break;
      ++shown;
    }
    EXPECT_EQ(shown, c.framesShown);
    EXPECT_TRUE(f.gui->updateLines().empty() && f.gui->eventLines().empty());
  }
}

TEST(SVGUITest, UpdateLinesThenEventLinesOneUnderTheOtherInTheirColours) {
  TextFixture f;
  const Color orange{1.0f, 0.5f, 0.0f, 1.0f};
  f.gui->AddTextE("event", Color::blue(), 5);
  f.gui->AddTextU("first", Color::red(), 0);
  f.gui->AddTextU("second", orange, 0);
  f.host.StepFrames(1, 0.02);

  std::vector<const host::UiDrawItem*> drawn = f.Drawn();
  ASSERT_EQ(drawn.size(), 3u);
  const struct {
    const char* text;
    Color color;
    float y;
  } expected[] = {{"first", Color::red(), 200}, {"second", orange, 215}, {"event", Color::blue(), 230}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(drawn[i]->text, expected[i].text);
    EXPECT_EQ(drawn[i]->color, expected[i].color);
    EXPECT_EQ(drawn[i]->rect, host::Rect(20, expected[i].y, 1000, 100));
  }
  EXPECT_EQ(host::Gui::color, Color::white()) << "what is drawn after the lines keeps its own tint";

  // Next frame the update lines are gone and the event line moves up.
  f.host.StepFrames(1, 0.02);
  drawn = f.Drawn();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->text, "event");
  EXPECT_EQ(drawn[0]->rect.y, 200);
}

TEST(SVGUITest, ExpiringLineRemovesTheFirstEqualLine) {
  TextFixture f;
  f.gui->AddTextE("x", Color::white(), 1.0f);
  f.gui->AddTextE("y", Color::white(), 1.0f);
  f.gui->AddTextE("x", Color::white(), 0.0f);  // expires first, takes the older "x" with it
  f.gui->AddTextE("x", Color::red(), 0.0f);    // another colour: a different line
  f.host.StepFrames(1, 0.1);
  std::vector<BlockOfText> expected{{"y", Color::white()}, {"x", Color::white()}};
  EXPECT_EQ(f.gui->eventLines(), expected);
}

TEST(SVGUITest, StoppedRoutinesLeaveTheirLinesOnScreen) {
  TextFixture f;
  f.gui->AddTextU("stuck", Color::white(), 0);
  f.gui->StopAllRoutines();
  f.host.StepFrames(3, 0.1);
  EXPECT_TRUE(f.Shows("stuck"));
}

}  // namespace
}  // namespace SV
