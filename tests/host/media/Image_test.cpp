/*
 * Decodes still and animated pictures built in memory, then loads the same kind of picture as an
 * asset from disk. Two helpers produce the bytes: a PNG through the stb encoder and a GIF written
 * by hand, so that canvas size and frame count can be chosen freely. The first tests call the
 * decoder directly for row order, delays and refusals. The later ones run a headless application
 * on a temporary assets folder, where textures are found by path and sprites and materials are
 * read from and written to JSON.
 */
#include "host/media/Image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/headless/HeadlessHost.h"
#include "host/media/MediaFields.h"
#include "host/services/Log.h"

// The encoder is only needed to make test pictures.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 2 x 2 PNG, rows top first: red, green / blue, white.
Bytes TwoByTwoPng() {
  const unsigned char rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Bytes out;
  // The encoder passes its output to the callback, which appends to the vector handed over as
  // context, so it works for one piece or several. The final 8 is the row stride: 2 pixels of 4
  // bytes.
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* o = static_cast<Bytes*>(ctx);
        o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &out, 2, 2, 4, rgba, 8);
  return out;
}

// A GIF of the given canvas with one 1 x 1 frame per entry: colour index
// (0 white, 1 black) and delay in hundredths of a second.
Bytes Gif(int width, int height, const std::vector<std::pair<int, int>>& frames) {
  // Width and height are stored low byte first: 9000 becomes 40, 35, since 35 * 256 + 40 = 9000.
  // Values must fit in 16 bits.
  Bytes b = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width & 255), std::uint8_t(width >> 8),
             std::uint8_t(height & 255), std::uint8_t(height >> 8), 0x80, 0, 0, 255, 255, 255, 0, 0, 0};
  // Every frame adds 23 bytes and covers one pixel whatever the canvas, so a tiny file can declare
  // a very large picture.
  for (auto [index, delay] : frames) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0, std::uint8_t(delay & 255), std::uint8_t(delay >> 8), 0, 0});
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, std::uint8_t(index ? 0x4C : 0x44), 0x01, 0});
  }
  b.push_back(0x3B);
  return b;
}

TEST(ImageTest, DecodedPicturesStartAtTheBottomRow) {
  std::string error;
  auto tex = Image::Decode(TwoByTwoPng(), error);
  ASSERT_NE(tex, nullptr) << error;
  EXPECT_EQ(tex->width(), 2);
  EXPECT_EQ(tex->height(), 2);
  // The PNG lists its top row first, so its third pixel, blue, has to come out at (0, 0).
  EXPECT_EQ(tex->GetPixel32(0, 0), Color32(0, 0, 255, 255));  // bottom left
  EXPECT_EQ(tex->GetPixel32(1, 0), Color32(255, 255, 255, 255));
  EXPECT_EQ(tex->GetPixel32(0, 1), Color32(255, 0, 0, 255));  // top left
  EXPECT_EQ(tex->GetPixel32(1, 1), Color32(0, 255, 0, 255));
}

TEST(ImageTest, AnimatedGifsGiveEveryFrameAndItsDelay) {
  const Bytes gif = Gif(1, 1, {{0, 10}, {1, 20}});
  EXPECT_EQ(Image::CountGifFrames(gif), 2);
  Image::Animation anim;
  std::string error;
  ASSERT_TRUE(Image::DecodeAnimation(gif, anim, error)) << error;
  EXPECT_EQ(anim.width, 1);
  ASSERT_EQ(anim.frames.size(), 2u);
  EXPECT_EQ(anim.frames[0][0], Color32(255, 255, 255, 255));
  EXPECT_EQ(anim.frames[1][0], Color32(0, 0, 0, 255));
  // Delays are stored in hundredths of a second and reported in milliseconds: 10 becomes 100.
  EXPECT_EQ(anim.delaysMs, (std::vector<int>{100, 200}));

  // A still picture is an animation of one frame.
  ASSERT_TRUE(Image::DecodeAnimation(TwoByTwoPng(), anim, error)) << error;
  // The same anim held two frames a moment ago; decoding must replace them, not add to them. A
  // still picture gets a delay of 0.
  EXPECT_EQ(anim.frames.size(), 1u);
  EXPECT_EQ(anim.delaysMs, std::vector<int>{0});
}

TEST(ImageTest, HostileOrBrokenDataIsRefusedBeforeDecoding) {
  Bytes many;
  {
    // The file is only about 23 KB (1000 * 23 bytes), so its length says nothing about the memory
    // that decoding would need; frame count and canvas size do.
    std::vector<std::pair<int, int>> frames(1000, {0, 1});
    many = Gif(256, 256, frames);  // 1000 full 256 x 256 frames would take 256 MB
  }
  Bytes truncated = Gif(1, 1, {{0, 10}});
  // Cuts the end byte and the last five bytes of the only frame. The header with the canvas size
  // stays readable, but the frame is incomplete.
  truncated.resize(truncated.size() - 6);
  Bytes png = TwoByTwoPng();
  // Forty bytes keep the PNG signature (8) and the header chunk (25), so the data still looks like
  // a PNG and breaks off just after.
  Bytes badPng(png.begin(), png.begin() + 40);

  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"frame bomb", many},
      {"huge canvas", Gif(8192, 8192, {{0, 1}})},
      {"too wide", Gif(9000, 1, {{0, 1}})},
      {"truncated gif", truncated},
      {"truncated png", badPng},
  };
  for (const auto& [what, bytes] : cases) {
    std::string error;
    Image::Animation anim;
    EXPECT_FALSE(Image::DecodeAnimation(bytes, anim, error)) << what;
    // Callers rely on the message to report a failure, so a refusal without one counts as an error
    // too.
    EXPECT_FALSE(error.empty()) << what;
  }
  std::string error;
  EXPECT_EQ(Image::Decode(badPng, error), nullptr);
  EXPECT_EQ(Image::Decode(Gif(9000, 1, {{0, 1}}), error), nullptr);
  // -1 stands for data whose frames cannot be counted, whether a broken GIF or a valid picture in
  // another format.
  EXPECT_EQ(Image::CountGifFrames(truncated), -1);
  EXPECT_EQ(Image::CountGifFrames(png), -1);
}

