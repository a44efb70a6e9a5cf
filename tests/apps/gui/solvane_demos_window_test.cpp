// Runs the demo viewer as a separate program in a window: scripted clicks work
// its demo list, and bodies are drawn by their own pictures only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/media/Texture.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using test_support::ShellQuote;

class SolvaneDemosWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") && std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "no display";
    program = test_support::BuildProgram("solvane-demos/solvane-demos");
    if (!fs::exists(program)) FAIL() << "solvane-demos not built at " << program;
    dir = fs::temp_directory_path() / ("solvane-demos-test-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // On a display of its own when xvfb-run is there: the pointer and the
  // stacking of windows are shared by everything on one display, and other
  // window tests run beside this one.
  test_support::ProgramRun Run(const std::string& args) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    const bool ownDisplay = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
    const std::string prefix = ownDisplay ? "xvfb-run -a -s '-screen 0 1280x720x24' " : "";
    const std::string line = prefix + ShellQuote(program.string()) + " --no-audio --no-vsync " + args;
    test_support::ProgramRun r = test_support::RunProgram(line);
    // Two xvfb-run -a started at once may pick the same display number; the later one gives up.
    for (int retry = 0; retry < 3 && ownDisplay && r.err.find("Xvfb failed to start") != std::string::npos; ++retry)
      r = test_support::RunProgram(line);
    // Under the sanitizers the leak checker's own tracer can crash at the viewer's exit
    // beside the software renderer's threads ("LeakSanitizer has encountered a fatal
    // error"): the checker failed, not the viewer. The run is made again without the
    // leak check; its status and picture are still checked. A leak found reads otherwise.
    if (r.err.find("LeakSanitizer has encountered a fatal error") != std::string::npos)
      r = test_support::RunProgram("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " + line);
    return r;
  }
  std::string Write(const std::string& name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return ShellQuote(p.string());
  }
  // Everything the viewer logged into the test's folder.
  std::string LogText() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".txt") {
        std::ifstream f(e.path());
        all.append(std::istreambuf_iterator<char>(f), {});
      }
    return all;
  }
  fs::path program;
  fs::path dir;
};

TEST_F(SolvaneDemosWindowTest, AScriptedClickOnTheDemoListOpensThatDemo) {
  // The list opens at 1280 x 720 with its first row (the buggy) 136 pixels from the top.
  const std::string click = Write("click.json",
                                  R"([{"frame": 3, "mouse": [260, 584], "button": 0, "down": true},
                                      {"frame": 4, "button": 0, "down": false}])");
  const std::string shot = ShellQuote((dir / "shot.png").string());
  auto r = Run("--input " + click + " --frames 30 --screenshot " + shot + " --log-folder " +
               ShellQuote(dir.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(LogText().find("SVEngine created"), std::string::npos) << "no demo was loaded:\n" << LogText();

  // Without the click the list stays and no world is made.
  fs::remove_all(dir);
  fs::create_directories(dir);
  r = Run("--frames 30 --screenshot " + shot + " --log-folder " + ShellQuote(dir.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LogText().find("SVEngine created"), std::string::npos);
}

TEST_F(SolvaneDemosWindowTest, CapsulesShowTheirPictureWithoutTheirSpheresDrawnOverIt) {
  // The slope's capsules are pictures over three sphere colliders each; awake
  // bodies without a picture are drawn orange, so no orange belongs on screen.
  const fs::path shot = dir / "slope.png";
  auto r = Run(ShellQuote(std::string(SOLVANE_ASSETS_DIR) + "/scenes/slope.scene.json") +
               " --frames 20 --screenshot " + ShellQuote(shot.string()));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string error;
  auto picture = host::Texture::LoadFile(shot.string(), error);
  ASSERT_TRUE(picture) << error;
  int orange = 0;
  // The logo in the bottom-right corner has an orange dot of its own: left out.
  for (int y = 120; y < picture->height(); ++y)
    for (int x = 0; x < picture->width() - 160; ++x) {
      host::Color32 c = picture->GetPixel32(x, y);
      if (c.r > 180 && c.g > 90 && c.g < 200 && c.b < 80) ++orange;
    }
  EXPECT_LT(orange, 50) << "pixels of the awake colour over the capsules";
}

}  // namespace
