#pragma once
// The host log: information, warnings and errors, delivered to subscribers and
// echoed to stderr. Main-thread use is the norm; calls from other threads are
// serialised.
#include <cstdint>
#include <functional>
#include <string>

namespace host {

// Kinds of log message, named as log listeners print them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

// "Error", "Assert", "Warning", "Log" or "Exception".
const char* LogTypeName(LogType type);

class Log {
 public:
  using Handler = std::function<void(const std::string& message, const std::string& stackText, LogType type)>;
  using Token = std::uint64_t;  // 0 is never a valid token

  static void Info(std::string message);
  static void Warning(std::string message);
  static void Error(std::string message);
  static void Write(LogType type, std::string message, std::string stackText = {});

  // Handlers run in subscription order. A message logged from inside a handler
  // is echoed but not handed to subscribers again, so a handler that logs
  // cannot recurse forever.
  static Token Subscribe(Handler handler);
  // Unknown or already removed tokens are ignored; safe inside a handler.
  static void Unsubscribe(Token token);
  static std::size_t subscriberCount();

  // Echo of every message to stderr (on by default; tests may silence it).
  static void SetEchoToStderr(bool on);
  static bool echoToStderr();
};

// Unsubscribes on destruction.
class ScopedLogSubscription {
 public:
  ScopedLogSubscription() = default;
  explicit ScopedLogSubscription(Log::Handler handler) : token_(Log::Subscribe(std::move(handler))) {}
  ~ScopedLogSubscription() { Reset(); }
  ScopedLogSubscription(ScopedLogSubscription&& o) noexcept : token_(o.token_) { o.token_ = 0; }
  ScopedLogSubscription& operator=(ScopedLogSubscription&& o) noexcept {
    if (this != &o) {
      Reset();
      token_ = o.token_;
      o.token_ = 0;
    }
    return *this;
  }
  ScopedLogSubscription(const ScopedLogSubscription&) = delete;
  ScopedLogSubscription& operator=(const ScopedLogSubscription&) = delete;
  void Reset() {
    if (token_ != 0) Log::Unsubscribe(token_);
    token_ = 0;
  }
  Log::Token token() const { return token_; }

 private:
  Log::Token token_ = 0;
};

}  // namespace host
