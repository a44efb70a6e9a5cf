#include "host/time/Scheduler.h"

#include <algorithm>
#include <cassert>

#include "host/scene/Component.h"
#include "host/scene/Lifecycle.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace host {

namespace {

class TimeFacadeClock final : public SchedulerClock {
 public:
  double GameTime() const override { return Time::timeAsDouble(); }
  double RealTime() const override { return Time::realtimeSinceStartupAsDouble(); }
};

const TimeFacadeClock kTimeFacadeClock;

// Smallest repeat interval of a repeating delayed call; anything shorter would
// ask for more than one call per frame forever.
constexpr float kMinRepeatSeconds = 0.00001f;

}  // namespace

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() { Reset(); }

Scheduler& Scheduler::Instance() {
  static Scheduler instance;
  return instance;
}

void Scheduler::SetClock(const SchedulerClock* clock) { clock_ = clock; }

double Scheduler::GameTime() const { return (clock_ ? clock_ : &kTimeFacadeClock)->GameTime(); }

double Scheduler::RealTime() const { return (clock_ ? clock_ : &kTimeFacadeClock)->RealTime(); }

// --- Routines ---

RoutineHandle Scheduler::Start(const void* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto state = std::make_unique<RoutineState>();
  state->scheduler = this;
  state->id = ++nextId_;
  state->owner = owner;
  state->root = routine.Release();
  state->leaf = state->root;
  state->root.promise().state = state.get();
  RoutineState& s = *state;
  const RoutineHandle handle{s.id};
  routines_.push_back(std::move(state));
  Resume(s);  // may finish and free the state
  return handle;
}

void Scheduler::Resume(RoutineState& state) {
  state.wait = WaitKind::None;
  state.pollObject = nullptr;
  state.pollDone = nullptr;
  state.running = true;
  ++iterating_;  // the slot must stay put while its frame runs
  Lifecycle::HookScope hook;  // component code: scene switches wait
  state.leaf.resume();
  --iterating_;
  state.running = false;
  if (state.finished || state.stopRequested) Kill(state);
  if (iterating_ == 0) Compact();
}

void Scheduler::Kill(RoutineState& state) {
  if (state.dead) return;
  state.dead = true;
  state.owner = nullptr;
  state.wait = WaitKind::None;
  // Destroying the outermost frame also destroys the frames of the routines
  // it awaits; their locals' destructors may call back into the scheduler.
  auto root = std::exchange(state.root, nullptr);
  state.leaf = nullptr;
  ++iterating_;
  if (root) root.destroy();
  --iterating_;
}

void Scheduler::StopState(RoutineState& state) {
  if (state.dead) return;
  if (state.running) {
    state.stopRequested = true;  // it ends when it next waits
    return;
  }
  Kill(state);
}

RoutineState* Scheduler::Find(RoutineHandle handle) const {
  if (!handle) return nullptr;
  for (auto& s : routines_)
    if (s->id == handle.id) return s->dead ? nullptr : s.get();
  return nullptr;
}

void Scheduler::Stop(RoutineHandle handle, const void* owner) {
  RoutineState* s = Find(handle);
  if (s && (!owner || s->owner == owner)) StopState(*s);
  if (iterating_ == 0) Compact();
}

void Scheduler::StopAll(const void* owner) {
  if (!owner) return;
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState& s = *routines_[i];
    if (!s.dead && s.owner == owner) StopState(s);
  }
  if (iterating_ == 0) Compact();
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  const RoutineState* s = Find(handle);
  return s && !s->finished && !s->stopRequested;
}

std::size_t Scheduler::RoutineCount(const void* owner) const {
  std::size_t n = 0;
  for (auto& s : routines_)
    if (!s->dead && !s->finished && !s->stopRequested && (!owner || s->owner == owner)) ++n;
  return n;
}

void Scheduler::Arm(RoutineState& state, WaitKind kind, double seconds) {
  state.wait = kind;
  state.armedFrame = frame_;
  state.armedPass = pass_;
  if (kind == WaitKind::GameTime) state.wakeAt = GameTime() + seconds;
  if (kind == WaitKind::RealTime) state.wakeAt = RealTime() + seconds;
}

void Scheduler::ArmPoll(RoutineState& state, const void* object, bool (*isDone)(const void*)) {
  Arm(state, WaitKind::Poll, 0.0);
  state.pollObject = object;
  state.pollDone = isDone;
}