// An application whose assets folder is a fresh temporary folder.
class TextureAssetTest : public ::testing::Test {
 protected:
  static ApplicationOptions Options(const std::filesystem::path& dir) {
    ApplicationOptions o;
    o.assetsDir = dir.string();
    return o;
  }
  // The process id and test name keep tests that run side by side out of each other's folders.
  // Anything left under the same name is removed first.
  static std::filesystem::path MakeDir() {
    auto dir = std::filesystem::temp_directory_path() /
               ("solvane-assets-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "textures");
    std::filesystem::copy_file(std::filesystem::path(SOLVANE_ASSETS_DIR) / "project.json", dir / "project.json");
    Bytes png = TwoByTwoPng();
    // The stream is a temporary, closed at the end of the statement, so the picture is fully on
    // disk before the host starts.
    std::ofstream(dir / "textures" / "coin.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                        static_cast<std::streamsize>(png.size()));
    std::ofstream(dir / "textures" / "broken.png") << "not a picture";
    return dir;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Must stay declared before host: members are initialised in this order, and host takes its
  // assets folder from dir.
  std::filesystem::path dir = MakeDir();
  HeadlessHost host{Options(dir)};
};

TEST_F(TextureAssetTest, LoadsPicturesOnceWhileTheyAreInUse) {
  auto a = Texture::LoadAsset("textures/coin.png");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->assetPath, "textures/coin.png");
  EXPECT_EQ(a->name, "coin");
  // Both spellings lead to the same file, so the texture still in use is returned rather than a
  // second one.
  EXPECT_EQ(Texture::LoadAsset("textures/./coin.png"), a);
  // Gives up the test's reference. The next load must yield a complete picture again and not a
  // leftover of the released one.
  a.reset();
  auto again = Texture::LoadAsset("textures/coin.png");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetPixel32(0, 0), Color32(0, 0, 255, 255));
}

TEST_F(TextureAssetTest, PathsOutsideTheFolderAndBadFilesAreRefused) {
  // Covers an empty path, paths leaving the folder, an absolute path, a missing file, undecodable
  // content and a folder. "textures/../../x.png" starts inside and climbs out, so checking only
  // the beginning of a path would miss it.
  for (const char* path : {"", "../project.json", "textures/../../x.png", "/etc/passwd", "textures/missing.png",
                           "textures/broken.png", "textures"}) {
    std::string error;
    EXPECT_EQ(Texture::LoadAsset(path, &error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
}

TEST_F(TextureAssetTest, SpritesAndMaterialTexturesReadAndWriteAsPaths) {
  const FieldContext ctx;
  FieldError e;
  std::shared_ptr<Sprite> s;
  using ST = FieldTraits<std::shared_ptr<Sprite>>;
  // A bare path means the whole picture, here 2 x 2, and a sprite of that kind is written back as
  // the bare path.
  ASSERT_TRUE(ST::Read("textures/coin.png", s, ctx, e)) << e.Describe();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->rect, (TextureRect{0, 0, 2, 2}));
  EXPECT_EQ(ST::Write(s, ctx), Json("textures/coin.png"));

  // The rect reads as x, y, width, height: the right-hand column of the picture. Such a sprite
  // needs the object form when written, and that form must bring back both rect and pivot.
  ASSERT_TRUE(ST::Read(Json::parse(R"({"texture": "textures/coin.png", "rect": [1, 0, 1, 2], "pivot": [0, 0]})"), s,
                       ctx, e))
      << e.Describe();
  EXPECT_EQ(s->rect, (TextureRect{1, 0, 1, 2}));
  Json written = ST::Write(s, ctx);
  EXPECT_EQ(written["rect"], Json::parse("[1, 0, 1, 2]"));
  std::shared_ptr<Sprite> back;
  ASSERT_TRUE(ST::Read(written, back, ctx, e));
  EXPECT_EQ(back->rect, s->rect);
  EXPECT_EQ(back->pivot, Vec2(0, 0));

  // In turn: a missing file, no texture, an unknown field and a value of the wrong type.
  for (const char* bad : {R"("textures/missing.png")", R"({"rect": [0, 0, 1, 1]})", R"({"texture": "textures/coin.png", "size": 1})", "3"})
    EXPECT_FALSE(ST::Read(Json::parse(bad), s, ctx, e)) << bad;
  // Pictures made in code have no path to write.
  EXPECT_EQ(ST::Write(Sprite::Create(std::make_shared<Texture>(1, 1)), ctx), Json(nullptr));

  std::shared_ptr<Material> m;
  using MT = FieldTraits<std::shared_ptr<Material>>;
  ASSERT_TRUE(MT::Read(Json::parse(R"({"texture": "textures/coin.png"})"), m, ctx, e)) << e.Describe();
  ASSERT_NE(m->mainTexture, nullptr);
  EXPECT_EQ(MT::Write(m, ctx)["texture"], "textures/coin.png");
  // The texture inside a material obeys the same path rules, and a bad one fails the whole
  // material.
  EXPECT_FALSE(MT::Read(Json::parse(R"({"texture": "../x.png"})"), m, ctx, e));
}

}  // namespace
}  // namespace host
