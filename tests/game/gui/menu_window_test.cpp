// The menu in a real (hidden) window: the title's play button and the car on
// its turntable are drawn where the layout and the camera put them, and a
// click on the button brings up the garage.
#include <gtest/gtest.h>

#include <utility>

#include "game/GameTypes.h"
#include "game/MainMenuScript.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/services/StoredSettings.h"
#include "host/ui/Button.h"
#include "host/window/WindowFixture.h"

namespace game::test {
namespace {

class MenuWindowTest : public host::test::WindowTest {
 protected:
  void SetUp() override {
    host::test::WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterGameTypes();
    host::StoredSettings::OpenInMemory();
    MainMenuScript::CarNum = 0;
    ASSERT_TRUE(app->LoadScene("Menu"));
    Frames(3);
  }
  // A point of a button's plate left of its caption (pixels from the top left), from its layout.
  std::pair<int, int> PlatePoint(const char* name) {
    host::Rect r = host::SceneObject::Find(name)->GetComponent<host::Button>()->screenRect();
    return {int(r.x + r.width * 0.12f), height - 1 - int(r.y + r.height * 0.5f)};
  }
  host::test::Pixel ButtonCentre(const char* name) {
    auto [x, y] = PlatePoint(name);
    return At(x, y);
  }
  static bool Orange(const host::test::Pixel& p) { return p.r > 170 && p.g > 60 && p.g < 170 && p.b < 90; }
};

TEST_F(MenuWindowTest, TheTitleShowsItsPlayButtonAndTheCarOnTheTurntable) {
  EXPECT_TRUE(Orange(ButtonCentre("Canvas/MainMenuPanel/Play"))) << ButtonCentre("Canvas/MainMenuPanel/Play");
  // The car body, seen through the main camera, stands out from the dark garage.
  host::Camera* camera = host::Camera::main();
  ASSERT_NE(camera, nullptr);
  host::Vec3 p = camera->WorldToScreenPoint({0.0f, 0.7f, 0.0f});
  host::test::Pixel car = At(int(p.x), height - 1 - int(p.y));
  EXPECT_GT(car.r + car.g + car.b, 150) << car;

  auto* play = host::SceneObject::Find("Canvas/MainMenuPanel/Play")->GetComponent<host::Button>();
  auto [x, y] = PlatePoint("Canvas/MainMenuPanel/Play");
  host::Vec2 c = play->screenRect().center();
  host::Input::SetMousePosition(c);
  host::Input::SetMouseButton(0, true);
  Frames();
  host::Input::SetMouseButton(0, false);
  Frames(2);
  EXPECT_EQ(play->clickCount, 1);
  EXPECT_FALSE(Orange(At(x, y))) << "the title is gone: " << At(x, y);
  EXPECT_TRUE(Orange(ButtonCentre("Canvas/CarSelectionPanel/Next"))) << ButtonCentre("Canvas/CarSelectionPanel/Next");
}

}  // namespace
}  // namespace game::test
