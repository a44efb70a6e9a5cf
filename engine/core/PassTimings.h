#pragma once
// Where the time of the fixed-step passes goes, summed while enabled. Off by
// default: then each timed block costs one branch. Benchmarks and profiling
// tools switch it on and read it.
#include <chrono>

namespace SV {

struct PassTimings {
  bool enabled = false;
  // Nested sums: pass > islands > solver > solverSweeps.
  double pass = 0;         // the whole fixed-step pass
  double islands = 0;      // auto-disable, island search and the solves of all islands
  double solver = 0;       // the solves: rows, sweeps and velocity updates
  double solverSweeps = 0; // the over-relaxed sweeps alone (islands solved in turn only)
  double integration = 0;  // integrating every body and writing its pose
  double pairTests = 0;    // exact pair tests and contact set-up, during the host's overlap reports
  double rowSweeps = 0;    // rows times sweeps relaxed in solverSweeps
  int passes = 0;

  void Reset() {
    bool on = enabled;
    *this = PassTimings{};
    enabled = on;
  }
  static PassTimings& Instance() {
    static PassTimings timings;
    return timings;
  }
};

// Islands solved at once would add to the same sums from several threads:
// there the timers are off on every thread, and the world times the whole
// parallel section as solver instead (solverSweeps then stays out).
inline thread_local bool passTimersOff = false;

struct ScopedPassTimersOff {
  ScopedPassTimersOff() : was_(passTimersOff) { passTimersOff = true; }
  ~ScopedPassTimersOff() { passTimersOff = was_; }
  ScopedPassTimersOff(const ScopedPassTimersOff&) = delete;
  ScopedPassTimersOff& operator=(const ScopedPassTimersOff&) = delete;

 private:
  bool was_;
};

// Adds the time of a block to one of the sums when timing is on.
class PassTimer {
 public:
  explicit PassTimer(double& sum)
      : sum_(PassTimings::Instance().enabled && !passTimersOff ? &sum : nullptr) {
    if (sum_) start_ = std::chrono::steady_clock::now();
  }
  ~PassTimer() {
    if (sum_) *sum_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  PassTimer(const PassTimer&) = delete;
  PassTimer& operator=(const PassTimer&) = delete;

 private:
  double* sum_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace SV
