// Command-line options of the windowed programs.
#include <gtest/gtest.h>

#include "host/window/WindowArgs.h"

namespace host::test {
namespace {

bool Parse(std::vector<std::string> words, WindowArgs& out, std::vector<std::string>& rest, std::string& error) {
  std::vector<char*> argv{const_cast<char*>("program")};
  for (std::string& w : words) argv.push_back(w.data());
  return WindowArgs::Parse(int(argv.size()), argv.data(), out, rest, error);
}

TEST(WindowArgs, ReadsWindowOptionsAndLeavesTheRest) {
  WindowArgs a;
  std::vector<std::string> rest;
  std::string error;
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
  EXPECT_EQ(rest, (std::vector<std::string>{"scene.json", "--paused"}));
  WindowArgs plain;
  ASSERT_TRUE(Parse({}, plain, rest, error));
  EXPECT_EQ(plain.frames, -1);
  EXPECT_EQ(plain.frameTime, 0.0f);
}

TEST(WindowArgs, RefusesBadValues) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"}, {"--frames", "0"}, {"--frames", "ten"}, {"--frames", "5x"},
      {"--width", "10"}, {"--height", "99999"}, {"--screenshot"},
  };
  for (const auto& words : bad) {
    WindowArgs a;
    std::vector<std::string> rest;
    std::string error;
    EXPECT_FALSE(Parse(words, a, rest, error)) << words[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace host::test
