// The menu's drawn pictures: every shape draws, unknown ones are refused,
// and sizes from a scene are kept to sensible pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/GameSprite.h"
#include "game/GameTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Image.h"
#include "host/ui/UiRect.h"

namespace game::test {
namespace {

// The tests draw menu pictures in two ways: straight through DrawShape, and through a GameSprite
// component that takes its size from the object's UiRect and puts the result on the Image beside
// it. DrawShape gives back the same picture for the same arguments, and null for a name it does
// not know.
TEST(MenuPicturesTest, EveryShapeDrawsAtItsSizeAndUnknownOnesAreRefused) {
  for (const char* shape : {"Rounded", "Pill", "Circle", "Swatch", "Coin", "Lock", "ArrowLeft", "ArrowRight", "Check",
                            "Logo", "Ring", "Backdrop", "ShadeLeft", "ShadeBottom", "Track"}) {
    SCOPED_TRACE(shape);
    auto t = DrawShape(shape, 96, 48, 12, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width(), 96);
    EXPECT_EQ(t->height(), 48);
    int opaque = 0;
    for (const auto& p : t->pixels32()) opaque += p.a > 128;
    EXPECT_GT(opaque, 20) << "something is drawn";
    EXPECT_EQ(DrawShape(shape, 96, 48, 12, 3), t) << "drawn once, then shared";
  }
  EXPECT_EQ(DrawShape("Teapot", 32, 32, 4, 1), nullptr);
  // Each track has its own map.
  EXPECT_NE(DrawShape("Track", 64, 40, 0, 1)->pixels32(), DrawShape("Track", 64, 40, 0, 2)->pixels32());
}

TEST(MenuPicturesTest, SizesFromASceneAreKeptToSensiblePictures) {
  RegisterGameTypes();
  host::HeadlessHost host;
  struct Case {
    float w, h, radius;
    int width, height;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A picture has twice the rectangle's size, held between 4 and 1024 on each side: 40 by 20
  // becomes 80 by 40, 1e30 becomes 1024 and -5 becomes 4. A radius that is negative or not a
  // number must still give a picture.
  for (Case c : {Case{1e30f, -5.0f, 8.0f, 1024, 4}, Case{40.0f, 20.0f, nan, 80, 40}, Case{0.0f, 0.0f, -3.0f, 4, 4}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    host::SceneObject* o = host.Create("Picture");
    auto* rect = o->AddComponent<host::UiRect>();
    rect->sizeDelta = {c.w, c.h};
    auto* image = o->AddComponent<host::Image>();
    auto* sprite = new GameSprite;
    // Shape and radius are set before the component is added, because the picture is expected
    // right after that, without a frame in between.
    sprite->shape = "Rounded";
    sprite->radius = c.radius;
    o->AddComponent(std::unique_ptr<host::Component>(sprite));
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->texture->width(), c.width);
    EXPECT_EQ(image->sprite->texture->height(), c.height);
  }
}

}  // namespace
}  // namespace game::test
