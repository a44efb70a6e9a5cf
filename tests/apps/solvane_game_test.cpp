// Runs solvane-game headless with scripts, as a player's session would go:
// the start-up chain, purchases kept across restarts, presses that cannot
// reach their button, and broken scripts.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test_support::ShellQuote;

// Outcome of one session: the exit status, the printed lines already parsed, and stderr as text.
struct GameRun {
  int status = -1;
  std::vector<json> lines;  // stdout, one JSON value per line
  std::string err;
  // Finds the first line with this label. The reference points into lines, so the GameRun must
  // outlive it. A missing label is recorded as a test failure and answered with a null value.
  const json& Line(const std::string& label) const {
    for (const json& l : lines)
      if (l.value("label", "") == label) return l;
    // Static, so the reference returned below stays valid after the call.
    static const json none;
    ADD_FAILURE() << "no line labelled " << label;
    return none;
  }
};

// Looks through a JSON list for an equal string; an empty list gives false.
bool Has(const json& list, const std::string& item) {
  for (const json& e : list)
    if (e == item) return true;
  return false;
}

// Gives each test its own folder with an empty settings folder in it. Settings last for the length
// of one test, so calling Run twice in a test acts as a restart of the game.
class SolvaneGameTest : public ::testing::Test {
 protected:
  SolvaneGameTest() {
    // Process id and test name together keep tests apart, whether they run in one process or in
    // several at once.
    dir = fs::temp_directory_path() / ("solvane-game-test-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "settings");
  }
  ~SolvaneGameTest() override { fs::remove_all(dir); }

  // Runs the game headless on a script (JSON text) with this test's settings folder.
  GameRun Run(const std::string& script, const std::string& extra = "--scene Menu") {
    // The script file is overwritten by each Run, while the settings folder beside it is left as
    // the last run stored it.
    fs::path file = dir / "script.json";
    std::ofstream(file) << script;
    // The extra arguments come last. Replacing the default drops "--scene Menu", and a second
    // --script given there follows the one written here.
    test_support::ProgramRun run = test_support::RunProgram(
        ShellQuote(test_support::BuildProgram("solvane-game/solvane-game").string()) + " --headless --script " +
        ShellQuote(file.string()) + " --settings-dir " + ShellQuote((dir / "settings").string()) + " " + extra);
    GameRun r{run.status, {}, run.err};
    for (const std::string& line : run.out) {
      // With exceptions switched off, bad text gives a discarded value, so the failure can quote
      // the line and the remaining lines are still read.
      json j = json::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
      r.lines.push_back(j);
    }
    return r;
  }

  fs::path dir;
};

TEST_F(SolvaneGameTest, ANewInstallReachesTheTitleThroughTheStartUpChain) {
  // The empty last argument leaves out "--scene Menu", so the game begins in its own first scene,
  // which the line "first" shows to be Start.
  GameRun r = Run(R"([{"print": "first"}, {"wait": 11}, {"print": "title"}])", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.Line("first")["scene"], "Start");
  const json& t = r.Line("title");
  EXPECT_EQ(t["scene"], "Menu");
  EXPECT_NEAR(t["time"].get<double>(), 11.0, 1e-6);
  EXPECT_EQ(t["settings"], json::object()) << "nothing stored on a new install";
  EXPECT_EQ(t["texts"]["Coins"], "0");
  // A printed line carries the events since the previous one, so the list starts with the change
  // to Splash, after "first" was printed.
  EXPECT_EQ(t["events"], json({"scene:Splash", "scene:Loading", "scene:Menu"}));
  EXPECT_TRUE(Has(t["active"], "Canvas/MainMenuPanel"));
  EXPECT_TRUE(Has(t["active"], "Canvas/MainMenuPanel/Play"));
  EXPECT_FALSE(Has(t["active"], "Canvas/CarSelectionPanel"));
  EXPECT_EQ(t["garage"]["CarNum"], 0);
  for (const char* key : {"label", "scene", "time", "settings", "texts", "active", "events"})
    EXPECT_TRUE(t.contains(key)) << key;
}

TEST_F(SolvaneGameTest, PurchasesAndPaintAreKeptAcrossARestart) {
  // Buying the second car takes 50000 of the 60000 coins. "Left" then goes back before painting,
  // which is why the colour is stored under 0BodyColor.
  GameRun first = Run(R"([{"setting": {"Coins": 60000}}, {"press": "Play"}, {"press": "Right"},
      {"press": "UnlockCar2"}, {"press": "Left"}, {"press": "Customize"}, {"press": "Red"}, {"press": "Tick"},
      {"press": "Next"}, {"print": "bought"}])");
  ASSERT_EQ(first.status, 0) << first.err;
  const json& b = first.Line("bought");
  // The whole object is compared, so a setting stored in addition would fail the test too.
  EXPECT_EQ(b["settings"], json({{"0BodyColor", 3}, {"Car2Unlock", 1}, {"Coins", 10000}}));
  EXPECT_EQ(b["events"], json({"sound:Click", "ad:interstitial", "sound:Click", "sound:Click", "sound:Vroom",
                               "sound:Click", "sound:Click"}));
  EXPECT_TRUE(Has(b["active"], "Canvas/TrackSelectionPanel"));

