// The file log: every host message of an enable period lands in one file, in
// order, stamped with the local time, frame count, world tick, frame and
// fixed step lengths and its type; a file that cannot be written gives one
// warning and the program goes on.
#include "engine/debug/FileLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/core/SVEngine.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace fs = std::filesystem;

namespace SV {
namespace {

// Logs one line per frame and remembers the stamps it expects to see.
class FrameTalker : public host::Component {
 public:
  // Taken at the moment of the message, because both counters have moved on by the time the test
  // reads the file.
  struct Said {
    int frame, tick;
  };
  std::vector<Said> said;
  void OnFrame() override {
    // Recorded before the message is logged, so said.size() numbers the messages from 1 and
    // said[i] belongs to "frame message i + 1". It reads the world instance, so a world must exist
    // before a talker runs.
    said.push_back({host::Time::frameCount(), SVEngine::Instance()->PassCount()});
    host::Log::Info("frame message " + std::to_string(said.size()));
  }
};

// Binary mode keeps the \r\n pairs intact on platforms that translate line ends. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits at \r\n and drops the terminators. For "a\r\nb\r\n" start moves from 0 to 3 to 6, the
// text's size; a last line without its terminator would leave start short of the end. Empty text
// gives no lines and passes.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "the file ends with a whole line";
  return out;
}

class FileLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEngineTypes();
    // The process id and test name keep tests that run side by side out of each other's folders.
    dir = fs::temp_directory_path() /
          ("solvane-filelog-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    host::Log::SetEchoToStderr(false);
  }
  void TearDown() override {
    // The echo switch is static and outlasts the fixture, so it is turned back on for the tests
    // that follow.
    host::Log::SetEchoToStderr(true);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(FileLoggerTest, MessagesOfSeveralFramesLandInOrderWithTheirStamps) {
  host::HeadlessHost host;
  host.Create("World")->AddComponent<SVEngine>();
  // The world runs before the logger joins, so the stamps have to come from the host's and world's
  // counters, not from a count the logger starts itself.
  host.Step(2);
  auto* logger = host.Create("Log")->AddComponent<FileLogger>();
  logger->folder = (dir / "logs").string();  // created on the first write
  auto* talker = host.Create("Talker")->AddComponent<FrameTalker>();
  host.Step(3);
  talker->SetEnabled(false);
  // Written between steps and with a stack text, unlike the talker's messages. It must still be
  // stamped, with the frame count as it stands after the last step.
  host::Log::Write(host::LogType::Warning, "outside a frame", "at Stack.Frame()");

  const fs::path file = logger->logName();
  EXPECT_EQ(file.parent_path(), dir / "logs");
  const std::vector<std::string> lines = Lines(ReadAll(file));
  ASSERT_EQ(lines.size(), 4u);
  // Groups 1 to 3 are the time, 4 the frame count, 5 the world tick, 6 the type and 7 the message
  // with its stack. Both step lengths must read 0.02.
  const std::regex shape(R"((\d\d):(\d\d):(\d\d) (\d{6}) (\d{6}) 0\.02 0\.02 (\w+): (.*))");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, shape));
    const int hour = std::stoi(m[1]);
    // The test does not know the wall-clock time of a message, so only the range is checked; 0 and
    // 13 to 23 cannot occur on this clock.
    EXPECT_TRUE(hour >= 1 && hour <= 12) << "12-hour clock";
    if (i < 3) {
      EXPECT_EQ(std::stoi(m[4]), talker->said[i].frame);
      EXPECT_EQ(std::stoi(m[5]), talker->said[i].tick);
      EXPECT_EQ(m[6], "Log");
      // The separator "; " is written even when no stack text follows it.
      EXPECT_EQ(m[7], "frame message " + std::to_string(i + 1) + "; ");
    } else {
      EXPECT_EQ(std::stoi(m[4]), host::Time::frameCount());
      EXPECT_EQ(m[6], "Warning");
      EXPECT_EQ(m[7], "outside a frame; at Stack.Frame()");
    }
  }
  EXPECT_EQ(talker->said[1].frame, talker->said[0].frame + 1);
  EXPECT_EQ(talker->said[1].tick, talker->said[0].tick + 1);

  // Disabled, it writes nothing; enabled again, it starts the file of its new enable time.
  logger->SetEnabled(false);
  host::Log::Info("not written");
  EXPECT_EQ(Lines(ReadAll(file)).size(), 4u);
}

