/*
 * Exercises a store of named integers kept in a JSON file, mostly by changing values through one
 * SettingsStore and opening a second one on the same path to see what reached the disk. Each
 * fixture test works in its own folder, with a log subscription that gathers warnings and errors
 * in problems_, so a test can check how often the store complained as well as what it saved.
 * Failures are provoked from outside: damaged bytes, a folder sitting where the temporary file
 * belongs, removed permissions, a hook that stops a save before the rename, and a child process
 * killed while writing. The last tests cover the static StoredSettings facade, whose open store
 * outlives a single test, and the default path derived from environment variables.
 */
#include "host/services/StoredSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/services/Log.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened reads as an
// empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are in the file before the caller opens a store on it.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A fresh folder per test, and the log messages written meanwhile.
class StoredSettingsTest : public ::testing::Test {
 protected:
  // The process id and test name keep runs that overlap out of each other's folders. The folder is
  // still removed first, because ids are reused and an earlier run may have left files behind.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("solvane-settings-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "settings.json";
    sub_ = ScopedLogSubscription([this](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Warning || t == LogType::Error) problems_.push_back(m);
    });
  }
  // Permissions come back before the removal, since a test may have made the folder read-only and
  // its entries could not be deleted then. The error_code overloads keep a failed clean-up from
  // throwing.
  void TearDown() override {
    sub_.Reset();
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
    Log::SetEchoToStderr(true);
  }
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> out;
    // Searching backwards from position 0 can only match at the start of the name, so this is a
    // prefix test.
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
  }
  // Must equal the name the store gives its own temporary: tests block a write by putting a folder
  // here. The id is that of the calling process, so a forked child writes to a different name.
  fs::path TempPath() const { return dir_ / (".settings.json.tmp-" + std::to_string(::getpid())); }

  fs::path dir_, file_;
  // Declared before sub_, whose callback appends to it; members are destroyed in reverse order, so
  // the subscription goes first.
  std::vector<std::string> problems_;
  ScopedLogSubscription sub_;
};

TEST_F(StoredSettingsTest, MissingFileStartsEmptyAndChangesPersistAtOnce) {
  SettingsStore s(file_);
  // Asking with a fallback returns the fallback without storing it, which is why HasKey stays
  // false afterwards.
  EXPECT_EQ(s.GetInt("Coins", 7), 7);
  EXPECT_FALSE(s.HasKey("Coins"));
  EXPECT_FALSE(fs::exists(file_));  // nothing written before a change

  s.SetInt("Coins", 1500);
  s.SetInt("Car2Unlock", 1);
  s.SetInt("Min", INT_MIN);
  s.SetInt("Max", INT_MAX);
  s.DeleteKey("Car2Unlock");

  // A second store (as after a crash and restart) sees every change.
  SettingsStore reopened(file_);
  // The first store is still open and Save was never called, so these values can only come from
  // writes made by SetInt and DeleteKey themselves.
  EXPECT_EQ(reopened.GetInt("Coins", 0), 1500);
  EXPECT_FALSE(reopened.HasKey("Car2Unlock"));
  EXPECT_EQ(reopened.GetInt("Min"), INT_MIN);
  EXPECT_EQ(reopened.GetInt("Max"), INT_MAX);
  EXPECT_TRUE(problems_.empty());
  EXPECT_TRUE(FilesStartingWith(".settings.json.tmp").empty());  // no temporary left behind
}

