// Outside text: the strict JSON parser, file reading and message escaping.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/services/StrictJson.h"
#include "host/services/TextEscape.h"
#include "host/services/TextFile.h"

namespace {

namespace fs = std::filesystem;

TEST(StrictJsonTest, RefusesDuplicateKeysAtAnyDepthAndInLargeObjects) {
  // Holds "k0" to "k99" and ends with a comma, so each case below adds one last member and the
  // closing brace. "k99" repeats the newest key and "k3" an early one, which shows that the whole
  // object is searched.
  std::string big = "{";
  for (int i = 0; i < 100; ++i) big += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  struct Case {
    std::string text;
    const char* expected;  // empty: accepted
  } cases[] = {
      {R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})", ""},  // the same key in different objects
      {R"({"a": 1, "a": 2})", "malformed JSON: duplicate key \"a\""},
      {R"({"x": [{"y": {"z": 1, "z": 2}}]})", "duplicate key \"z\""},
      {big + "\"k99\": 0}", "duplicate key \"k99\""},  // found through the set of a large object
      {big + "\"k3\": 0}", "duplicate key \"k3\""},
      {big + "\"new\": 0}", ""},
      {"{\"a\\u001b[2J\": 1, \"a\\u001b[2J\": 2}", "duplicate key \"a\\e[2J\""},  // escaped in the message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // Runs each text through both document types, since sorted and insertion-ordered objects store
    // their keys differently and must refuse the same input.
    for (int ordered = 0; ordered < 2; ++ordered) {
      std::string error;
      bool ok = ordered ? host::ParseStrictJson(c.text, *std::make_unique<nlohmann::ordered_json>(), error)
                        : host::ParseStrictJson(c.text, *std::make_unique<nlohmann::json>(), error);
      // An empty expected string starts with its terminating zero, so this comparison means
      // "should be accepted".
      EXPECT_EQ(ok, *c.expected == 0) << error;
      if (*c.expected) {
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
      }
    }
  }
}

TEST(StrictJsonTest, BuildsTheSameDocumentAsAPlainParseKeepingKeyOrder) {
  // The last number is 2^64 - 1, the largest unsigned 64-bit value. It does not fit a signed
  // integer, and a double would round it.
  const char* text = R"({"z": [1, -2, 3.5, 1e300, true, null, "s\n"], "a": {"q": {}, "p": []}, "m": 18446744073709551615})";
  nlohmann::ordered_json strict;
  std::string error;
  ASSERT_TRUE(host::ParseStrictJson(text, strict, error)) << error;
  EXPECT_EQ(strict, nlohmann::ordered_json::parse(text));
  // A sorted object would start with "a" instead.
  EXPECT_EQ(strict.begin().key(), "z");  // insertion order kept
  EXPECT_TRUE(strict["m"].is_number_unsigned());
}

