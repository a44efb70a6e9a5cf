// The feed parser and the slot table: which app each slot button opens and
// which picture it plays, and that any text ends the parse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/API_Manager.h"
#include "game/packages/store/StorePage.h"

namespace game::test {
namespace {

std::string Record(const std::string& id, const std::string& name, const std::string& gif, const std::string& package) {
  return "{\"app_id\": \"" + id + "\", \"app_name\": \"" + name + "\", \"app_gif\": \"" + gif +
         "\", \"app_package\": \"" + package + "\", \"app_owner\": \"Owner\"}";
}

std::string Feed(const std::vector<std::string>& records) {
  std::string text = "{\"apps\": [";
  for (std::size_t i = 0; i < records.size(); ++i) text += (i ? ", " : "") + records[i];
  return text + "]}";
}

std::string OwnPackage() { return StorePage::settings().packageId; }

TEST(FeedParser, SplitDataReadsTheValueAfterTheQuotedKey) {
  EXPECT_EQ(API_Manager::split_data("x \"app_id\": \"42\", more", "\"app_id\"", 3, "\""), "42");
  // The text itself is left as it is, and a missing key or closing quote gives nothing.
  const std::string text = "{\"app_id\": \"7\"}";
  EXPECT_EQ(API_Manager::split_data(text, "\"app_id\"", 3, "\""), "7");
  EXPECT_EQ(text, "{\"app_id\": \"7\"}");
  EXPECT_EQ(API_Manager::split_data(text, "\"app_gif\"", 3, "\""), "");
  EXPECT_EQ(API_Manager::split_data("{\"app_id\": \"7", "\"app_id\"", 3, "\""), "");
  EXPECT_EQ(API_Manager::split_data("{\"app_id\"", "\"app_id\"", 3, "\""), "");
}

TEST(FeedParser, SixRecordsGiveEverySlotItsOwnApp) {
  API_Manager manager;
  manager.ParseFeed(Feed({Record("1", "Quit", "q.gif", "com.a.quit"), Record("2", "Complete", "c.gif", "com.a.complete"),
                          Record("3", "Fail", "f.gif", "com.a.fail"), Record("4", "Pause", "p.gif", "com.a.pause"),
                          Record("5", "Main Menu", "m.gif", "com.a.menu"), Record("6", "Extra", "e.gif", "com.a.extra")}));
  ASSERT_EQ(manager.api.size(), 6u);
  EXPECT_EQ(manager.api[4].Name, "Main Menu");
  EXPECT_EQ(manager._id[5], "6");
  manager.AssignSlots();
  const char* packages[] = {"com.a.quit", "com.a.complete", "com.a.fail", "com.a.pause", "com.a.menu"};
  const char* gifs[] = {"q.gif", "c.gif", "f.gif", "p.gif", "m.gif"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(manager.SlotPackage(k), packages[k]) << "slot " << k;
    EXPECT_EQ(manager.SlotGif(k), gifs[k]) << "slot " << k;
  }
}

TEST(FeedParser, ThisAppsOwnSlotFallsBackAndLaterRecordsWin) {
  API_Manager manager;
  manager.ParseFeed(Feed({Record("1", "Quit", "q.gif", "com.a.quit"), Record("2", "Complete", "c.gif", "com.a.complete"),
                          Record("3", "Fail", "f1.gif", "com.a.fail1"), Record("4", "Pause", "p.gif", OwnPackage()),
                          Record("5", "Main Menu", "m.gif", "com.a.menu"), Record("6", "Fail", "f2.gif", "com.a.fail2"),
                          Record("7", "Extra", "http:\\/\\/host\\/e.gif", "com.a.extra")}));
  manager.AssignSlots();
  EXPECT_EQ(manager.SlotPackage(3), "com.a.extra");  // never advertises itself
  EXPECT_EQ(manager.SlotGif(3), "http://host/e.gif");  // and plays the fallback's picture, backslashes removed
  EXPECT_EQ(manager.SlotPackage(2), "com.a.fail2");
  EXPECT_EQ(manager.SlotGif(2), "f2.gif");
}

TEST(FeedParser, AnyTextEndsTheParse) {
  // Built by appending: GCC 12 misreads literal + string chains here at -O3.
  const std::string good = Record("1", "Quit", "q.gif", "com.a.quit");
  std::string unclosed = "[";
  unclosed += good;
  unclosed.resize(unclosed.size() - 2);
  std::string truncated = "[";
  truncated += good;
  truncated += ", {\"app_id\": \"2\", \"app_na";
  std::string manyIds(201, 'x');
  manyIds.front() = ' ';
  manyIds += "\"app_id\"\"app_id\"\"app_id\"\"app_owner\": \"\"";
  struct Case {
    const char* what;
    std::string text;
    std::size_t records;
  };
  const Case cases[] = {
      {"quoted key at position 0", good.substr(1), 0},
      {"empty", "", 0},
      {"no owner", "[{\"app_id\": \"1\", \"app_name\": \"Quit\"}]", 0},
      // Out of order, values come from wherever the keys stand; the record still ends the pass.
      {"owner before id", "[{\"app_owner\": \"x\", \"app_id\": \"1\"}]", 1},
      {"fields out of order", "[{\"app_owner\": \"o\", \"app_package\": \"p\", \"app_id\": \"1\", \"app_name\": \"n\"}]", 1},
      {"owner value never closed", unclosed, 0},
      {"truncated after a good record", truncated, 1},
      {"key without value", "[{\"app_id\"}, {\"app_owner\"}]", 0},
      {"only quotes", std::string(5000, '"'), 0},
      {"many ids, one owner", manyIds, 1},
  };
  for (const Case& c : cases) {
    API_Manager manager;
    manager.ParseFeed(c.text);  // must return
    EXPECT_EQ(manager.api.size(), c.records) << c.what;
    manager.AssignSlots();
    for (int k = 0; k < 5; ++k) (void)manager.SlotGif(k);
  }
}

TEST(FeedParser, SlotsTheFeedNeverFilledOpenNothing) {
  API_Manager manager;
  manager.ParseFeed(Feed({Record("1", "Main Menu", "m.gif", "com.a.menu")}));
  manager.AssignSlots();
  // One record: only index 0 of the per-slot lists exists, and it holds slot 0 (empty).
  EXPECT_EQ(manager.SlotPackage(0), "");
  EXPECT_EQ(manager.SlotPackage(4), "");
  EXPECT_EQ(manager.SlotGif(3), "");
}

}  // namespace
}  // namespace game::test
