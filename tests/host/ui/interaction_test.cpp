// Pointer handling on the headless host: clicks reach the topmost widget's
// button, go through graphics that do not catch the pointer, need the press
// and the release on the same button, and run the scene-set calls; sliders
// follow drags.
#include "UiFixture.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"

namespace host::test {

// Records the calls that click actions make, in the order they arrive. The list is never cleared
// during a test, so each expectation compares the whole history, and an unchanged list proves that
// the last input ran nothing.
class MenuReceiver : public Component {
  HOST_COMPONENT(MenuReceiver)
 public:
  std::vector<std::string> calls;
  void BtnArgs(const std::string& name) { calls.push_back("BtnArgs:" + name); }
  void Refresh() { calls.push_back("Refresh"); }
};
HOST_DEFINE_COMPONENT(MenuReceiver, "test.MenuReceiver") {
  // A UiCall names its method by string, so a method has to be registered here under that name
  // before a click can reach it. BrokenCallsWarnAndTheRestStillRun relies on NoSuchMethod being
  // absent.
  t.Method("BtnArgs", &MenuReceiver::BtnArgs);
  t.Method("Refresh", &MenuReceiver::Refresh);
}

namespace {

class InteractionTest : public UiTest {
 protected:
  // The base class is constructed first, so the host is ready to create the receiver before a test
  // body runs.
  InteractionTest() {
    menu = host.Create("Menu");
    receiver = menu->AddComponent<MenuReceiver>();
  }
  // Builds a button whose click action passes the button's own name, so the recorded text tells
  // which button ran. Names must differ within a test where that matters. The Image is the graphic
  // the tint test reads back.
  Button* MakeButton(const std::string& name, const Rect& r, SceneObject* parent = nullptr) {
    SceneObject* o = Widget(name, r, parent);
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    // The empty last field names no component type, so the method is looked up by name alone on
    // the target.
    b->onClick.push_back(UiCall{Ref<SceneObject>(menu), "BtnArgs", name, ""});
    return b;
  }

  SceneObject* menu = nullptr;
  MenuReceiver* receiver = nullptr;
};

using Calls = std::vector<std::string>;

// The pointer is tried in three ways: press and release on one button, press on one and release on
// another, and clicks at empty space and at a corner.
TEST_F(InteractionTest, ClickNeedsPressAndReleaseOverTheSameButton) {
  MakeButton("Play", {100, 100, 200, 80});
  MakeButton("Exit", {400, 100, 200, 80});

  MouseFrame({150, 120}, true);
  EXPECT_TRUE(receiver->calls.empty()) << "nothing happens on the press";
  MouseFrame({150, 120}, false);
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});

  MouseFrame({150, 120}, true);   // down on Play
  MouseFrame({450, 120}, false);  // up on Exit
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});

  Click({50, 50});  // empty space
  // Exit covers x from 400 to 600 and y from 100 to 180, so (599, 179) is the last whole point
  // inside it.
  Click({599, 179});  // Exit's far corner counts
  EXPECT_EQ(receiver->calls, (Calls{"BtnArgs:Play", "BtnArgs:Exit"}));
}

// Both edges are queued before a single step. By then the button is up again, so looking only at
// the final state would lose the click. MouseFrame is avoided because it handles one button state
// at a time.
TEST_F(InteractionTest, PressAndReleaseWithinOneFrameClicks) {
  MakeButton("Play", {100, 100, 200, 80});
  Input::SetMousePosition({150, 120});
  Input::SetMouseButton(0, true);
  Input::SetMouseButton(0, false);
  host.Step();
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});
}

