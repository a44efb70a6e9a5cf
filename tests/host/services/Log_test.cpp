/*
 * Checks the process-wide log: how a message reaches subscribers and stderr, and what happens when
 * handlers change the subscriptions, log again or throw. Handlers run during the logging call
 * itself, so the tests look at what they collected right after it. Subscribers and the echo switch
 * are shared state, which is why most handlers are held by a scoped subscription and the fixture
 * restores the switch.
 */
#include "host/services/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace host {
namespace {

struct Received {
  std::string message;
  std::string stack;
  LogType type;
};

// Saves the echo setting and turns it off, so test messages stay out of the output, then puts back
// what was there before.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    echo_ = Log::echoToStderr();
    Log::SetEchoToStderr(false);
  }
  void TearDown() override { Log::SetEchoToStderr(echo_); }
  bool echo_ = true;
};

TEST_F(LogTest, SubscribersGetMessageStackAndTypeInSubscriptionOrder) {
  std::vector<std::string> order;
  std::vector<Received> got;
  ScopedLogSubscription a([&](const std::string& m, const std::string& s, LogType t) {
    order.push_back("a");
    got.push_back({m, s, t});
  });
  ScopedLogSubscription b([&](const std::string&, const std::string&, LogType) { order.push_back("b"); });

  Log::Info("info");
  Log::Warning("warn");
  Log::Error("err");
  // Write is the call that takes a stack text; the messages sent through Info arrive with an empty
  // one.
  Log::Write(LogType::Exception, "boom", "at frame 3");

  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, "info");
  EXPECT_EQ(got[0].type, LogType::Log);
  EXPECT_EQ(got[0].stack, "");
  EXPECT_EQ(got[1].type, LogType::Warning);
  EXPECT_EQ(got[2].type, LogType::Error);
  EXPECT_EQ(got[3].type, LogType::Exception);
  EXPECT_EQ(got[3].stack, "at frame 3");
  // Each message goes to all subscribers before the next is sent: four messages to two handlers
  // give four "a", "b" pairs.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "a", "b"}));
}

TEST_F(LogTest, UnsubscribeStopsDeliveryAndIgnoresUnknownTokens) {
  int calls = 0;
  Log::Token t = Log::Subscribe([&](const std::string&, const std::string&, LogType) { ++calls; });
  // 0 is reserved for "no subscription", as the refused null handler at the end of this test also
  // shows.
  ASSERT_NE(t, 0u);
  Log::Info("one");
  Log::Unsubscribe(t);
  Log::Unsubscribe(t);        // twice
  Log::Unsubscribe(987654u);  // never issued
  Log::Info("two");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Log::Subscribe(nullptr), 0u);
}

TEST_F(LogTest, HandlersMayUnsubscribeAndSubscribeWhileMessagesAreDelivered) {
  std::vector<std::string> seen;
  Log::Token self = 0;
  Log::Token late = 0;
  // self is captured by reference because the token is not known until Subscribe returns; it is
  // set by the time the first message arrives. The handler goes on using its captures after
  // removing itself, so the callable must stay alive until it returns.
  self = Log::Subscribe([&](const std::string& m, const std::string&, LogType) {
    seen.push_back("self:" + m);
    Log::Unsubscribe(self);
    late = Log::Subscribe([&](const std::string& m2, const std::string&, LogType) { seen.push_back("late:" + m2); });
  });
  ScopedLogSubscription other([&](const std::string& m, const std::string&, LogType) { seen.push_back("other:" + m); });

  Log::Info("1");
  Log::Info("2");
  // late is a plain token without a scope, and its handler refers to the local seen, so it must be
  // removed before the test ends.
  Log::Unsubscribe(late);

  // The removed handler ran once; the one added during "1" starts with "2".
  EXPECT_EQ(seen, (std::vector<std::string>{"self:1", "other:1", "other:2", "late:2"}));
}

TEST_F(LogTest, MessagesLoggedByAHandlerAreNotRedelivered) {
  int calls = 0;
  ScopedLogSubscription s([&](const std::string& m, const std::string&, LogType) {
    ++calls;
    // This warning is not delivered to the handler that is running, nor queued for later, so calls
    // stays at 1.
    Log::Warning("handler saw " + m);  // would recurse without a guard
  });
  Log::Info("x");
  EXPECT_EQ(calls, 1);
}

TEST_F(LogTest, AThrowingHandlerDoesNotBreakLaterMessages) {
  int calls = 0;
  bool fail = true;
  ScopedLogSubscription s([&](const std::string&, const std::string&, LogType) {
    ++calls;
    if (fail) throw std::runtime_error("handler failed");
  });
  // The exception reaches the code that logged the message. The state that suppresses nested
  // messages must be reset on this path too, or "second" would be swallowed and calls would stay
  // at 1.
  EXPECT_THROW(Log::Info("first"), std::runtime_error);
  fail = false;
  Log::Info("second");
  EXPECT_EQ(calls, 2);
}

TEST_F(LogTest, ScopedSubscriptionEndsWithItsScopeAndMoves) {
  // Compared with a starting count rather than 0, so subscribers from elsewhere do not matter.
  std::size_t before = Log::subscriberCount();
  {
    ScopedLogSubscription a([](const std::string&, const std::string&, LogType) {});
    ScopedLogSubscription b = std::move(a);
    // The moved-from object gives up its token, so the subscription is ended once, by b. The count
    // of before + 1 shows that moving neither adds nor drops a subscriber.
    EXPECT_EQ(a.token(), 0u);
    EXPECT_EQ(Log::subscriberCount(), before + 1);
  }
  EXPECT_EQ(Log::subscriberCount(), before);
}

TEST_F(LogTest, EchoToStderrCanBeSwitched) {
  Log::SetEchoToStderr(true);
  ::testing::internal::CaptureStderr();
  // Must be logged between the start and the end of the capture, and the switch set beforehand,
  // for the text to be caught.
  Log::Warning("visible");
  std::string on = ::testing::internal::GetCapturedStderr();
  Log::SetEchoToStderr(false);
  ::testing::internal::CaptureStderr();
  Log::Warning("hidden");
  std::string off = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(on, "[Warning] visible\n");
  EXPECT_EQ(off, "");
}

TEST_F(LogTest, EveryMessageIsOneLineWithoutTerminalControls) {
  std::vector<std::string> got;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType) { got.push_back(m); });
  // Escaping happens before delivery, so handlers receive the newline as \n and the escape byte as
  // \e, and one message cannot pass for two. Quotes are left alone.
  Log::Warning("object \"A\nB\x1b[2J\" unknown");
  Log::Info("caf\xc3\xa9");  // text outside ASCII stays as it is
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "object \"A\\nB\\e[2J\" unknown");
  EXPECT_EQ(got[1], "caf\xc3\xa9");
}

TEST(LogTypeNameTest, NamesEveryType) {
  const std::pair<LogType, const char*> cases[] = {{LogType::Error, "Error"},
                                                   {LogType::Assert, "Assert"},
                                                   {LogType::Warning, "Warning"},
                                                   {LogType::Log, "Log"},
                                                   {LogType::Exception, "Exception"}};
  // Compares the text, not the pointers, so the names need not be the same literals.
  for (auto [type, name] : cases) EXPECT_STREQ(LogTypeName(type), name);
}

}  // namespace
}  // namespace host
