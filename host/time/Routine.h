#pragma once
// Stepped routines: C++20 coroutines that a component starts and the frame
// loop resumes at fixed points of the frame.
//
//   Routine Blink() {
//     for (;;) {
//       light->enabled = !light->enabled;
//       co_await WaitSeconds(0.5f);
//     }
//   }
//   ...
//   RoutineHandle h = StartRoutine(Blink());
//
// A routine runs synchronously inside StartRoutine up to its first wait. It
// can wait for:
//   co_await NextFrame{};          after the OnFrame hooks of the next frame
//   co_await nullptr;              the same as NextFrame{}
//   co_await EndOfFrame{};         after render and GUI of this frame
//   co_await NextFixedStep{};      after the OnFixedStep hooks of the next fixed
//                                  step to run (from inside OnFixedStep hooks:
//                                  at the end of the current step's hooks)
//   co_await WaitSeconds(s);       s seconds of game time (scaled; frozen at time scale 0)
//   co_await WaitRealSeconds(s);   s seconds of real time (ignores the time scale)
//   co_await WaitUntil(pred);      checked once per frame, after the OnFrame hooks
//   co_await WaitWhile(pred);
//   co_await Other();              another routine, run to completion first
//   co_await thing;                any object with `bool IsDone() const`, polled
//                                  like WaitUntil (downloads and the like)
// Time waits and NextFrame resume in a later frame than the one they began
// in, even for zero seconds; a poll that already holds does not suspend.
//
// A component's routines end when it is destroyed or its object is
// deactivated (disabling just the component leaves them running); their
// frames are destroyed then, locals included. StartRoutine on an inactive
// object logs a warning and starts nothing.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace host {

// Identifies one started routine; the default value names none. Stopping a
// routine that has already ended is harmless.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

struct NextFrame {};
struct EndOfFrame {};
struct NextFixedStep {};
struct WaitSeconds {
  explicit WaitSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitRealSeconds {
  explicit WaitRealSeconds(float s) : seconds(s) {}
  float seconds;
};
// Resumes once the predicate returns true (WaitWhile: false). A predicate
// that already holds when the wait starts does not suspend at all.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool IsDone() const { return !predicate || predicate(); }
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  bool IsDone() const { return !predicate || !predicate(); }
  std::function<bool()> predicate;
};

// An object a routine can wait on by polling.
template <class T>
concept PolledWait = requires(const T& t) {
  { t.IsDone() } -> std::convertible_to<bool>;
};

struct RoutineState;  // scheduler bookkeeping of one started routine

enum class WaitKind : std::uint8_t { None, Frame, EndOfFrame, FixedStep, GameTime, RealTime, Poll };

namespace detail {
// Implemented by the scheduler (host/time/Routine.cpp).
void ArmWait(RoutineState* state, WaitKind kind, double seconds);
void ArmPoll(RoutineState* state, const void* object, bool (*isDone)(const void*));
std::coroutine_handle<> EnterChild(RoutineState* state, std::coroutine_handle<> parent,
                                   std::coroutine_handle<> child);
std::coroutine_handle<> LeaveChild(RoutineState* state, std::coroutine_handle<> parent);
void RoutineThrew(RoutineState* state);
}  // namespace detail

struct RoutinePromise;

// Return type of a stepped routine. Owns its coroutine frame; move-only.
class [[nodiscard]] Routine {
 public:
  using promise_type = RoutinePromise;
  using Handle = std::coroutine_handle<RoutinePromise>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // False for a default or moved-from routine.
  bool valid() const { return bool(handle_); }
  bool done() const { return !handle_ || handle_.done(); }

  // Hands the frame over (to the scheduler); the Routine becomes empty.
  Handle Release() { return std::exchange(handle_, nullptr); }

 private:
  friend struct RoutinePromise;
  friend struct RoutineChildAwaiter;
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = nullptr;
  }
  Handle handle_;
};

struct RoutineWaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

template <class T>
struct RoutinePollAwaiter {
  const T& object;
  bool await_ready() const { return bool(object.IsDone()); }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Runs the awaited routine inside the awaiting one's bookkeeping; the child's
// frame lives in the awaiter until the parent resumes.
struct RoutineChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return child.done(); }
  std::coroutine_handle<> await_suspend(Routine::Handle parent);
  void await_resume() const noexcept {}
};

struct RoutineFinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct RoutinePromise {
  RoutineState* state = nullptr;   // set when started or awaited
  std::coroutine_handle<> parent;  // routine awaiting this one, if any

  Routine get_return_object() { return Routine(Routine::Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  RoutineFinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() { detail::RoutineThrew(state); }

  RoutineWaitAwaiter await_transform(NextFrame) { return {WaitKind::Frame, 0.0}; }
  RoutineWaitAwaiter await_transform(std::nullptr_t) { return {WaitKind::Frame, 0.0}; }
  RoutineWaitAwaiter await_transform(EndOfFrame) { return {WaitKind::EndOfFrame, 0.0}; }
  RoutineWaitAwaiter await_transform(NextFixedStep) { return {WaitKind::FixedStep, 0.0}; }
  RoutineWaitAwaiter await_transform(WaitSeconds w) { return {WaitKind::GameTime, w.seconds}; }
  RoutineWaitAwaiter await_transform(WaitRealSeconds w) { return {WaitKind::RealTime, w.seconds}; }
  RoutineChildAwaiter await_transform(Routine&& child) { return {std::move(child)}; }
  // Awaiting a named routine takes it over; the variable is empty afterwards.
  RoutineChildAwaiter await_transform(Routine& child) { return {std::move(child)}; }
  // The object outlives the wait: a temporary lives until the end of the
  // full co_await expression, a named object for its whole scope.
  template <PolledWait T>
  RoutinePollAwaiter<T> await_transform(const T& object) {
    return {object};
  }
};

inline void RoutineWaitAwaiter::await_suspend(Routine::Handle h) const {
  detail::ArmWait(h.promise().state, kind, seconds);
}

template <class T>
void RoutinePollAwaiter<T>::await_suspend(Routine::Handle h) const {
  detail::ArmPoll(h.promise().state, &object,
                  [](const void* o) { return bool(static_cast<const T*>(o)->IsDone()); });
}

inline std::coroutine_handle<> RoutineChildAwaiter::await_suspend(Routine::Handle parent) {
  child.handle_.promise().parent = parent;
  child.handle_.promise().state = parent.promise().state;
  return detail::EnterChild(parent.promise().state, parent, child.handle_);
}

inline std::coroutine_handle<> RoutineFinalAwaiter::await_suspend(Routine::Handle h) const noexcept {
  return detail::LeaveChild(h.promise().state, h.promise().parent);
}

}  // namespace host
