// The main menu's promotion button in a real (hidden) window: hidden until
// its animation plays, then drawn, and its picture changes as the frames run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "game/GameTypes.h"
#include "game/MainMenuScript.h"
#include "game/packages/gif/GifImage.h"
#include "host/scene/SceneObject.h"
#include "host/services/StoredSettings.h"
#include "host/ui/Button.h"
#include "host/window/WindowFixture.h"

namespace game::test {
namespace {

class PromotionWindowTest : public host::test::WindowTest {
 protected:
  void SetUp() override {
    host::test::WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterGameTypes();
    host::StoredSettings::OpenInMemory();
    gif::GifSlots::Reset();
    MainMenuScript::CarNum = 0;
    ASSERT_TRUE(app->LoadScene("Menu"));
    Frames(3);
  }
  void TearDown() override {
    gif::GifSlots::Reset();
    host::test::WindowTest::TearDown();
  }
  // The pixels inside the button's rectangle of the last frame.
  std::vector<host::test::Pixel> Inside(host::Button& button) {
    const host::Rect r = button.screenRect();
    std::vector<host::test::Pixel> out;
    for (int y = int(r.y) + 4; y < int(r.y + r.height) - 4; y += 2) {
      for (int x = int(r.x) + 4; x < int(r.x + r.width) - 4; x += 2) out.push_back(AtScreen(float(x), float(y)));
    }
    return out;
  }
};

int Differing(const std::vector<host::test::Pixel>& a, const std::vector<host::test::Pixel>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    n += std::abs(int(a[i].r) - int(b[i].r)) + std::abs(int(a[i].g) - int(b[i].g)) + std::abs(int(a[i].b) - int(b[i].b)) > 40;
  }
  return n;
}

TEST_F(PromotionWindowTest, TheMenuSlotShowsOnceItPlaysAndAnimates) {
  host::SceneObject* slot = host::SceneObject::Find("Promotion/Slots/PromoMenu");
  ASSERT_NE(slot, nullptr);
  auto* image = slot->GetComponent<gif::GifImage>();
  auto* button = slot->GetComponent<host::Button>();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(gif::GifSlots::menu());  // the title panel is on screen
  const auto before = Inside(*button);
  EXPECT_FALSE(button->IsInteractable());  // nothing plays yet: no blank button

  std::ifstream in(std::string(SOLVANE_ASSETS_DIR) + "/promo/trucktrials.gif", std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  gif::GifAnimation animation;
  std::string error;
  ASSERT_TRUE(gif::DecodeGif(bytes, animation, error)) << error;
  image->Play(std::move(animation));
  Frames(2);
  EXPECT_TRUE(gif::GifSlots::menuDownloaded());
  EXPECT_TRUE(button->IsInteractable());
  const auto first = Inside(*button);
  EXPECT_GT(Differing(before, first), int(first.size() / 3));  // the badge is drawn over the garage

  Frames(15);  // a quarter second later: three frames on
  const auto later = Inside(*button);
  EXPECT_NE(image->frameIndex(), 0);
  EXPECT_GT(Differing(first, later), 10);  // the light has moved
}

}  // namespace
}  // namespace game::test
