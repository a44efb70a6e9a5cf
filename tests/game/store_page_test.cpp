// Store pages: the identifier pattern, percent-encoding, the settings, and
// that a headless run records instead of opening.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/RunLog.h"
#include "game/packages/ads/Ads.h"
#include "game/packages/store/StorePage.h"
#include "host/services/Log.h"

namespace game::test {
namespace {

// Checks the static StorePage and Ads functions with the run log in headless mode, where an opened
// page or a requested ad becomes a text entry to compare. Settings and run log are shared by the
// whole process, so the fixture copies the settings on entry, puts them back on exit and clears
// the log both times. Logged warnings are gathered by a subscription declared after the vector it
// fills, so it ends before the vector does.
class StorePageTest : public ::testing::Test {
 protected:
  StorePageTest() : saved_(StorePage::settings()) {
    RunLog::SetHeadless(true);
    RunLog::Clear();
  }
  ~StorePageTest() override {
    StorePage::Configure(saved_);
    RunLog::Clear();
  }
  std::vector<std::string> warnings;
  host::ScopedLogSubscription listen{[this](const std::string& m, const std::string&, host::LogType t) {
    if (t == host::LogType::Warning) warnings.push_back(m);
  }};

 private:
  StoreSettings saved_;
};

// The cases ask for two or more parts joined by dots, each starting with an ASCII letter and going
// on with letters, digits or underscores.
TEST_F(StorePageTest, PackageIdentifiersMustMatchTheStorePattern) {
  struct Case {
    const char* id;
    bool valid;
  };
  const Case cases[] = {{"com.solvane.driftgarage", true}, {"a.b", true},          {"com.Example_2.App9", true},
                        {"solvane", false},                {"", false},            {"com..app", false},
                        {".com.app", false},               {"com.app.", false},    {"com.9app", false},
                        {"com._app", false},               {"com.app&x=1", false}, {"com.app id", false},
                        {"com.app/../x", false},           {"com.äpp", false},     {"com.app%20", false}};
  for (const Case& c : cases) EXPECT_EQ(StorePage::IsValidPackageId(c.id), c.valid) << c.id;
}

TEST_F(StorePageTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(StorePage::PercentEncode("com.solvane_x-1~"), "com.solvane_x-1~");
  EXPECT_EQ(StorePage::PercentEncode("a b&c=d/e?f#g%h"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25h");
  // Encoding works byte by byte: the two UTF-8 bytes of one letter give two escapes, and a newline
  // is padded to two digits.
  EXPECT_EQ(StorePage::PercentEncode("\xc3\xa4\n\""), "%C3%A4%0A%22");
}

TEST_F(StorePageTest, TheDetailsPageIsBuiltFromTheStoreAddressAndTheIdentifier) {
  // The address ends in a slash, yet the expected page address has a single one before "store".
  ASSERT_TRUE(StorePage::Configure({"https://store.example.org/", "org.example.game"}));
  EXPECT_EQ(StorePage::DetailsUrl("org.example.other"), "https://store.example.org/store/apps/details?id=org.example.other");
  EXPECT_TRUE(StorePage::OpenOwnPage());
  EXPECT_EQ(RunLog::Take(), std::vector<std::string>{"open:https://store.example.org/store/apps/details?id=org.example.game"});
}

TEST_F(StorePageTest, AnIdentifierOutsideThePatternIsRefusedWithAWarningAndNothingOpens) {
  EXPECT_FALSE(StorePage::Open("com.evil&id=other"));
  EXPECT_FALSE(StorePage::DetailsUrl("x y").has_value());
  EXPECT_TRUE(RunLog::Take().empty());
  // One warning for each refused call, Open and then DetailsUrl.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("com.evil%26id%3Dother"), std::string::npos) << "shown encoded: " << warnings[0];
}

TEST_F(StorePageTest, StoreAddressesOtherThanPlainHttpAreRefused) {
  const StoreSettings before = StorePage::settings();
  for (const char* bad : {"ftp://x.org", "https://", "https:///path", "javascript:alert(1)", "https://x.org/?a=1",
                          "https://x.org/#f", "https://x .org", "file:///etc/passwd", "https://x.org/\"q"}) {
    EXPECT_FALSE(StorePage::Configure({bad, "a.b"})) << bad;
    // A refused Configure leaves the earlier settings in force.
    EXPECT_EQ(StorePage::settings().storeAddress, before.storeAddress);
  }
  EXPECT_TRUE(StorePage::Configure({"http://localhost:8080/shop", "a.b"}));
}

// The second case contains a good address, but the text has to start with it.
TEST_F(StorePageTest, TheDesktopOpenerRefusesAnythingButHttpAddresses) {
  for (const char* bad : {"-x", "--help https://x.org", "file:///etc/passwd", "https://x.org/a b", "$(rm -rf ~)"})
    EXPECT_FALSE(OpenWithDesktop(bad)) << bad;
}

TEST_F(StorePageTest, AdRequestsAreRecordedAndLoggedByTheDefaultProvider) {
  std::vector<std::string> infos;
  host::ScopedLogSubscription l([&](const std::string& m, const std::string&, host::LogType t) {
    if (t == host::LogType::Log) infos.push_back(m);
  });
  Ads::ShowInterstitial();
  Ads::ShowVideo();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(RunLog::Take(), (std::vector<std::string>{"ad:interstitial", "ad:video"}));
  EXPECT_EQ(infos, (std::vector<std::string>{"ads: interstitial requested", "ads: video requested"}));
}

}  // namespace
}  // namespace game::test