bool Scheduler::IsDue(const RoutineState& s, WaitKind pass) const {
  if (s.dead || s.running || s.finished || s.stopRequested) return false;
  switch (pass) {
    case WaitKind::FixedStep:
      return s.wait == WaitKind::FixedStep && s.armedPass < pass_;
    case WaitKind::EndOfFrame:
      return s.wait == WaitKind::EndOfFrame && s.armedPass < pass_;
    case WaitKind::Frame:
      if (s.armedFrame >= frame_) return false;
      switch (s.wait) {
        case WaitKind::Frame: return true;
        case WaitKind::GameTime: return GameTime() >= s.wakeAt;
        case WaitKind::RealTime: return RealTime() >= s.wakeAt;
        case WaitKind::Poll: return s.pollDone(s.pollObject);
        default: return false;
      }
    default:
      return false;
  }
}

void Scheduler::RunPass(WaitKind pass) {
  ++pass_;
  ++iterating_;
  // Routines started during the pass are appended and checked too; their
  // waits began in this pass, so they are not due yet.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState& s = *routines_[i];
    // A poll's check may itself have stopped the routine.
    if (IsDue(s, pass) && !s.dead && !s.stopRequested) Resume(s);
  }
  --iterating_;
}

void Scheduler::BeginFrame() { ++frame_; }

void Scheduler::FixedStepPass() {
  RunPass(WaitKind::FixedStep);
  if (iterating_ == 0) Compact();
}

void Scheduler::FramePass() {
  RunPass(WaitKind::Frame);
  ++iterating_;
  RunDelayedCalls();
  --iterating_;
  if (iterating_ == 0) Compact();
}

void Scheduler::EndOfFramePass() {
  RunPass(WaitKind::EndOfFrame);
  if (iterating_ == 0) Compact();
}

void Scheduler::OwnerDestroyed(const Component& owner) {
  StopAll(&owner);
  CancelInvoke(owner);
}

void Scheduler::OwnerDeactivated(const Component& owner) { StopAll(&owner); }

void Scheduler::Reset() {
  for (std::size_t i = 0; i < routines_.size(); ++i) StopState(*routines_[i]);
  for (auto& c : calls_) c.cancelled = true;
  if (iterating_ == 0) Compact();
}

void Scheduler::Compact() {
  std::erase_if(routines_, [](const std::unique_ptr<RoutineState>& s) { return s->dead; });
  std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled; });
}

// --- Delayed calls ---

bool Scheduler::Invoke(Component& owner, std::string_view method, float delaySeconds, float repeatSeconds) {
  const ComponentType& type = owner.Type();
  const ComponentType::Method* target = type.FindMethod(method);
  if (!target || !target->call) {
    Log::Warning("Cannot invoke '" + std::string(method) + "': " + type.name +
                 " has no callable method of that name.");
    return false;
  }
  const bool repeating = repeatSeconds >= 0.0f;
  if (repeating && repeatSeconds <= kMinRepeatSeconds) {
    Log::Warning("Cannot invoke '" + std::string(method) + "' repeatedly: the repeat interval must be " +
                 "larger than 0.00001 seconds.");
    return false;
  }
  DelayedCall call;
  call.owner = &owner;
  call.method = std::string(method);
  call.target = target;
  call.dueAt = GameTime() + double(std::max(delaySeconds, 0.0f));
  call.repeat = repeating ? double(repeatSeconds) : -1.0;
  call.armedFrame = frame_;
  calls_.push_back(std::move(call));
  return true;
}

void Scheduler::CancelInvoke(const Component& owner) {
  for (auto& c : calls_)
    if (c.owner == &owner) c.cancelled = true;
  if (iterating_ == 0) Compact();
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view method) {
  for (auto& c : calls_)
    if (c.owner == &owner && c.method == method) c.cancelled = true;
  if (iterating_ == 0) Compact();
}

bool Scheduler::IsInvoking(const Component& owner, std::string_view method) const {
  for (auto& c : calls_)
    if (!c.cancelled && c.owner == &owner && c.method == method) return true;
  return false;
}

bool Scheduler::IsInvoking(const Component& owner) const {
  for (auto& c : calls_)
    if (!c.cancelled && c.owner == &owner) return true;
  return false;
}

void Scheduler::RunDelayedCalls() {
  const double now = GameTime();
  // Calls scheduled by the methods run here are appended; they began in this
  // frame and wait at least until the next one.
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    if (calls_[i].cancelled || calls_[i].armedFrame >= frame_ || now < calls_[i].dueAt) continue;
    Component* owner = calls_[i].owner;
    const ComponentType::Method* target = calls_[i].target;
    if (calls_[i].repeat < 0.0) {
      calls_[i].cancelled = true;  // done; a call to itself from inside schedules anew
    } else {
      calls_[i].dueAt += calls_[i].repeat;
      // After a long stall, skip the missed repeats instead of firing once per frame to catch up.
      if (calls_[i].dueAt <= now) calls_[i].dueAt = now + calls_[i].repeat;
    }
    target->call(*owner);  // may add calls (the vector can move) or cancel this one
  }
}

}  // namespace host