TEST(StrictJsonTest, ReportsWhereTheTextIsMalformedAndBoundsTheDepth) {
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {"{\"a\": [1,\n 2,,]}", "malformed JSON at line 2, column 4"},
      {"", "malformed JSON at line 1, column 1"},
      {"{} x", "malformed JSON at line 1, column 4"},
      {"[1e400]", "number overflow"},
      {std::string(257, '[') + std::string(257, ']'), "malformed JSON: nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    nlohmann::json doc;
    std::string error;
    EXPECT_FALSE(host::ParseStrictJson(c.text, doc, error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  nlohmann::json deep;
  std::string error;
  // Exactly 256 levels still pass, so together with the 257 case this pins the limit from both
  // sides.
  EXPECT_TRUE(host::ParseStrictJson(std::string(256, '[') + std::string(256, ']'), deep, error)) << error;
}

TEST(TextEscapeTest, ControlCharactersAndBrokenUtf8BecomeEscapes) {
  struct Case {
    // Strings rather than char pointers, so that the NUL case can carry its full length of 8
    // bytes.
    std::string in, out;
  } cases[] = {
      {"plain name", "plain name"},
      {"two\nlines", "two\\nlines"},
      {"clear\x1b[2Jscreen\r\t", "clear\\e[2Jscreen\\r\\t"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b" "31m", "\\u009b31m"},  // C1 control sequence introducer, as UTF-8
      {"\x9b" "31m", "\\x9b31m"},       // the same as a raw byte
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97"},  // text is kept
      {"\xc3", "\\xc3"},                // cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::EscapeControls(c.in), c.out);
    // This holds because backslashes are not escaped themselves. The price is that the result
    // cannot be turned back: a real newline and a typed backslash followed by n look the same.
    EXPECT_EQ(host::EscapeControls(c.out), c.out) << "escaping twice changes nothing";
  }
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's files. Tests
    // within one process reuse the same path, so TearDown must remove it.
    dir_ = fs::temp_directory_path() / ("textfile_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(TextFileTest, OnlyRegularFilesWithoutNulAreRead) {
  fs::path fifo = dir_ / "fifo";
  // No writer ever opens this pipe, so a reader that used a plain blocking open would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::path socketPath = dir_ / "sock";
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  // Binding is what creates the socket file on disk; nothing needs to listen on it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The explicit length of 20 keeps what follows the NUL, where a plain literal would stop. The
  // JSON before it takes 15 bytes, hence offset 15 in the expected message. The temporary stream
  // closes at the end of the statement, so the data is on file before it is read.
  std::ofstream(dir_ / "nul.json", std::ios::binary) << std::string("{\"objects\": []}\0junk", 20);
  std::ofstream(dir_ / "good.json", std::ios::binary) << "{}";
  // One byte over the limit of 100 passed to ReadTextFile below.
  std::ofstream(dir_ / "big.json", std::ios::binary) << std::string(101, ' ');
  struct Case {
    fs::path path;
    host::TextFileStatus status;
    const char* problem;
  } cases[] = {
      {dir_, host::TextFileStatus::NotRegular, "it is a directory, not a regular file"},
      {fifo, host::TextFileStatus::NotRegular, "it is a FIFO (named pipe), not a regular file"},  // never blocks
      {socketPath, host::TextFileStatus::Unreadable, "cannot be opened"},  // sockets refuse open()
      {"/dev/null", host::TextFileStatus::NotRegular, "it is a character device"},
      {dir_ / "missing", host::TextFileStatus::Missing, "it does not exist"},
      {dir_ / "nul.json", host::TextFileStatus::HasNul, "it contains a NUL byte at offset 15"},
      {dir_ / "big.json", host::TextFileStatus::TooLarge, "larger than 100 bytes"},
      {dir_ / "good.json", host::TextFileStatus::Ok, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Starts non-empty to prove that a failed read clears the output rather than leaving old
    // content for the caller to use.
    std::string text = "stale";
    host::TextFileResult r = host::ReadTextFile(c.path.string(), 100, text);
    EXPECT_EQ(r.status, c.status) << r.problem;
    // An empty expected problem is found in any string, so for good.json the status and the text
    // decide.
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    EXPECT_EQ(text, c.status == host::TextFileStatus::Ok ? "{}" : "");
  }
  ::close(sock);
}

}  // namespace

namespace {

TEST_F(TextFileTest, BinaryFilesKeepTheirNulBytesAndRefuseWhatIsNotAFile) {
  // The length of 9 is needed to keep the two NUL bytes and the byte after them.
  const std::string data("GIF89a\0\0\x01", 9);
  std::ofstream(dir_ / "image.gif", std::ios::binary) << data;
  fs::path fifo = dir_ / "asset.svtm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string bytes;
  EXPECT_TRUE(host::ReadFileBytes((dir_ / "image.gif").string(), 100, bytes));
  EXPECT_EQ(bytes, data);
  // bytes still holds the image from the read above, so finding it empty afterwards shows that a
  // refusal clears it.
  host::TextFileResult r = host::ReadFileBytes(fifo.string(), 100, bytes);  // returns at once
  EXPECT_EQ(r.status, host::TextFileStatus::NotRegular);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
