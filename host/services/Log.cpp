/*
 * Passes each message to stderr, if echo is on, and then to the subscribed handlers in the order
 * they subscribed. All of it shares one state behind a recursive mutex that stays locked while
 * handlers run, so other threads wait, but a handler may itself log, subscribe or unsubscribe. To
 * keep the list stable meanwhile, removal only marks an entry, and marked entries are erased once
 * no dispatch is running.
 */
#include "host/services/Log.h"

#include "host/services/TextEscape.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace host {

namespace {

struct Subscriber {
  Log::Token token;
  Log::Handler handler;
  bool removed;
};

struct LogState {
  std::recursive_mutex mutex;
  std::vector<Subscriber> subscribers;
  Log::Token nextToken = 1;
  int dispatchDepth = 0;  // > 0 while handlers run
  bool needsCompaction = false;
  // Atomic, so the switch can be read and set without taking the mutex.
  std::atomic<bool> echo{true};
};

LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging may happen during static teardown
  return *state;
}

void Echo(LogType type, const std::string& message) {
  if (!State().echo.load(std::memory_order_relaxed)) return;
  std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Log::Info(std::string message) { Write(LogType::Log, std::move(message)); }
void Log::Warning(std::string message) { Write(LogType::Warning, std::move(message)); }
void Log::Error(std::string message) { Write(LogType::Error, std::move(message)); }

void Log::Write(LogType type, std::string message, std::string stackText) {
  // One message is one line: names and values from files may carry newlines
  // or terminal controls.
  for (unsigned char c : message)
    if (c < 0x20 || c >= 0x7F) {
      // The loop must end here, because assigning the new text invalidates the iterators it runs
      // on.
      message = EscapeControls(message);
      break;
    }
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  Echo(type, message);
  // A message logged from inside a handler is echoed but not dispatched, or a handler that logs
  // would call itself without end.
  if (s.dispatchDepth > 0) return;
  // Restores the state even if a handler throws.
  struct Dispatch {
    LogState& s;
    explicit Dispatch(LogState& st) : s(st) { ++s.dispatchDepth; }
    ~Dispatch() {
      if (--s.dispatchDepth == 0 && s.needsCompaction) {
        std::erase_if(s.subscribers, [](const Subscriber& sub) { return sub.removed; });
        s.needsCompaction = false;
      }
    }
  } dispatch(s);
  // Handlers added meanwhile wait for the next message; removed ones are skipped.
  const std::size_t count = s.subscribers.size();
  // Goes by index, since a handler that subscribes may reallocate the vector and break iterators.
  for (std::size_t i = 0; i < count; ++i) {
    if (s.subscribers[i].removed) continue;
    // Copy: the vector may grow (and move) while the handler runs.
    Handler h = s.subscribers[i].handler;
    h(message, stackText, type);
  }
}

Log::Token Log::Subscribe(Handler handler) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (!handler) return 0;
  // Tokens start at 1, which leaves 0 to mean that an empty handler was refused.
  Token t = s.nextToken++;
  s.subscribers.push_back({t, std::move(handler), false});
  return t;
}

void Log::Unsubscribe(Token token) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (auto& sub : s.subscribers) {
    if (sub.token == token && !sub.removed) {
      // Only marked, because erasing would shift the entries under a running dispatch loop. An
      // unknown or already removed token changes nothing.
      sub.removed = true;
      s.needsCompaction = true;
    }
  }
  // Outside a dispatch the entry goes at once; otherwise the Dispatch destructor erases it.
  if (s.dispatchDepth == 0 && s.needsCompaction) {
    std::erase_if(s.subscribers, [](const Subscriber& sub) { return sub.removed; });
    s.needsCompaction = false;
  }
}

std::size_t Log::subscriberCount() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::size_t n = 0;
  for (auto& sub : s.subscribers) n += sub.removed ? 0 : 1;
  return n;
}

void Log::SetEchoToStderr(bool on) { State().echo.store(on, std::memory_order_relaxed); }
bool Log::echoToStderr() { return State().echo.load(std::memory_order_relaxed); }

}  // namespace host
