#pragma once
// Game and real time of the running application, read through static
// functions as scripts expect:
//
//   transform().Translate(velocity * Time::deltaTime());
//
// Inside a fixed step deltaTime() is the fixed step length and time() the
// fixed-step time. Without a current application the defaults are reported.
namespace host {

// Time bookkeeping of one application; the frame loop writes it.
struct TimeState {
  float fixedDeltaTime = 0.02f;       // length of one fixed step, seconds of game time
  float maximumDeltaTime = 0.3333333f;  // most game time one frame may advance
  float timeScale = 1.0f;             // game time per real time
  float deltaTime = 0.0f;             // game time of the current frame
  float unscaledDeltaTime = 0.0f;     // real time of the current frame
  double time = 0.0;                  // game time at the start of the current frame
  double unscaledTime = 0.0;          // real time at the start of the current frame
  double fixedTime = 0.0;             // game time of the latest fixed step
  int frameCount = 0;                 // frames started so far
  bool inFixedStep = false;           // a fixed step is running
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static float fixedTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static int frameCount();
  static bool inFixedTimeStep();

  // Settings. Invalid values (not a number, zero or negative step lengths,
  // negative time scales) are refused with a warning; values beyond the
  // bounds below are clamped to them with a warning.
  static constexpr float kMinFixedDeltaTime = 0.0001f;
  static constexpr float kMaxFixedDeltaTime = 1.0f;     // longer steps are no simulation, and hang frames
  static constexpr float kMaxMaximumDeltaTime = 10.0f;  // the most game time one frame may advance
  static constexpr float kMaxTimeScale = 100.0f;
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);

  // The same checks on a TimeState of one's own (project settings use them).
  static bool ApplyFixedDeltaTime(TimeState& state, float seconds);
  static bool ApplyMaximumDeltaTime(TimeState& state, float seconds);
  static bool ApplyTimeScale(TimeState& state, float scale);
};

}  // namespace host
