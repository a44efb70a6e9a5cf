// The interface on the windowed host: a button pressed with real SDL mouse
// events runs its scene-set action, an image's fill amount changes what is
// drawn, and the immediate GUI pass draws boxes in the current colour.
#include <SDL2/SDL.h>

#include "WindowFixture.h"
#include "host/render/Camera.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/Gui.h"
#include "host/ui/Image.h"
#include "host/ui/UiRect.h"
#include "host/window/Renderer.h"

namespace host::test {

// Receives button presses by name, as the game's screens do.
class PressReceiver : public Component {
  HOST_COMPONENT(PressReceiver)
 public:
  std::vector<std::string> pressed;
  void BtnArgs(const std::string& name) { pressed.push_back(name); }
};

HOST_DEFINE_COMPONENT(PressReceiver, "test.PressReceiver") { t.Method("BtnArgs", &PressReceiver::BtnArgs); }

namespace {

class GuiTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SceneObject* cam = SceneObject::Create("Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->backgroundColor = {0.05f, 0.05f, 0.05f, 1};
    canvasObject = SceneObject::Create("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = {float(kWidth), float(kHeight)};
    window->renderer().settings.grid = false;
    window->renderer().settings.sky = false;
  }

  // A widget object under the canvas at a pixel rectangle (y up from the bottom left).
  SceneObject* Widget(const char* name, const Rect& r) {
    SceneObject* o = SceneObject::Create(name, &canvasObject->transform());
    auto* u = o->AddComponent<UiRect>();
    u->Place({0, 0}, {r.x, r.y}, {r.width, r.height});
    u->pivot = {0, 0};
    return o;
  }

  void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(window->window());
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

TEST_F(GuiTest, ButtonPressedWithSdlMouseEventsRunsItsAction) {
  SceneObject* receiverObject = SceneObject::Create("Menu");
  auto* receiver = receiverObject->AddComponent<PressReceiver>();
  SceneObject* b = Widget("Play", {100, 80, 120, 60});
  b->AddComponent<Image>()->color = {0.2f, 0.4f, 0.9f, 1};
  auto* button = b->AddComponent<Button>();
  button->onClick.push_back(UiCall{Ref<SceneObject>(receiverObject), "BtnArgs", "Play", ""});
  Frames(1);

  // Window points, y down: the button spans x 100..220 and, from the top, 100..160.
  PushMouse(SDL_MOUSEBUTTONDOWN, 30, 30);  // outside: nothing
  PushMouse(SDL_MOUSEBUTTONUP, 30, 30);
  Frames(1);
  EXPECT_TRUE(receiver->pressed.empty());

  PushMouse(SDL_MOUSEBUTTONDOWN, 160, 130);
  Frames(1);
  EXPECT_TRUE(receiver->pressed.empty()) << "a click completes on release";
  PushMouse(SDL_MOUSEBUTTONUP, 160, 130);
  Frames(1);
  ASSERT_EQ(receiver->pressed.size(), 1u);
  EXPECT_EQ(receiver->pressed[0], "Play");

  // Pressed on the button, released elsewhere: no click.
  PushMouse(SDL_MOUSEBUTTONDOWN, 160, 130);
  PushMouse(SDL_MOUSEBUTTONUP, 10, 10);
  Frames(1);
  EXPECT_EQ(receiver->pressed.size(), 1u);

  // The button is drawn where it catches presses.
  EXPECT_GT(At(160, 130).b, 150) << At(160, 130);
  EXPECT_TRUE(At(60, 130).Dark()) << At(60, 130);
}

TEST_F(GuiTest, ImageFillAmountChangesWhatIsDrawn) {
  SceneObject* o = Widget("Bar", {40, 100, 240, 40});
  auto* image = o->AddComponent<Image>();
  image->color = Color::white();
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Horizontal;
  image->fillAmount = 0.5f;
  Frames(1);
  int row = kHeight - 120;  // middle of the bar, from the top
  auto lit = [&](int x) { return At(x, row).r > 200 && At(x, row).g > 200 && At(x, row).b > 200; };
  EXPECT_TRUE(lit(40 + 60));
  EXPECT_FALSE(lit(40 + 180));

  image->fillAmount = 1.0f;
  Frames(1);
  EXPECT_TRUE(lit(40 + 180));

  image->fillOrigin = 1;  // from the right
  image->fillAmount = 0.25f;
  Frames(1);
  EXPECT_FALSE(lit(40 + 60));
  EXPECT_TRUE(lit(40 + 220));

  image->fillAmount = 0.0f;
  Frames(1);
  EXPECT_FALSE(lit(40 + 220));
}

TEST_F(GuiTest, ImmediatePassDrawsInTheCurrentColour) {
  struct Painter : Component {
    void OnGui() override {
      Gui::color = Color::red();
      Gui::DrawTexture({10, 10, 50, 50}, nullptr);  // nothing for a missing texture
      auto tex = std::make_shared<Texture>(2, 2);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) tex->SetPixel(x, y, Color::white());
      tex->Apply();
      Gui::DrawTexture({100, 20, 60, 40}, tex);  // tinted red
      Gui::color = Color::green();
      Gui::DrawTexture({200, 20, 60, 40}, tex);
    }
  };
  SceneObject::Create("Painter")->AddComponent<Painter>();
  Frames(1);
  EXPECT_TRUE(At(130, 40).Reddish()) << At(130, 40);
  EXPECT_TRUE(At(230, 40).Greenish()) << At(230, 40);
  EXPECT_TRUE(At(30, 30).Dark()) << At(30, 30);
}

}  // namespace
}  // namespace host::test
