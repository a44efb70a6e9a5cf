// Web requests against the project's loopback feed server: downloads finish
// off the main thread, and every limit ends a request as failed with a reason.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/services/WebRequest.h"
#include "tests/game/feed/FeedServer.h"

namespace host::test {
namespace {

// These tests send requests to a FeedServer that lives inside the test and watch them from the
// test thread. Each request works in the background, so WaitDone polls every 5 ms until it
// finishes or a steady-clock deadline passes. IsDone is asked once more at the end, so false means
// still unfinished, not failed; success is judged afterwards by ok() and error(). The server is
// declared before the requests, so it outlives them.
bool WaitDone(const WebRequest& request, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return request.IsDone();
}

TEST(WebRequest, DownloadsAndFailsWithReasons) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  server.Write("big.bin", std::string(5000, 'x'));

  auto feed = WebRequest::Get(server.Url("feed.txt"));
  ASSERT_TRUE(WaitDone(*feed));
  EXPECT_TRUE(feed->ok()) << feed->error();
  EXPECT_EQ(feed->status(), 200);
  EXPECT_NE(feed->body().find("app_package"), std::string::npos);
  EXPECT_EQ(feed->body().find("127.0.0.1:PORT"), std::string::npos);  // the server put in its own address

  struct Case {
    const char* what;
    std::string url;
    WebRequestLimits limits;
    const char* reason;
  };
  // Each limit is changed alone: 1000 bytes against a 5000-byte file, and 300 ms against an
  // address that never answers, far inside WaitDone's 10 seconds.
  WebRequestLimits small;
  small.maxBytes = 1000;
  WebRequestLimits quick;
  quick.totalTimeoutMs = 300;
  // Each reason is only a fragment searched for in the error text; "imed out" matches with either
  // a capital or a small t.
  const Case cases[] = {
      {"missing file", server.Url("nothing-here.txt"), {}, "404"},
      {"larger than the limit", server.Url("big.bin"), small, "larger than 1000 bytes"},
      {"never answered", server.Url("hang/feed.txt"), quick, "imed out"},
      {"not http", "file:///etc/passwd", {}, "only http and https"},
      {"no host", "http://", {}, "only http and https"},
      {"space in the address", "http://127.0.0.1/a b", {}, "only http and https"},
  };
  for (const Case& c : cases) {
    auto request = WebRequest::Get(c.url, c.limits);
    ASSERT_TRUE(WaitDone(*request)) << c.what;
    EXPECT_FALSE(request->ok()) << c.what;
    EXPECT_TRUE(request->body().empty()) << c.what;
    EXPECT_NE(request->error().find(c.reason), std::string::npos) << c.what << ": " << request->error();
  }
}

TEST(WebRequest, CancelEndsARequestThatNeverAnswers) {
  feed_test::FeedServer server;
  ASSERT_TRUE(server.running());
  auto request = WebRequest::Get(server.Url("hang/x"));
  // The pause gives the request time to start, so Cancel is tried on one that is under way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(request->IsDone());  // the caller was never held up
  request->Cancel();
  ASSERT_TRUE(WaitDone(*request, 5.0));
  EXPECT_EQ(request->error(), "cancelled");
}

}  // namespace
}  // namespace host::test