TEST_F(StoredSettingsTest, UntrustedKeysRoundTripExactly) {
  // Keys that would break a writer that pasted them into JSON unescaped. The explicit length 8
  // keeps the zero byte inside its key; without it the string would end after "nul".
  const std::vector<std::string> keys = {"2BodyColor",         "quote\"inside",     "back\\slash",
                                         "new\nline\ttab",     std::string("nul\0byte", 8),
                                         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "}{\"ints\":[]",  "   "};
  {
    SettingsStore s(file_);
    // Every key gets its own nonzero number, so two keys merged into one or swapped on the way
    // through the file would show.
    for (std::size_t i = 0; i < keys.size(); ++i) s.SetInt(keys[i], static_cast<int>(i) + 1);
  }
  SettingsStore reopened(file_);
  ASSERT_EQ(reopened.values().size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(reopened.GetInt(keys[i]), static_cast<int>(i) + 1) << i;
  EXPECT_TRUE(reopened.setAsidePath().empty());
}

TEST_F(StoredSettingsTest, KeysThatCannotBeStoredAreRefused) {
  SettingsStore s(file_);
  // The empty key, then byte sequences that are not valid UTF-8 and so have no place in JSON text.
  // Each refusal must log exactly one message, hence the clearing per key.
  for (std::string bad : {std::string(), std::string("\xff\xfe"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80")}) {
    problems_.clear();
    s.SetInt(bad, 5);
    EXPECT_FALSE(s.HasKey(bad));
    EXPECT_EQ(problems_.size(), 1u);
  }
  EXPECT_FALSE(fs::exists(file_));
}

// Damage covers more than broken syntax: well-formed JSON of the wrong shape and a version above 1
// are set aside too. The nested case has 100000 levels, enough to exhaust the stack of a reader
// that recursed once per level.
TEST_F(StoredSettingsTest, DamagedFilesAreMovedAsideIntactAndDefaultsUsed) {
  const std::pair<const char*, std::string> cases[] = {
      {"not JSON", "Coins=100"},
      {"truncated", "{\"format\": \"solvane.settings\", \"version\": 1, \"ints\": {\"Coins\": 10"},
      {"empty", ""},
      {"array", "[1, 2, 3]"},
      {"ints not a table", "{\"ints\": 5}"},
      {"future version", "{\"version\": 2, \"ints\": {\"Coins\": 1}}"},
      {"deeply nested", std::string(100000, '[') + std::string(100000, ']')},
      {"binary", std::string("\x00\x01\xff\xfe", 4)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    // Starting from an empty folder keeps the set-aside copy of the previous case out of this one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    problems_.clear();
    WriteFile(file_, bytes);

    SettingsStore s(file_);
    EXPECT_TRUE(s.values().empty());
    ASSERT_EQ(problems_.size(), 1u);
    ASSERT_FALSE(s.setAsidePath().empty());
    EXPECT_EQ(s.setAsidePath().parent_path(), dir_);
    // Only the prefix is compared, because the rest of the name varies from one damaged file to
    // the next.
    EXPECT_EQ(s.setAsidePath().filename().string().rfind("settings.json.corrupt-", 0), 0u);
    EXPECT_EQ(ReadFile(s.setAsidePath()), bytes);  // the player's file is kept byte for byte
    // The damaged file was moved, not copied, so its old name is free for the next save.
    EXPECT_FALSE(fs::exists(file_));

    // Playing on writes a fresh file and leaves the set-aside copy alone.
    s.SetInt("Coins", 3);
    EXPECT_EQ(SettingsStore(file_).GetInt("Coins"), 3);
    EXPECT_EQ(ReadFile(s.setAsidePath()), bytes);
  }
}

TEST_F(StoredSettingsTest, SecondDamagedFileInTheSameSecondGetsItsOwnName) {
  WriteFile(file_, "garbage one");
  SettingsStore first(file_);
  // The first store moved its file away, so this creates a new one. Both loads normally fall
  // within one second, where a name built from the time alone would make the second move replace
  // the first copy.
  WriteFile(file_, "garbage two");
  SettingsStore second(file_);
  ASSERT_FALSE(first.setAsidePath().empty());
  ASSERT_FALSE(second.setAsidePath().empty());
  EXPECT_NE(first.setAsidePath(), second.setAsidePath());
  EXPECT_EQ(ReadFile(first.setAsidePath()), "garbage one");
  EXPECT_EQ(ReadFile(second.setAsidePath()), "garbage two");
}

// Only whole numbers that fit an int survive: 3000000000 exceeds INT_MAX (2147483647), and 1.5, a
// string and true are not converted. Four bad entries still give one message, and the whole
// original is kept aside. The missing version does not make the file invalid.
TEST_F(StoredSettingsTest, ValidEntriesOfAPartlyBadFileAreKept) {
  const std::string bytes =
      R"({"ints": {"Coins": 120000, "Name": "x", "Big": 3000000000, "Neg": -5, "Frac": 1.5, "Flag": true}})";
  WriteFile(file_, bytes);
  SettingsStore s(file_);
  EXPECT_EQ(s.GetInt("Coins"), 120000);
  EXPECT_EQ(s.GetInt("Neg"), -5);
  for (const char* bad : {"Name", "Big", "Frac", "Flag"}) EXPECT_FALSE(s.HasKey(bad)) << bad;
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(ReadFile(s.setAsidePath()), bytes);
  // What could be saved is on disk already, without waiting for a change.
  SettingsStore reopened(file_);
  EXPECT_EQ(reopened.GetInt("Coins"), 120000);
  EXPECT_EQ(reopened.values().size(), 2u);
}

TEST_F(StoredSettingsTest, FailedWriteKeepsOldFileAndRetriesOnNextChange) {
  {
    SettingsStore s(file_);
    s.SetInt("Coins", 100);
  }
  const std::string before = ReadFile(file_);
  // A folder where the temporary file goes makes the write fail.
  fs::create_directory(TempPath());

  // Opened after the blocking folder was made, so that folder has to outlast the clean-up of
  // temporaries on load for the next write to fail.
  SettingsStore s(file_);
  s.SetInt("Coins", 250);
  EXPECT_FALSE(s.lastSaveSucceeded());
  EXPECT_EQ(s.GetInt("Coins"), 250);   // kept in memory
  EXPECT_EQ(ReadFile(file_), before);  // old values intact on disk
  EXPECT_EQ(problems_.size(), 1u);
  s.SetInt("Level", 2);
  EXPECT_EQ(problems_.size(), 1u);  // one warning per run of failures

  fs::remove(TempPath());
  // Normally an equal value is skipped. Here memory already holds Level 2 from the failed attempt,
  // so skipping would leave both Coins 250 and Level 2 off the disk.
  s.SetInt("Level", 2);  // same value, but the last write failed: written now
  EXPECT_TRUE(s.lastSaveSucceeded());
  SettingsStore reopened(file_);
  EXPECT_EQ(reopened.GetInt("Coins"), 250);
  EXPECT_EQ(reopened.GetInt("Level"), 2);
}

TEST_F(StoredSettingsTest, CrashBetweenWriteAndRenameLeavesTheOldValuesAndAHarmlessTemporary) {
  {
    SettingsStore s(file_);
    s.SetInt("Coins", 100);
    s.SetInt("Level", 3);
  }
  const std::string before = ReadFile(file_);

  // The process dies after the temporary is complete, before the rename.
  fs::path leftover;
  {
    SettingsStore s(file_);
    // Returning false stops the save between the finished temporary and the rename. The hook is
    // static and captures a local by reference, so it is cleared again before any other store
    // writes.
    SettingsStore::SetBeforeReplaceHook([&](const fs::path& temporary) {
      leftover = temporary;
      return false;
    });
    s.SetInt("Coins", 999);
    SettingsStore::SetBeforeReplaceHook(nullptr);
  }
  ASSERT_FALSE(leftover.empty());
  ASSERT_TRUE(fs::exists(leftover));
  EXPECT_NE(ReadFile(leftover).find("999"), std::string::npos) << "the new values were written in full";
  EXPECT_EQ(ReadFile(file_), before);
  // A restarted process has another id, so the leftovers it meets belong to
  // earlier runs that no longer run: one complete, one cut off mid-write.
  const fs::path earlier = dir_ / ".settings.json.tmp-4000000";
  const fs::path cutOff = dir_ / ".settings.json.tmp-4000001";
  // The complete leftover is copied under another process id, while the original stays under our
  // own, so the next load meets both kinds.
  fs::copy_file(leftover, earlier);
  WriteFile(cutOff, R"({"format": "solvane.settings", "ints": {"Coi)");
  problems_.clear();

  SettingsStore restarted(file_);
  EXPECT_EQ(restarted.GetInt("Coins"), 100);
  EXPECT_EQ(restarted.GetInt("Level"), 3);
  EXPECT_TRUE(restarted.setAsidePath().empty());
  EXPECT_TRUE(problems_.empty());
  restarted.SetInt("Coins", 120);  // writing goes on as usual
  EXPECT_TRUE(restarted.lastSaveSucceeded());
  EXPECT_FALSE(fs::exists(TempPath())) << "our own leftover was replaced by the rename";
  EXPECT_FALSE(fs::exists(earlier)) << "leftovers of writers that no longer run are removed on load";
  EXPECT_FALSE(fs::exists(cutOff));
  SettingsStore again(file_);
  EXPECT_EQ(again.GetInt("Coins"), 120);
  EXPECT_EQ(again.GetInt("Level"), 3);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(StoredSettingsTest, LoadRemovesOnlyTheStaleTemporariesOfItsOwnStore) {
  // The flag states whether one load must delete the file. The names differ in whose process id
  // they carry, which store they belong to, and whether the suffix is a number at all.
  struct Leftover {
    std::string name;
    bool removed;
  } leftovers[] = {
      {".settings.json.tmp-4000000", true},                               // a writer that no longer runs
      {".settings.json.tmp-" + std::to_string(::getpid()), true},         // this process's stopped write
      {".settings.json.tmp-" + std::to_string(::getppid()), false},       // a live writer, mid-write
      {".other.json.tmp-4000000", false},                                 // another store's
      {".settings.json.tmp-notanumber", false},                           // not a temporary of ours
      {"settings.json.tmp-4000000", false},
  };
  for (const Leftover& l : leftovers) WriteFile(dir_ / l.name, "{}");
  // A live writer's temporary that has been there far too long is stale as well.
  WriteFile(dir_ / ".settings.json.tmp-1", "{}");
  // Process 1 runs for as long as a Unix system is up, so only age can make this file stale.
  // Setting its time back two hours avoids waiting for that.
  fs::last_write_time(dir_ / ".settings.json.tmp-1", fs::file_time_type::clock::now() - std::chrono::hours(2));
  SettingsStore s(file_);
  for (const Leftover& l : leftovers) EXPECT_EQ(fs::exists(dir_ / l.name), !l.removed) << l.name;
  EXPECT_FALSE(fs::exists(dir_ / ".settings.json.tmp-1"));
  EXPECT_TRUE(problems_.empty());
}

// A child process rewrites the settings as fast as it can and is killed at a
// random moment; each time the file holds one complete state (the two keys
// are written one change at a time, so they differ by at most one), never less
// than before, and the next load leaves no temporary behind.
TEST_F(StoredSettingsTest, AWriterKilledAtRandomMomentsLeavesTheOldOrTheNewState) {
  {
    SettingsStore seed(file_);
    // A larger file makes each write take longer, so more of the kills land in the middle of one.
    for (int i = 0; i < 200; ++i) seed.SetInt("Filler" + std::to_string(i), i);  // a write of a few kilobytes
  }
  // The fixed seed repeats the same delays in each run, though where a kill lands still depends on
  // scheduling.
  std::mt19937 random(19);
  int previous = 0;
  for (int trial = 0; trial < 40; ++trial) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child never leaves this block: its loop has no exit, so it ends only by the signal and
    // cannot run the parent's checks.
    if (child == 0) {
      Log::SetEchoToStderr(false);
      SettingsStore s(file_);
      // Without this the gap could grow past one. Killed at Coins 8 and Mirror 7, the next child
      // would write Coins 9 first, and a kill right then would leave 9 and 7.
      s.SetInt("Mirror", s.GetInt("Coins"));  // finishes the state a killed writer left half-way
      for (int k = s.GetInt("Coins");;) {
        ++k;
        s.SetInt("Coins", k);
        s.SetInt("Mirror", k);
      }
    }
    ::usleep(useconds_t(std::uniform_int_distribution<int>(500, 40000)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Until the child is reaped its process id remains taken, and a load keeps temporaries whose
    // writer seems alive. Waiting also ensures no write is still under way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    SettingsStore after(file_);
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_TRUE(after.setAsidePath().empty()) << "the file was never found damaged";
    int coins = after.GetInt("Coins"), mirror = after.GetInt("Mirror");
    EXPECT_TRUE(coins == mirror || coins == mirror + 1) << coins << " / " << mirror;
    // Equality is allowed because the child may be killed before its first increment reaches the
    // disk.
    EXPECT_GE(coins, previous);
    EXPECT_EQ(after.GetInt("Filler199"), 199);
    EXPECT_TRUE(FilesStartingWith(".settings.json.tmp-").empty()) << "the dead writer's temporary is cleaned up";
    previous = coins;
  }
  EXPECT_GT(previous, 0) << "the writer got some writes done";
  EXPECT_TRUE(problems_.empty());
}

TEST_F(StoredSettingsTest, UnchangedValuesAreNotRewritten) {
  SettingsStore s(file_);
  s.SetInt("Coins", 5);
  fs::create_directory(TempPath());  // any write attempt would now fail and warn
  s.SetInt("Coins", 5);
  // Deleting a key that is absent counts as no change either, so it must not touch the disk.
  s.DeleteKey("NeverSet");
  EXPECT_TRUE(problems_.empty());
  EXPECT_TRUE(s.lastSaveSucceeded());
}

TEST_F(StoredSettingsTest, FileThatCannotBeMovedAsideIsNeverOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  WriteFile(file_, "not settings");
  // Renaming a file needs write permission on its folder. Read and execute remain, so the store
  // can still open the file and find it damaged, but cannot move it aside.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  SettingsStore s(file_);
  EXPECT_TRUE(s.setAsidePath().empty());
  s.SetInt("Coins", 9);
  EXPECT_EQ(s.GetInt("Coins"), 9);
  EXPECT_FALSE(s.Save());
  // Write access is given back before the comparison.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadFile(file_), "not settings");
}

TEST_F(StoredSettingsTest, SavedFileIsReadableJson) {
  SettingsStore s(file_);
  s.SetInt("Coins", 42);
  EXPECT_TRUE(s.Save());
  // Parsing with the library directly, not through a store, checks the layout itself: values under
  // "ints" and a version beside it.
  auto doc = nlohmann::json::parse(ReadFile(file_));
  EXPECT_EQ(doc["ints"]["Coins"], 42);
  EXPECT_EQ(doc["version"], 1);
}

TEST_F(StoredSettingsTest, DeleteAllEmptiesTheFile) {
  SettingsStore s(file_);
  s.SetInt("a", 1);
  s.SetInt("b", 2);
  s.DeleteAll();
  EXPECT_TRUE(SettingsStore(file_).values().empty());
}

TEST_F(StoredSettingsTest, FacadeUsesTheOpenedStore) {
  StoredSettings::OpenInMemory();
  StoredSettings::SetInt("Coins", 1);
  EXPECT_EQ(StoredSettings::GetInt("Coins"), 1);
  EXPECT_TRUE(StoredSettings::Save());
  EXPECT_FALSE(StoredSettings::store().persistent());

  StoredSettings::Open(file_);
  EXPECT_FALSE(StoredSettings::HasKey("Coins"));  // memory values do not carry over
  StoredSettings::SetInt("Coins", 77);
  // Going through an in-memory store first discards the open one, so the 77 below must have come
  // from the file.
  StoredSettings::OpenInMemory();
  StoredSettings::Open(file_);
  EXPECT_EQ(StoredSettings::GetInt("Coins"), 77);
  StoredSettings::DeleteKey("Coins");
  EXPECT_FALSE(SettingsStore(file_).HasKey("Coins"));
  // Leaves the shared store in memory, so nothing later writes to the folder that TearDown
  // removes.
  StoredSettings::OpenInMemory();
}

// Sets an environment variable for one scope (nullptr unsets it).
class EnvVar {
 public:
  // The old value is copied into a string because the pointer from getenv may become invalid once
  // the variable is changed.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~EnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name has to outlive this object; string literals do.
  const char* name_;
  // Empty means the variable was unset, which the destructor restores differently from one set to
  // "".
  std::optional<std::string> old_;
};

// An absolute XDG_DATA_HOME wins; unset, empty or relative, it gives way to .local/share under
// HOME. An id that is empty or contains a slash is replaced by a fixed folder name, so it cannot
// lead out of the data folder. With neither variable set the path is empty.
TEST(StoredSettingsPathTest, FollowsTheUserDataFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* id;
    const char* expected;
  };
  const Case cases[] = {
      {"/data", "/home/p", "drift", "/data/drift/settings.json"},
      {nullptr, "/home/p", "drift", "/home/p/.local/share/drift/settings.json"},
      {"", "/home/p", "drift", "/home/p/.local/share/drift/settings.json"},
      {"relative/dir", "/home/p", "drift", "/home/p/.local/share/drift/settings.json"},
      {"/data", "/home/p", "../escape", "/data/solvane/settings.json"},
      {"/data", "/home/p", "a/b", "/data/solvane/settings.json"},
      {"/data", "/home/p", "", "/data/solvane/settings.json"},
      {nullptr, nullptr, "drift", ""},
  };
  for (const Case& c : cases) {
    // Both variables are restored at the end of each pass, so no case sees the values of the one
    // before.
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(SettingsStore::DefaultPath(c.id).string(), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)") << " " << c.id;
  }
}

}  // namespace
}  // namespace host