TEST_F(InteractionTest, TopmostGraphicCatchesThePointer) {
  MakeButton("Play", {100, 100, 200, 80});
  SceneObject* cover = Widget("Cover", {0, 0, 1280, 720});  // later sibling: drawn on top
  auto* coverImage = cover->AddComponent<Image>();
  Click({150, 120});
  EXPECT_TRUE(receiver->calls.empty()) << "a picture over the button swallows the press";

  // The cover stays in place above the button; only its claim on the pointer is dropped, so the
  // same click now falls through.
  coverImage->raycastTarget = false;
  Click({150, 120});
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});

  // A label over the button does not block it, and a press on a child
  // image goes to the button it belongs to.
  Button* exit = MakeButton("Exit", {400, 100, 200, 80});
  SceneObject* label = Widget("Label", {10, 10, 100, 40}, &exit->sceneObject());
  label->AddComponent<Text>()->text = "Exit";
  SceneObject* icon = Widget("Icon", {150, 10, 40, 40}, &exit->sceneObject());
  icon->AddComponent<Image>();
  // The label covers x 410 to 510 and the icon x 550 to 590, both y 110 to 150. The first click
  // therefore lands on the text and the second on the icon, which has no button of its own, so its
  // parent's is used.
  Click({420, 120});
  Click({560, 120});
  EXPECT_EQ(receiver->calls, (Calls{"BtnArgs:Play", "BtnArgs:Exit", "BtnArgs:Exit"}));
}

// Switches off one thing at a time: the interactable flag, the component, its object, then the
// canvas. The final click proves the button works again once all four are back.
TEST_F(InteractionTest, UnusableButtonsDoNotClick) {
  Button* play = MakeButton("Play", {100, 100, 200, 80});
  play->interactable = false;
  Click({150, 120});
  play->interactable = true;
  play->SetEnabled(false);
  Click({150, 120});
  play->SetEnabled(true);
  play->sceneObject().SetActive(false);
  Click({150, 120});
  // The canvas goes off before the object comes back on, so the next click tests the canvas alone.
  canvas->SetEnabled(false);
  play->sceneObject().SetActive(true);
  Click({150, 120});
  EXPECT_TRUE(receiver->calls.empty());
  canvas->SetEnabled(true);
  Click({150, 120});
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});
}

TEST_F(InteractionTest, TouchesClickLikeTheMouse) {
  MakeButton("Play", {100, 100, 200, 80});
  Input::TouchDown(3, {150, 120});
  host.Step();
  // The finger moves by (10, 5) between down and up but stays on the button, so a click does not
  // need the same point twice.
  Input::TouchUp(3, {160, 125});
  host.Step();
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});
  Input::TouchDown(4, {150, 120});
  host.Step();
  // Lifted exactly where it went down, so only the cancel flag can be what stops the click.
  Input::TouchUp(4, {150, 120}, /*canceled=*/true);
  host.Step();
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"}) << "a cancelled touch does not click";
}

TEST_F(InteractionTest, CallsRunInOrderWithListenersAfterThem) {
  Button* b = MakeButton("Play", {100, 100, 200, 80});
  // Refresh takes no parameter, so the argument given here is dropped and the call still runs.
  b->onClick.push_back(UiCall{Ref<SceneObject>(menu), "Refresh", "ignored", ""});
  // Names the component type, unlike the call from MakeButton, and must reach the same receiver.
  b->onClick.push_back(UiCall{Ref<SceneObject>(menu), "BtnArgs", "Other", "test.MenuReceiver"});
  b->AddListener([&] { receiver->calls.push_back("listener"); });
  Click({150, 120});
  EXPECT_EQ(receiver->calls, (Calls{"BtnArgs:Play", "Refresh", "BtnArgs:Other", "listener"}));
  // One click counts once, however many calls and listeners it runs.
  EXPECT_EQ(b->clickCount, 1);
}

TEST_F(InteractionTest, BrokenCallsWarnAndTheRestStillRun) {
  std::vector<std::string> warnings;
  // The lambda writes to warnings by reference, so that vector is declared first and outlives the
  // subscription.
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Warning) warnings.push_back(m);
  });
  Button* b = MakeButton("Play", {100, 100, 200, 80});
  // Each insert goes to the front, so the calls run in reverse of the order written: empty target,
  // wrong component type, unknown method, then the good call. The warning indexes below follow
  // that order.
  b->onClick.insert(b->onClick.begin(), UiCall{Ref<SceneObject>(menu), "NoSuchMethod", "", ""});
  b->onClick.insert(b->onClick.begin(), UiCall{Ref<SceneObject>(menu), "BtnArgs", "x", "test.Elsewhere"});
  b->onClick.insert(b->onClick.begin(), UiCall{Ref<SceneObject>(), "BtnArgs", "x", ""});
  Click({150, 120});
  EXPECT_EQ(receiver->calls, Calls{"BtnArgs:Play"});
  // Stops the test on a wrong count, since the lines below index into the list.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("missing"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[2].find("NoSuchMethod"), std::string::npos) << warnings[2];
}

