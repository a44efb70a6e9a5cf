// The promotion strip in the running game (headless), fed by the local feed
// server: download order, the slot buttons' store pages, and that a picture
// that never arrives or a feed that fails leaves the game responsive.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/game/feed/FeedServer.h"
#include "tests/support/ProgramRun.h"

namespace game::test {
namespace {

using Json = nlohmann::json;
using test_support::ShellQuote;

struct GameRun {
  int status = -1;
  std::vector<Json> lines;
  std::string err;
};

GameRun RunGame(const feed_test::FeedServer& server, const std::string& feed, const std::string& script) {
  const std::filesystem::path dir = server.folder() / "run";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "script.json") << script;
  const std::string cmd = ShellQuote(test_support::BuildProgram("solvane-game/solvane-game").string()) +
                          " --headless --script " + ShellQuote((dir / "script.json").string()) + " --settings-dir " +
                          ShellQuote((dir / "settings").string()) + " --feed-url " + ShellQuote(server.Url(feed));
  test_support::ProgramRun run = test_support::RunProgram(cmd);
  GameRun out{run.status, {}, run.err};
  for (const std::string& line : run.out) out.lines.push_back(Json::parse(line, nullptr, false));
  return out;
}

const Json& Slot(const Json& line, int k) { return line["promotion"][static_cast<std::size_t>(k)]; }

// The menu after the start-up chain, then time on the wall clock for the
// downloads: far more than loopback needs, so a loaded machine or a
// sanitizer build still gets every picture in.
constexpr const char* kToMenu = R"([{"wait": 12}, {"print": "menu"}, {"wait_real": 6}, {"print": "fed"})";

TEST(PromotionGame, SlotsFillInOrderAndOpenTheirStorePages) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  GameRun run = RunGame(server, "feed.txt",
                        std::string(kToMenu) + R"(, {"press": "PromoMenu"}, {"print": "pressed"}])");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.lines.size(), 3u);
  const Json& fed = run.lines[1];
  ASSERT_EQ(fed["promotion"].size(), 5u);
  const char* apps[] = {"harbourracer", "blocktower", "ropeswing", "marblemaze", "trucktrials"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Slot(fed, k)["package"], std::string("com.solvane.") + apps[k]);
    EXPECT_EQ(Slot(fed, k)["gif"], server.Url(std::string(apps[k]) + ".gif"));  // backslashes removed
    EXPECT_TRUE(Slot(fed, k)["downloaded"].get<bool>()) << k;
    EXPECT_EQ(Slot(fed, k)["shown"].get<bool>(), k == 4) << k;  // only the main menu's slot is on screen
  }
  EXPECT_EQ(run.lines[2]["events"], Json::array({"open:https://play.google.com/store/apps/details?id=com.solvane.trucktrials"}));
  // One after another: the main menu's picture first, the quit prompt's last.
  const std::vector<std::string> expected = {"/feed.txt", "/trucktrials.gif", "/marblemaze.gif", "/ropeswing.gif",
                                             "/blocktower.gif", "/harbourracer.gif"};
  EXPECT_EQ(server.Requests(), expected);
}

// The quit prompt opens over the main menu: its slot shows and the menu's,
// under the prompt's shade, does not; closing the prompt brings the menu's back.
TEST(PromotionGame, TheQuitPromptCoversTheMenuSlot) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  GameRun run = RunGame(server, "feed.txt",
                        std::string(kToMenu) + R"(, {"press": "Exit"}, {"print": "prompt"}, {"press": "No"}, {"print": "back"}])");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.lines.size(), 4u);
  for (auto [line, slot] : {std::pair{1, 4}, std::pair{2, 0}, std::pair{3, 4}}) {
    ASSERT_EQ(run.lines[line]["promotion"].size(), 5u) << line;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Slot(run.lines[line], k)["shown"].get<bool>(), k == slot) << line << " slot " << k;
  }
}

TEST(PromotionGame, APictureThatNeverArrivesHoldsTheLaterSlotsBack) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  std::ifstream in(server.folder() / "feed.txt");
  std::string feed((std::istreambuf_iterator<char>(in)), {});
  feed = std::regex_replace(feed, std::regex("marblemaze\\.gif"), "hang/marblemaze.gif");
  server.Write("hanging.txt", feed);
  GameRun run = RunGame(server, "hanging.txt", std::string(kToMenu) + R"(, {"press": "Settings"}, {"print": "still playing"}])");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.lines.size(), 3u);
  const Json& fed = run.lines[1];
  EXPECT_TRUE(Slot(fed, 4)["downloaded"].get<bool>());
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(Slot(fed, k)["downloaded"].get<bool>()) << k;
  const std::vector<std::string> expected = {"/hanging.txt", "/trucktrials.gif", "/hang/marblemaze.gif"};
  EXPECT_EQ(server.Requests(), expected);
  EXPECT_NE(run.lines[2]["active"].dump().find("SettingsPanel"), std::string::npos);  // the menu still answers
}

TEST(PromotionGame, AFailedFeedIsSilentAndWiresNothing) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  GameRun run = RunGame(server, "missing.txt", std::string(kToMenu) + "]");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_TRUE(run.lines[1]["promotion"].empty());
  EXPECT_TRUE(run.lines[1]["events"].empty());
  EXPECT_EQ(server.Requests(), std::vector<std::string>{"/missing.txt"});
}

}  // namespace
}  // namespace game::test
