// The GIF decoder: every frame of a committed animation with its delay, and
// refusals (never a crash, never a half-decoded animation) for bad bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/packages/gif/GifDecoder.h"
#include "tests/game/feed/FeedServer.h"

namespace gif::test {
namespace {

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> Committed() { return ReadBytes(feed_test::RepoRoot() / "assets/promo/trucktrials.gif"); }

TEST(GifDecoder, DecodesEveryFrameWithItsDelay) {
  GifAnimation animation;
  std::string error;
  const auto bytes = Committed();
  ASSERT_TRUE(DecodeGif(bytes, animation, error)) << error;
  EXPECT_EQ(animation.width, 64);
  EXPECT_EQ(animation.height, 64);
  ASSERT_EQ(animation.frames.size(), 8u);
  for (const GifFrame& frame : animation.frames) {
    EXPECT_EQ(frame.pixels.size(), 64u * 64u);
    EXPECT_FLOAT_EQ(frame.seconds, 0.08f);
  }
  // The moving light makes consecutive frames differ; the rounded corner is transparent.
  EXPECT_NE(animation.frames[0].pixels, animation.frames[3].pixels);
  EXPECT_EQ(animation.frames[0].pixels[0], (host::Color32{0, 0, 0, 0}));
  EXPECT_EQ(animation.frames[0].pixels[32 * 64 + 32].a, 255);
}

TEST(GifDecoder, RefusesBadBytes) {
  const auto good = Committed();
  auto header = [&](int width, int height) {
    auto bytes = good;
    bytes[6] = std::uint8_t(width & 0xFF);
    bytes[7] = std::uint8_t(width >> 8);
    bytes[8] = std::uint8_t(height & 0xFF);
    bytes[9] = std::uint8_t(height >> 8);
    return bytes;
  };
  auto frameSize = [&](int width, int height) {
    auto bytes = good;
    // The first image descriptor follows the header, colour table and loop extension and the first control block.
    std::size_t at = 13 + 768 + 19 + 8;
    EXPECT_EQ(bytes[at], 0x2C);
    bytes[at + 5] = std::uint8_t(width & 0xFF);
    bytes[at + 6] = std::uint8_t(width >> 8);
    bytes[at + 7] = std::uint8_t(height & 0xFF);
    bytes[at + 8] = std::uint8_t(height >> 8);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"not a GIF", std::vector<std::uint8_t>(100, 'x')},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 13)},
      {"truncated in the first frame", std::vector<std::uint8_t>(good.begin(), good.begin() + 2000)},
      {"truncated before the trailer", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"zero size", header(0, 64)},
      {"absurd size", header(65535, 65535)},
      {"absurd frame size", frameSize(40000, 40000)},
  };
  // Found by fuzzing: a read error for which the GIF library has no text.
  cases.push_back({"error code without text", ReadBytes(feed_test::RepoRoot() / "fuzz/seeds/gif/unknown-error-code.gif")});
  auto corrupt = good;
  ASSERT_GT(corrupt.size(), 1400u);
  std::fill(corrupt.begin() + 1200, corrupt.begin() + 1400, std::uint8_t(0xFF));
  cases.push_back({"corrupt picture codes", corrupt});
  for (const Case& c : cases) {
    GifAnimation animation;
    std::string error;
    EXPECT_FALSE(DecodeGif(c.bytes, animation, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_TRUE(animation.frames.empty()) << c.what;
  }
}

TEST(GifDecoder, TooManyFramesForTheMemoryLimitAreRefused) {
  GifAnimation animation;
  std::string error;
  GifLimits limits;
  limits.maxDecodedBytes = 64 * 64 * 4 * 3;  // room for three frames of eight
  EXPECT_FALSE(DecodeGif(Committed(), animation, error, limits));
  EXPECT_NE(error.find("more than 3 frames"), std::string::npos) << error;
}

}  // namespace
}  // namespace gif::test