  // "again" is printed before any time passes and shows what was read from disk; the 0.1 s give
  // the menu frames in which to show the coins and the paint.
  GameRun second = Run(R"([{"print": "again"}, {"wait": 0.1}, {"print": "shown"}])");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.Line("again")["settings"], b["settings"]);
  const json& s = second.Line("shown");
  EXPECT_EQ(s["texts"]["Coins"], "10000");
  EXPECT_EQ(s["garage"]["carbody"], json({218, 0, 0, 255})) << "the paint applies again on start";
}

TEST_F(SolvaneGameTest, ALevelButtonStartsTheDriveFiveSecondsLater) {
  // The two waits bracket the five seconds: 4.9 s is still in the menu with the loading panel up,
  // 5.1 s is in the game.
  GameRun r = Run(R"([{"setting": {"Track4Unlock": 1}}, {"press": "Play"}, {"press": "Next"},
      {"press": "Level4"}, {"wait": 4.9}, {"print": "waiting"}, {"wait": 0.2}, {"print": "driving"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  const json& w = r.Line("waiting");
  EXPECT_EQ(w["scene"], "Menu");
  EXPECT_EQ(w["settings"]["Level"], 4);
  EXPECT_TRUE(Has(w["active"], "Canvas/LoadingPanel"));
  EXPECT_EQ(r.Line("driving")["scene"], "Game");
  // The button's own events went out with the "waiting" line, so the scene change stands alone
  // here.
  EXPECT_EQ(r.Line("driving")["events"], json({"scene:Game"}));
}

TEST_F(SolvaneGameTest, StorePagesAreRecordedNotOpenedAndQuittingEndsTheFrames) {
  // The script goes on after the quit, and its print step still answers. The 2 s wait must add no
  // time, hence the bound of 1 s below.
  GameRun r = Run(R"([{"press": "RateUs"}, {"press": "Exit"}, {"press": "Yes"}, {"wait": 2}, {"print": "end"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  const json& e = r.Line("end");
  EXPECT_EQ(e["events"], json({"open:https://play.google.com/store/apps/details?id=com.solvane.driftgarage",
                               "ad:interstitial", "sound:Click", "ad:interstitial", "sound:Click", "quit"}));
  EXPECT_LT(e["time"].get<double>(), 1.0) << "no frames after the quit";
}

// Status 3 marks a valid script that got stuck while running, as opposed to status 2 for one
// refused beforehand. The reason has to appear both in the last JSON line and on stderr.
TEST_F(SolvaneGameTest, APressThatCannotReachItsButtonStopsTheRunWithStatus3) {
  struct Case {
    const char* script;
    const char* why;
  };
  // One case per cause: a button on a hidden panel, one under another panel, one that does not
  // exist, and one of another car. Play and Right lead to the second car, as in the purchase test,
  // so UnlockCar3 is not shown.
  const Case cases[] = {
      {R"([{"press": "Next"}])", "cannot press \"Next\": it is hidden (inactive)"},
      {R"([{"press": "Settings"}, {"press": "Play"}])", "cannot press \"Play\": it is covered by \"SettingsPanel\""},
      {R"([{"press": "Jump"}])", "cannot press \"Jump\": no button of that name in the loaded scenes"},
      {R"([{"press": "Play"}, {"press": "Right"}, {"press": "UnlockCar3"}])", "cannot press \"UnlockCar3\": it is hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    GameRun r = Run(c.script);
    EXPECT_EQ(r.status, 3);
    // Has to stop the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(r.lines.empty());
    EXPECT_NE(r.lines.back()["error"].get<std::string>().find(c.why), std::string::npos) << r.lines.back();
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
  }
}

TEST_F(SolvaneGameTest, BrokenScriptsAndArgumentsAreRefusedWithStatus2) {
  struct Case {
    const char* script;
    const char* why;
  };
  // The steps are checked before the first one runs: in the fourth case step 1 is a valid print,
  // yet nothing may be printed. Steps count from 1. 3000000000 is above the 32-bit limit of
  // 2147483647, and a key given twice in one step counts as invalid JSON.
  const Case cases[] = {
      {"[{\"wait\": 1}", "not valid JSON"},
      {R"({"wait": 1})", "expected a JSON list of steps"},
      {R"([{"wait": -1}])", "step 1: \"wait\" takes a number of seconds"},
      {R"([{"print": "a"}, {"key": "hyperspace"}])", "step 2: unknown key \"hyperspace\""},
      {R"([{"key": "up", "down": "yes"}])", "step 1: \"down\" takes true or false"},
      {R"([{"setting": {"Coins": "lots"}}])", "step 1: setting \"Coins\" needs a 32-bit integer"},
      {R"([{"setting": {"Coins": 3000000000}}])", "needs a 32-bit integer"},
      {R"([{"fly": true}])", "step 1: unknown step"},
      {R"([{"wait": 1, "wait": 2}])", "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    GameRun r = Run(c.script);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty()) << "nothing runs";
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
  }
  // This --script comes after the one Run writes, and the message shows that the later one is
  // used. /tmp exists but is a folder, so reading it fails.
  GameRun folder = Run("[]", "--script /tmp");
  EXPECT_EQ(folder.status, 2);
  EXPECT_NE(folder.err.find("cannot read the script /tmp"), std::string::npos) << folder.err;
  GameRun noScene = Run("[]", "--scene Nowhere");
  EXPECT_EQ(noScene.status, 2);
  EXPECT_NE(noScene.err.find("no scene \"Nowhere\""), std::string::npos) << noScene.err;
}

TEST_F(SolvaneGameTest, KeyStepsAndSettingsTakeEffectBeforeTheNextFrame) {
  // The settings are written before the first frame, so the menu already finds them when it
  // starts. It opens the car selection because of LevelSel 1 and puts the value back to 0.
  GameRun r = Run(R"([{"key": "up", "down": true}, {"setting": {"Coins": 1234, "LevelSel": 1}}, {"wait": 0.05},
      {"key": "up", "down": false}, {"print": "p"}])");
  ASSERT_EQ(r.status, 0) << r.err;
  const json& p = r.Line("p");
  EXPECT_EQ(p["texts"]["Coins1"], "1234");
  EXPECT_TRUE(Has(p["active"], "Canvas/CarSelectionPanel")) << "LevelSel was read by the menu's start";
  EXPECT_EQ(p["settings"]["LevelSel"], 0);
}

}  // namespace
