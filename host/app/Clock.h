#pragma once
// Real-time sources for the frame loop. Seconds as double from an arbitrary
// origin; the application measures everything relative to its first reading.
#include <chrono>

namespace host {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic reading in seconds.
  virtual double Now() const = 0;
};

// The machine's steady clock.
class SystemClock final : public Clock {
 public:
  double Now() const override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

// A clock that only moves when told to; tests advance it by hand.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double Now() const override { return now_; }
  // Negative steps are ignored: real time never runs backwards.
  void Advance(double seconds) {
    if (seconds > 0.0) now_ += seconds;
  }

 private:
  double now_;
};

}  // namespace host