TEST_F(FileLoggerTest, UnwritableFileGivesOneWarningAndTheProgramGoesOn) {
  host::HeadlessHost host;
  host.Create("World")->AddComponent<SVEngine>();
  fs::create_directories(dir);
  // A regular file in the middle of the path makes creating the folder fail whatever the user's
  // permissions are. The temporary stream closes at the end of this statement, so the file is in
  // place before the logger tries.
  std::ofstream(dir / "blocker") << "a file where the folder should be";
  auto* logger = host.Create("Log")->AddComponent<FileLogger>();
  logger->folder = (dir / "blocker" / "logs").string();

  std::vector<std::string> warnings;
  // Declared after warnings and so destroyed before it, which keeps the callback from reaching a
  // dead vector.
  host::ScopedLogSubscription listen([&](const std::string& m, const std::string&, host::LogType t) {
    if (t == host::LogType::Warning) warnings.push_back(m);
  });
  for (int i = 0; i < 5; ++i) {
    host::Log::Info("lost " + std::to_string(i));
    host.Step();
  }
  // Five messages are lost but one warning appears. The warning goes through the same host log
  // that the logger listens to, so it must not set off another.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("FileLogger: cannot write " + (dir / "blocker" / "logs").string()), std::string::npos)
      << warnings[0];
  EXPECT_TRUE(logger->writeFailing());

  // Once the folder can be made, the next message is written.
  fs::remove(dir / "blocker");
  host::Log::Info("written");
  host.Step();
  EXPECT_FALSE(logger->writeFailing());
  const std::vector<std::string> lines = Lines(ReadAll(logger->logName()));
  ASSERT_FALSE(lines.empty());
  // The first line is the new message: the five lost ones are not kept and written later.
  EXPECT_NE(lines[0].find("Log: written; "), std::string::npos);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST(FileLoggerFormat, LineStampsUseA12HourClockAndFixedWidths) {
  std::tm t{};
  t.tm_hour = 15;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(FileLogger::FormatLine(t, 42, 7, 0.016666668f, 0.02f, host::LogType::Error, "boom", "at X()"),
            "03:04:05 000042 000007 0.016667 0.02 Error: boom; at X()\r\n");
  // Midnight, hour 0, reads as 12, and so does noon below. The seconds are still the 5 set above.
  t.tm_hour = 0;
  // Six digits is a minimum width, so 1234567 is written in full and not cut.
  t.tm_min = 30;
  EXPECT_EQ(FileLogger::FormatLine(t, 1234567, 0, 0, 0.0001f, host::LogType::Exception, "", ""),
            "12:30:05 1234567 000000 0 0.0001 Exception: ; \r\n");
  t.tm_hour = 12;
  // The minus sign comes on top of the six digits, giving "-000003". The first 24 characters end
  // just after the tick and its space.
  EXPECT_EQ(FileLogger::FormatLine(t, -3, 0, 1, 1, host::LogType::Assert, "m", "s").substr(0, 24),
            "12:30:05 -000003 000000 ");
}

TEST(FileLoggerFormat, G5KeepsFiveSignificantDigits) {
  // Scientific form starts where the decimal exponent falls below -4 or reaches 5: 0.0001 and
  // 12345 stay plain, while 0.00001 and 100000 do not. 123456 rounds to 1.2346 at five digits, and
  // trailing zeros are dropped.
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.02f, "0.02"},          {0.016666668f, "0.016667"}, {1.0f / 3.0f, "0.33333"},
               {0.0f, "0"},              {12345.0f, "12345"},        {123456.0f, "1.2346E+05"},
               {100000.0f, "1E+05"},     {0.0001f, "0.0001"},        {0.00001f, "1E-05"},
               {-2.5f, "-2.5"}};
  for (const Case& c : cases) EXPECT_EQ(FileLogger::FormatG5(c.value), c.text) << c.value;
}

TEST(FileLoggerFormat, TextOutsideAsciiBecomesQuestionMarks) {
  EXPECT_EQ(FileLogger::ToAscii("plain text"), "plain text");
  // Two-byte and three-byte UTF-8 characters give one mark each and a four-byte one gives two,
  // which matches their lengths in UTF-16 units.
  EXPECT_EQ(FileLogger::ToAscii("caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"), "caf? ? ??");
  // Each byte that does not form a valid sequence gives its own mark: the stray FF and the C3
  // whose second byte is absent.
  EXPECT_EQ(FileLogger::ToAscii("bad \xFF\xC3"), "bad ??");
}

TEST(FileLoggerFormat, FileNameCarriesTheEnableTimeAndGoesToTheStateFolder) {
  FileLogger logger;
  logger.folder = "/var/tmp/logs";
  std::tm t{};
  // tm counts years from 1900 and months from 0, so month 11 is December.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 15;
  t.tm_min = 4;
  t.tm_sec = 5;
  // Lets mktime work out whether daylight saving applies, so converting back to local time gives
  // 15:04:05 again, which the file name shows as 030405.
  t.tm_isdst = -1;
  logger.dateValue = std::chrono::system_clock::from_time_t(std::mktime(&t));
  EXPECT_EQ(logger.logName(), fs::path("/var/tmp/logs/log20261224030405.txt"));

  const char* savedState = std::getenv("XDG_STATE_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied into strings at once, since setenv may invalidate what getenv returned. After that the
  // two pointers serve only to tell a set variable from an unset one.
  const std::string keepState = savedState ? savedState : "", keepHome = savedHome ? savedHome : "";
  // An empty or relative state path falls back to .local/state under the home folder, an id that
  // would climb out of the folder is replaced by "solvane", and with neither variable usable the
  // result is an empty path.
  struct Case {
    const char* state;
    const char* home;
    const char* id;
    const char* folder;
  } cases[] = {
      {"/xdg/state", "/home/u", "solvane", "/xdg/state/solvane"},
      {"", "/home/u", "solvane-game", "/home/u/.local/state/solvane-game"},
      {"relative/dir", "/home/u", "solvane", "/home/u/.local/state/solvane"},
      {"/xdg/state", "/home/u", "../escape", "/xdg/state/solvane"},
      {"", "", "solvane", ""},
  };
  for (const Case& c : cases) {
    setenv("XDG_STATE_HOME", c.state, 1);
    setenv("HOME", c.home, 1);
    EXPECT_EQ(FileLogger::DefaultFolder(c.id), fs::path(c.folder)) << c.state << " " << c.home << " " << c.id;
  }
  // A variable that was unset is unset again, because an empty value is not the same as none for
  // later tests in this process.
  if (savedState) setenv("XDG_STATE_HOME", keepState.c_str(), 1);
  else unsetenv("XDG_STATE_HOME");
  if (savedHome) setenv("HOME", keepHome.c_str(), 1);
  else unsetenv("HOME");
}

}  // namespace
}  // namespace SV
