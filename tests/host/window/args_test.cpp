// Command-line options of the windowed programs.
#include <gtest/gtest.h>

#include "host/window/WindowArgs.h"

namespace host::test {
namespace {

// Lays the words out as main would receive them, with a program name in front. The pointers refer
// to the strings in words, which is taken by value so that they are writable and live until the
// parser returns.
bool Parse(std::vector<std::string> words, WindowArgs& out, std::vector<std::string>& rest, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("program")};
  for (std::string& w : words) argv.push_back(w.data());
  return WindowArgs::Parse(int(argv.size()), argv.data(), out, rest, error);
}

TEST(WindowArgs, ReadsWindowOptionsAndLeavesTheRest) {
  WindowArgs a;
  std::vector<std::string> rest;
  std::string error;
  // Mixes window options with words the parser does not know, both plain and starting with dashes.
  ASSERT_TRUE(Parse({"scene.json", "--frames", "30", "--screenshot", "out/shot.png", "--width", "800", "--height",
                     "600", "--hidden", "--no-audio", "--paused"},
                    a, rest, error))
      << error;
  EXPECT_EQ(a.frames, 30);
  EXPECT_FLOAT_EQ(a.frameTime, 1.0f / 60.0f) << "a frame count runs on fixed frame times";
  EXPECT_EQ(a.screenshot, "out/shot.png");
  EXPECT_EQ(a.window.width, 800);
  EXPECT_EQ(a.window.height, 600);
  EXPECT_TRUE(a.window.hidden);
  EXPECT_FALSE(a.window.audio);
  // Unknown words are handed back in their original order, and option values such as 30 are not
  // among them.
  EXPECT_EQ(rest, (std::vector<std::string>{"scene.json", "--paused"}));
  WindowArgs plain;
  ASSERT_TRUE(Parse({}, plain, rest, error));
  // With no options, -1 stands for no frame count and 0 for no fixed frame time.
  EXPECT_EQ(plain.frames, -1);
  EXPECT_EQ(plain.frameTime, 0.0f);
}

TEST(WindowArgs, RefusesBadValues) {
  // Covers a missing value, a count of zero, text that is not a number, a number with trailing
  // letters, sizes outside the accepted range and an unknown quality name.
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--frames", "5x"},
      {"--width", "10"}, {"--height", "99999"}, {"--screenshot"},
      {"--quality"}, {"--quality", "ultra"},
  };
  for (const auto& words : bad) {
    WindowArgs a;
    std::vector<std::string> rest;
    std::string error;
    EXPECT_FALSE(Parse(words, a, rest, error)) << words[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(WindowArgs, ReadsQualityAndFrameTimeReport) {
  WindowArgs a;
  std::vector<std::string> rest;
  std::string error;
  ASSERT_TRUE(Parse({"--quality", "low", "--report-frame-times"}, a, rest, error)) << error;
  EXPECT_EQ(a.window.quality, RenderQuality::Low);
  // This flag tells a quality that was asked for from one that is merely the default.
  EXPECT_TRUE(a.qualityGiven);
  EXPECT_TRUE(a.reportFrameTimes);
  EXPECT_TRUE(rest.empty());
}

TEST(WindowArgs, FrameTimeSummaryTakesTheMedianAndTheNearestRankPercentile) {
  struct Case {
    std::vector<double> times;
    double median, p99;
  };
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(i * 0.001);  // unsorted on purpose
  // An even count takes the mean of the two middle times: for the hundred, (0.050 + 0.051) / 2 =
  // 0.0505. The percentile's rank is 0.99 times the count, rounded up: for four times, 3.96
  // becomes 4, the largest. No times at all give zeros.
  const Case cases[] = {
      {{}, 0.0, 0.0},
      {{0.016}, 0.016, 0.016},
      {{0.010, 0.030, 0.020}, 0.020, 0.030},
      {{0.010, 0.020, 0.030, 0.040}, 0.025, 0.040},
      {hundred, 0.0505, 0.099},  // rank ceil(99) = 99th smallest
  };
  for (const Case& c : cases) {
    FrameTimeSummary s = SummariseFrameTimes(c.times);
    EXPECT_EQ(s.frames, int(c.times.size()));
    EXPECT_NEAR(s.median, c.median, 1e-12);
    EXPECT_NEAR(s.p99, c.p99, 1e-12);
  }
}

}  // namespace
}  // namespace host::test
