/*
 * Covers a texture's pixel store and the sprite rectangles cut from it. Pixels are kept as 8-bit
 * colours row by row from the bottom, reads outside the area follow the wrap mode, and writes
 * outside it do nothing. Pixel writes stay unannounced until Apply raises the version, while a
 * change of size raises it at once.
 */
#include "host/media/Texture.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/services/Log.h"

namespace host {
namespace {

TEST(TextureTest, PixelsStartClearAndCountFromTheBottomLeft) {
  Texture t(3, 2);
  EXPECT_EQ(t.width(), 3);
  EXPECT_EQ(t.height(), 2);
  ASSERT_EQ(t.pixels32().size(), 6u);
  for (const Color32& p : t.pixels32()) EXPECT_EQ(p, Color32(0, 0, 0, 0));
  t.SetPixel32(2, 1, {1, 2, 3, 4});
  t.SetPixel(0, 1, Color::red());
  // The index is y * width + x, here 1 * 3 + 2 = 5, the last of the six pixels.
  EXPECT_EQ(t.pixels32()[1 * 3 + 2], Color32(1, 2, 3, 4));  // row 1, column 2
  EXPECT_EQ(t.GetPixel32(0, 1), Color32(255, 0, 0, 255));
  EXPECT_EQ(t.GetPixel(0, 1), Color::red());
}

TEST(TextureTest, OutsideCoordinatesClampOrWrapOnReadAndAreIgnoredOnWrite) {
  Texture t(2, 2);
  // Each pixel has its own red value, so red alone tells which pixel a read arrived at.
  t.SetPixel32(0, 0, {10, 0, 0, 255});
  t.SetPixel32(1, 0, {20, 0, 0, 255});
  t.SetPixel32(0, 1, {30, 0, 0, 255});
  t.SetPixel32(1, 1, {40, 0, 0, 255});
  const auto before = t.pixels32();
  // Only the first element spells out std::pair; the type of the list is deduced from it and the
  // bare braces follow suit.
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {100, 100}}) t.SetPixel32(x, y, {99, 99, 99, 99});
  EXPECT_EQ(t.pixels32(), before);

  struct Case {
    int x, y;
    std::uint8_t clamped, repeated;
  };
  // For (-3, -1), clamping gives pixel (0, 0) with 10. Repeating takes both coordinates modulo 2
  // to 1, which is pixel (1, 1) with 40; a plain % would leave -1 for them.
  const Case cases[] = {{-1, 0, 10, 20}, {2, 0, 20, 10}, {5, 1, 40, 40}, {-3, -1, 10, 40}};
  for (const Case& c : cases) {
    t.wrap = TextureWrap::Clamp;
    EXPECT_EQ(t.GetPixel32(c.x, c.y).r, c.clamped) << c.x << "," << c.y;
    t.wrap = TextureWrap::Repeat;
    EXPECT_EQ(t.GetPixel32(c.x, c.y).r, c.repeated) << c.x << "," << c.y;
  }
}

TEST(TextureTest, BulkPixelsMustMatchTheSize) {
  Log::SetEchoToStderr(false);
  Texture t(2, 1);
  std::vector<Color32> two = {{1, 1, 1, 1}, {2, 2, 2, 2}}, three(3);
  EXPECT_TRUE(t.SetPixels32(two));
  EXPECT_FALSE(t.SetPixels32(three));
  // The refused list of three has not replaced the pixels set before.
  EXPECT_EQ(t.pixels32(), two);
  std::vector<Color> colors = {Color::white(), Color::clear()};
  EXPECT_TRUE(t.SetPixels(colors));
  // White and clear consist of 0 and 1 only, which 8-bit channels store exactly.
  EXPECT_EQ(t.GetPixels(), colors);
  EXPECT_FALSE(t.SetPixels(std::vector<Color>(1)));
  Log::SetEchoToStderr(true);
}

TEST(TextureTest, SizesAreClampedAndEmptyTexturesAreSafe) {
  Log::SetEchoToStderr(false);
  int errors = 0;
  ScopedLogSubscription s([&](const std::string&, const std::string&, LogType t) { errors += t == LogType::Error; });
  Texture empty(-4, 3);
  // A negative width becomes 0, leaving no pixel to clamp to, so a read gives clear black and a
  // write is dropped.
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.GetPixel32(0, 0), Color32(0, 0, 0, 0));
  empty.SetPixel32(0, 0, {1, 1, 1, 1});
  Texture huge(Texture::MaxSize + 1, 1);
  EXPECT_EQ(huge.width(), Texture::MaxSize);
  // One error for each constructor call whose size had to be changed.
  EXPECT_EQ(errors, 2);
  Log::SetEchoToStderr(true);
}

TEST(TextureTest, ApplyAndReinitializeSignalChanges) {
  Texture t(1, 1);
  auto v = t.version();
  t.SetPixel32(0, 0, {5, 5, 5, 5});
  EXPECT_EQ(t.version(), v);  // pixels change in memory only until applied
  t.Apply();
  EXPECT_GT(t.version(), v);
  v = t.version();
  t.Reinitialize(4, 4);
  EXPECT_GT(t.version(), v);
  // The old pixel is not carried over: all 16 start out clear.
  EXPECT_EQ(t.pixels32().size(), 16u);
  EXPECT_EQ(t.GetPixel32(0, 0), Color32(0, 0, 0, 0));
}

TEST(SpriteTest, RectanglesAreClippedToTheTexture) {
  auto tex = std::make_shared<Texture>(64, 32);
  auto whole = Sprite::Create(tex);
  EXPECT_EQ(whole->rect, (TextureRect{0, 0, 64, 32}));
  auto part = Sprite::Create(tex, {48, -8, 32, 16}, {0, 1});
  // In x, 48 to 80 is cut at 64, leaving a width of 16. In y, -8 to 8 is cut at 0, leaving a
  // height of 8.
  EXPECT_EQ(part->rect, (TextureRect{48, 0, 16, 8}));
  EXPECT_EQ(part->pivot, Vec2(0, 1));
  EXPECT_EQ(part->texture, tex);
  // A sprite without a texture is still created, with an empty rectangle.
  auto none = Sprite::Create(nullptr);
  EXPECT_EQ(none->rect, TextureRect{});
}

}  // namespace
}  // namespace host
