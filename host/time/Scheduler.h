#pragma once
// Runs the stepped routines and delayed calls of all components. The frame
// loop calls it at fixed points of each frame:
//
//   BeginFrame()                          first thing of the frame
//   each fixed step: OnFixedStep hooks,   FixedStepPass()
//   OnFrame hooks,                        FramePass()
//   OnAfterFrame hooks, render and GUI,   EndOfFramePass()
//
// and tells it when a component goes away (OwnerDestroyed) or its object is
// deactivated (OwnerDeactivated). Everything runs on the main thread.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/ComponentType.h"
#include "host/time/Routine.h"

namespace host {

class Component;
class Scheduler;

// Where the scheduler reads the clocks. The default reads the Time facade:
// game time is Time::time() (scaled), real time Time::realtimeSinceStartup().
class SchedulerClock {
 public:
  virtual ~SchedulerClock() = default;
  virtual double GameTime() const = 0;
  virtual double RealTime() const = 0;
};

// Bookkeeping of one started routine (its outermost frame and the innermost
// routine it is currently waiting in).
struct RoutineState {
  Scheduler* scheduler = nullptr;
  std::uint64_t id = 0;
  const void* owner = nullptr;
  Routine::Handle root;
  std::coroutine_handle<> leaf;  // innermost frame, the one to resume
  WaitKind wait = WaitKind::None;
  double wakeAt = 0.0;           // game or real time, for time waits
  const void* pollObject = nullptr;
  bool (*pollDone)(const void*) = nullptr;
  std::uint64_t armedFrame = 0;  // frame in which the current wait began
  std::uint64_t armedPass = 0;   // pass during which the current wait began
  bool running = false;          // inside resume() right now
  bool finished = false;         // ran to its end, or threw
  bool stopRequested = false;    // stopped while running; dies at its next wait
  bool dead = false;             // frame destroyed; slot awaiting removal
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The scheduler the components use.
  static Scheduler& Instance();

  // Null restores the Time facade. The clock must outlive its use.
  void SetClock(const SchedulerClock* clock);
  double GameTime() const;
  double RealTime() const;

  // --- Frame loop points ---
  // Opens a new frame. Waits for a later frame count from here.
  void BeginFrame();
  // After the OnFixedStep hooks of one fixed step: resumes NextFixedStep waits
  // that began before this pass.
  void FixedStepPass();
  // After the OnFrame hooks: resumes NextFrame, game-time, real-time and
  // polled waits that began in an earlier frame and are due, then runs the
  // due delayed calls.
  void FramePass();
  // After render and GUI: resumes EndOfFrame waits that began before this
  // pass.
  void EndOfFramePass();
  // Ends the owner's routines and drops its delayed calls.
  void OwnerDestroyed(const Component& owner);
  // Ends the owner's routines; its delayed calls keep their schedule.
  void OwnerDeactivated(const Component& owner);
  // Ends every routine and drops every delayed call (application shutdown).
  void Reset();

  // --- Routines ---
  // Runs the routine up to its first wait. The owner is only a key here.
  RoutineHandle Start(const void* owner, Routine routine);
  // With an owner, only a routine of that owner is stopped.
  void Stop(RoutineHandle handle, const void* owner = nullptr);
  void StopAll(const void* owner);
  bool IsRunning(RoutineHandle handle) const;
  // Live routines of one owner, or of all owners when null.
  std::size_t RoutineCount(const void* owner = nullptr) const;

  // --- Delayed calls by method name ---
  // repeatSeconds < 0 calls once. Returns false (after logging a warning)
  // when the name is not a callable method of the owner's type.
  bool Invoke(Component& owner, std::string_view method, float delaySeconds, float repeatSeconds = -1.0f);
  void CancelInvoke(const Component& owner);
  void CancelInvoke(const Component& owner, std::string_view method);
  bool IsInvoking(const Component& owner, std::string_view method) const;
  bool IsInvoking(const Component& owner) const;

  // Frames begun so far.
  std::uint64_t frame() const { return frame_; }

  // Called by the routine awaiters.
  void Arm(RoutineState& state, WaitKind kind, double seconds);
  void ArmPoll(RoutineState& state, const void* object, bool (*isDone)(const void*));

 private:
  struct DelayedCall {
    Component* owner = nullptr;
    std::string method;
    const ComponentType::Method* target = nullptr;
    double dueAt = 0.0;
    double repeat = -1.0;
    std::uint64_t armedFrame = 0;
    bool cancelled = false;
  };

  RoutineState* Find(RoutineHandle handle) const;
  void Resume(RoutineState& state);
  void Kill(RoutineState& state);
  void StopState(RoutineState& state);
  bool IsDue(const RoutineState& state, WaitKind pass) const;
  void RunPass(WaitKind pass);
  void RunDelayedCalls();
  void Compact();

  const SchedulerClock* clock_ = nullptr;
  std::vector<std::unique_ptr<RoutineState>> routines_;  // in start order
  std::vector<DelayedCall> calls_;                        // in scheduling order
  std::uint64_t nextId_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t pass_ = 0;
  int iterating_ = 0;  // passes in progress; removal waits until the outermost ends
};

}  // namespace host
