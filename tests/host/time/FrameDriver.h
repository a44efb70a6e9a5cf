#pragma once
// Drives a Scheduler through frames the way the application's loop does, with
// a hand-advanced clock, and tells where in the frame something happened.
#include <functional>
#include <ostream>

#include "host/time/Scheduler.h"

namespace host::testing {

class FakeClock : public SchedulerClock {
 public:
  double game = 0.0;
  double real = 0.0;
  double GameTime() const override { return game; }
  double RealTime() const override { return real; }
};

enum class Phase { BeforeFrame, FixedHooks, FixedPass, FrameHooks, FramePass, EndOfFramePass };

inline const char* PhaseName(Phase p) {
  switch (p) {
    case Phase::BeforeFrame: return "BeforeFrame";
    case Phase::FixedHooks: return "FixedHooks";
    case Phase::FixedPass: return "FixedPass";
    case Phase::FrameHooks: return "FrameHooks";
    case Phase::FramePass: return "FramePass";
    case Phase::EndOfFramePass: return "EndOfFramePass";
  }
  return "?";
}

// A point of the frame loop: frame number (1 = first frame) and phase.
struct Mark {
  int frame = 0;
  Phase phase = Phase::BeforeFrame;
  friend bool operator==(const Mark&, const Mark&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Mark& m) {
    return os << "frame " << m.frame << " " << PhaseName(m.phase);
  }
};

class FrameDriver {
 public:
  FrameDriver(Scheduler& scheduler, FakeClock& clock) : scheduler_(scheduler), clock_(clock) {
    scheduler_.SetClock(&clock_);
  }

  float timeScale = 1.0f;
  // Stand-ins for the components' OnFixedStep and OnFrame hooks.
  std::function<void()> fixedHooks;
  std::function<void()> frameHooks;

  // One frame of dt seconds of real time with the given number of fixed steps.
  void Frame(double dt = 0.25, int fixedSteps = 1) {
    ++where_.frame;
    scheduler_.BeginFrame();
    clock_.real += dt;
    clock_.game += dt * timeScale;
    for (int i = 0; i < fixedSteps; ++i) {
      where_.phase = Phase::FixedHooks;
      if (fixedHooks) fixedHooks();
      where_.phase = Phase::FixedPass;
      scheduler_.FixedStepPass();
    }
    where_.phase = Phase::FrameHooks;
    if (frameHooks) frameHooks();
    where_.phase = Phase::FramePass;
    scheduler_.FramePass();
    where_.phase = Phase::EndOfFramePass;
    scheduler_.EndOfFramePass();
  }
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  Mark where() const { return where_; }
  int frame() const { return where_.frame; }

 private:
  Scheduler& scheduler_;
  FakeClock& clock_;
  Mark where_;
};

}  // namespace host::testing