TEST_F(InteractionTest, ButtonTintsItsPictureByState) {
  Button* b = MakeButton("Play", {100, 100, 200, 80});
  // Lays a fresh draw list and reads the colour of the picture's first vertex. With nothing drawn
  // it returns the clear colour instead of indexing an empty list.
  auto tintOf = [&] {
    UiDrawList list;
    UiSystem::Instance().BuildDrawList(list);
    auto items = list.From(b->sceneObject().GetComponent<Image>());
    return items.empty() ? Color::clear() : items[0]->vertices[0].color;
  };
  EXPECT_EQ(tintOf(), b->normalColor);
  MouseFrame({150, 120}, false);
  EXPECT_EQ(tintOf(), b->highlightedColor);
  MouseFrame({150, 120}, true);
  EXPECT_EQ(tintOf(), b->pressedColor);
  MouseFrame({150, 120}, false);
  // The pointer is still over the button after the release, so the disabled colour has to win over
  // the highlighted one.
  b->interactable = false;
  EXPECT_EQ(tintOf(), b->disabledColor);
}

TEST_F(InteractionTest, SliderFollowsTheDragAndReportsChanges) {
  SceneObject* o = Widget("Volume", {100, 100, 400, 40});
  auto* slider = o->AddComponent<Slider>();
  slider->onValueChanged.push_back(UiCall{Ref<SceneObject>(menu), "BtnArgs", "", ""});
  std::vector<float> seen;
  slider->AddListener([&](float v) { seen.push_back(v); });

  // The slider spans x 100 to 500, so x = 200 gives (200 - 100) / 400 = 0.25.
  MouseFrame({200, 120}, true);  // a quarter along
  EXPECT_FLOAT_EQ(slider->value, 0.25f);
  MouseFrame({700, 110}, true);  // dragged past the end, off the slider
  EXPECT_FLOAT_EQ(slider->value, 1.0f);
  MouseFrame({700, 110}, true);  // no change: no report
  MouseFrame({300, 500}, false);  // released elsewhere: the drag went on to here
  EXPECT_FLOAT_EQ(slider->value, 0.5f);
  EXPECT_EQ(seen, (std::vector<float>{0.25f, 1.0f, 0.5f}));
  // The action was set up with an empty argument, so the new value is passed as text in its place.
  EXPECT_EQ(receiver->calls, (Calls{"BtnArgs:0.25", "BtnArgs:1", "BtnArgs:0.5"}));

  slider->wholeNumbers = true;
  slider->minValue = 0;
  slider->maxValue = 10;
  slider->direction = SliderDirection::RightToLeft;
  // From the right, 0.775 of a range of 10 is 7.75, which whole numbers round to 8.
  MouseFrame({190, 120}, true);  // 22.5 % from the left = 77.5 % from the right
  EXPECT_FLOAT_EQ(slider->value, 8.0f);
  MouseFrame({190, 120}, false);
  slider->SetValue(-3);
  EXPECT_FLOAT_EQ(slider->value, 0.0f) << "values are clamped to the range";
}

TEST_F(InteractionTest, HigherSortingOrderCanvasIsOnTop) {
  MakeButton("Below", {100, 100, 200, 80});
  SceneObject* top = host.Create("Overlay");
  auto* overlay = top->AddComponent<Canvas>();
  overlay->sortingOrder = 5;
  MakeButton("Above", {100, 100, 200, 80}, top);
  Click({150, 120});
  // Both buttons fill the same rectangle. Reversing only the order value shows that it decides who
  // is hit, not which canvas was created later.
  overlay->sortingOrder = -5;
  Click({150, 120});
  EXPECT_EQ(receiver->calls, (Calls{"BtnArgs:Above", "BtnArgs:Below"}));
}

}  // namespace
}  // namespace host::test
