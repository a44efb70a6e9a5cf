/*
 * Answers time queries from the running application's TimeState, or from a static one holding
 * defaults when none runs. Game-time reads switch on inFixedStep, so the same call gives the
 * fixed-step clock inside a step and the frame clock outside. The setters pass the state to the
 * Apply functions, which check, clamp and store.
 */
#include "host/time/Time.h"

#include <cmath>
#include <string>

#include "host/app/Application.h"
#include "host/services/Log.h"

namespace host {

namespace {

// Reports defaults when no application runs.
TimeState& State() {
  static TimeState idle;
  return Application::HasCurrent() ? Application::Current().time() : idle;
}

}  // namespace

float Time::deltaTime() {
  const TimeState& s = State();
  return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime() { return State().unscaledDeltaTime; }
float Time::time() { return float(timeAsDouble()); }
double Time::timeAsDouble() {
  const TimeState& s = State();
  return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::unscaledTime() { return float(State().unscaledTime); }
float Time::fixedTime() { return float(State().fixedTime); }
float Time::realtimeSinceStartup() { return float(realtimeSinceStartupAsDouble()); }
// Asks the application directly instead of reading TimeState, and gives 0 when none is running.
double Time::realtimeSinceStartupAsDouble() {
  return Application::HasCurrent() ? Application::Current().realtimeSinceStartup() : 0.0;
}
int Time::frameCount() { return State().frameCount; }
bool Time::inFixedTimeStep() { return State().inFixedStep; }

float Time::fixedDeltaTime() { return State().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) { ApplyFixedDeltaTime(State(), seconds); }
float Time::maximumDeltaTime() { return State().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) { ApplyMaximumDeltaTime(State(), seconds); }
float Time::timeScale() { return State().timeScale; }
void Time::SetTimeScale(float scale) { ApplyTimeScale(State(), scale); }

// True means a value was stored, possibly a clamped one: 2 stores 1 and returns true, while 0
// leaves the state unchanged and returns false.
bool Time::ApplyFixedDeltaTime(TimeState& state, float seconds) {
  // The finite check is needed because NaN compares false with everything and would slip past the
  // range tests below.
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    Log::Warning("fixedDeltaTime must be a positive number; " + std::to_string(seconds) + " is ignored");
    return false;
  }
  if (seconds < kMinFixedDeltaTime || seconds > kMaxFixedDeltaTime) {
    float clamped = seconds < kMinFixedDeltaTime ? kMinFixedDeltaTime : kMaxFixedDeltaTime;
    // Logged before seconds is overwritten, so the message shows the requested value.
    Log::Warning("fixedDeltaTime " + std::to_string(seconds) + " is outside [0.0001, 1]; using " +
                 std::to_string(clamped));
    seconds = clamped;
  }
  state.fixedDeltaTime = seconds;
  return true;
}

// Any positive value is accepted at the low end; only the top is capped, so 15 is stored as 10.
bool Time::ApplyMaximumDeltaTime(TimeState& state, float seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) {
    Log::Warning("maximumDeltaTime must be a positive number; " + std::to_string(seconds) + " is ignored");
    return false;
  }
  if (seconds > kMaxMaximumDeltaTime) {
    Log::Warning("maximumDeltaTime is capped at " + std::to_string(int(kMaxMaximumDeltaTime)) + " s");
    seconds = kMaxMaximumDeltaTime;
  }
  state.maximumDeltaTime = seconds;
  return true;
}

bool Time::ApplyTimeScale(TimeState& state, float scale) {
  // Unlike the step lengths, zero is valid here and stops game time.
  if (!std::isfinite(scale) || scale < 0.0f) {
    Log::Warning("timeScale must be zero or positive; " + std::to_string(scale) + " is ignored");
    return false;
  }
  if (scale > kMaxTimeScale) {
    Log::Warning("timeScale is capped at 100");
    scale = kMaxTimeScale;
  }
  state.timeScale = scale;
  return true;
}

}  // namespace host
