// The frame loop's clock: fixed steps per frame under the time scale and the
// maximum step, and what the Time facade reports inside and outside steps.
#include <gtest/gtest.h>

#include <cmath>

#include "host/headless/HeadlessHost.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace host {
namespace {

// Keeps the values seen in the latest callback, each overwriting the one before, while the step
// count adds up over the whole run.
class StepCounter : public Component {
 public:
  void OnFixedStep() override {
    ++steps;
    fixedDelta = Time::deltaTime();
    inFixed = Time::inFixedTimeStep();
    fixedNow = Time::time();
  }
  void OnFrame() override {
    frameDelta = Time::deltaTime();
    inFixedDuringFrame = Time::inFixedTimeStep();
  }
  int steps = 0;
  float fixedDelta = 0, frameDelta = 0, fixedNow = 0;
  // The second flag starts as true so that a later check for false passes only if OnFrame really
  // ran and wrote it.
  bool inFixed = false, inFixedDuringFrame = true;
};

struct StepCase {
  const char* name;
  float fixedDeltaTime, timeScale, maximumDeltaTime;
  double frameSeconds;
  int frames;
  // The total over all frames of the case, not the number per frame.
  int expectedSteps;
};

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, StepsFollowScaledTimeBoundedPerFrame) {
  const StepCase& k = GetParam();
  HeadlessHost host;
  // The settings are made after the host is built, because a new host is expected to start from
  // the project defaults.
  Time::SetFixedDeltaTime(k.fixedDeltaTime);
  Time::SetTimeScale(k.timeScale);
  Time::SetMaximumDeltaTime(k.maximumDeltaTime);
  auto* counter = host.Spawn<StepCounter>("Counter");
  host.StepFrames(k.frames, k.frameSeconds);
  EXPECT_EQ(counter->steps, k.expectedSteps);
  EXPECT_EQ(Time::frameCount(), k.frames);
}

// Steps come from frame time times scale, cut to the maximum, with the remainder carried over.
// HalfSpeed: 10 x 0.02 x 0.5 = 0.1 s, so 5 steps. CapAppliesToScaledTime: 0.02 x 4 = 0.08 is cut
// to 0.02, one step a frame; cutting before scaling would give 20 in all. LongFrameDefaultCap:
// 0.3333 / 0.02 is 16.7, so 16. FastFrames needs the carry-over, since a 1/60 s frame is shorter
// than one step.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedStepTest,
    ::testing::Values(StepCase{"OnePerFrame", 0.02f, 1.0f, 0.3333f, 0.02, 10, 10},
                      StepCase{"HalfSpeed", 0.02f, 0.5f, 0.3333f, 0.02, 10, 5},
                      StepCase{"DoubleSpeed", 0.02f, 2.0f, 0.3333f, 0.02, 10, 20},
                      StepCase{"Paused", 0.02f, 0.0f, 0.3333f, 0.02, 10, 0},
                      StepCase{"SlowFrames", 0.02f, 1.0f, 0.3333f, 0.1, 3, 15},
                      StepCase{"SlowFramesCapped", 0.02f, 1.0f, 0.04f, 0.1, 3, 6},
                      StepCase{"CapAppliesToScaledTime", 0.02f, 4.0f, 0.02f, 0.02, 5, 5},
                      StepCase{"LongFrameDefaultCap", 0.02f, 1.0f, 0.3333f, 1.0, 1, 16},
                      StepCase{"FastFrames", 0.02f, 1.0f, 0.3333f, 1.0 / 60.0, 60, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeTest, FacadeInsideAndOutsideFixedSteps) {
  HeadlessHost host;
  Time::SetTimeScale(0.5f);
  auto* counter = host.Spawn<StepCounter>("Counter");
  host.StepFrames(4, 0.02);  // 0.04 s of game time: two fixed steps
  EXPECT_EQ(counter->steps, 2);
  // Time scale changes how often steps run, not their length: inside a step the delta stays 0.02
  // even at half speed.
  EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
  EXPECT_TRUE(counter->inFixed);
  // During a step the time is that step's own end, here 2 x 0.02.
  EXPECT_FLOAT_EQ(counter->fixedNow, 0.04f);
  EXPECT_FLOAT_EQ(counter->frameDelta, 0.01f);
  EXPECT_FALSE(counter->inFixedDuringFrame);
  EXPECT_FALSE(Time::inFixedTimeStep());
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
  EXPECT_NEAR(Time::time(), 0.04f, 1e-6f);
  EXPECT_NEAR(Time::unscaledTime(), 0.08f, 1e-6f);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 0.08f, 1e-6f);
  // Moves the clock without running a frame: 0.08 + 1.5 = 1.58.
  host.clock().Advance(1.5);
  EXPECT_NEAR(Time::realtimeSinceStartup(), 1.58f, 1e-5f);  // read live, not per frame
}

TEST(TimeTest, DefaultsComeFromTheProjectSettings) {
  HeadlessHost host;
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_NEAR(Time::maximumDeltaTime(), 0.3333f, 1e-4f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Time::frameCount(), 0);
}

TEST(TimeTest, InvalidSettingsAreRefused) {
  HeadlessHost host;
  // The echo switch is shared by the whole program, so it is turned back on at the end of the
  // test.
  Log::SetEchoToStderr(false);
  int warnings = 0;
  ScopedLogSubscription sub([&](const std::string&, const std::string&, LogType t) { warnings += t == LogType::Warning; });
  Time::SetFixedDeltaTime(0.0f);
  Time::SetFixedDeltaTime(-1.0f);
  // Every ordered comparison with NaN is false, so a check written only as "not above zero" has to
  // be shaped to catch it.
  Time::SetFixedDeltaTime(std::nanf(""));
  Time::SetMaximumDeltaTime(0.0f);
  Time::SetTimeScale(-2.0f);
  Time::SetTimeScale(INFINITY);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_NEAR(Time::maximumDeltaTime(), 0.3333f, 1e-4f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  // Six refused calls give one warning each, and the old values stay.
  EXPECT_EQ(warnings, 6);

  // Positive finite values beyond the limits are pulled to the nearest limit instead of being
  // refused: 1000 becomes 100, and 1e-7 becomes 0.0001.
  Time::SetTimeScale(1000.0f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 100.0f);
  Time::SetFixedDeltaTime(1e-7f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.0001f);
  Log::SetEchoToStderr(true);
}

TEST(TimeTest, ChangingTheStepLengthInsideAFrameTakesEffectAtOnce) {
  HeadlessHost host;
  struct Halver : Component {
    void OnFixedStep() override {
      ++steps;
      Time::SetFixedDeltaTime(0.01f);
    }
    int steps = 0;
  };
  auto* h = host.Spawn<Halver>("H");
  host.StepFrames(1, 0.04);  // 0.02 step, then 0.01 steps for the rest
  // One step of 0.02 leaves 0.02 s, which holds two steps of 0.01. If the new length waited for
  // the next frame, there would be only 2 steps.
  EXPECT_EQ(h->steps, 3);
}

}  // namespace
}  // namespace host
