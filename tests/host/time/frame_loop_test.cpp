// Routines and delayed calls driven by the application's real frame loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/HeadlessHost.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Routine.h"
#include "host/time/Time.h"

namespace host {
namespace {

// Hooks and routines can append to the same log, so a single list shows their order relative to
// each other.
class Recorder : public Component {
  HOST_COMPONENT(Recorder)
 public:
  std::vector<std::string> log;
  int fired = 0;
  bool hooks = false;  // record the frame hooks too
  void OnFixedStep() override {
    if (hooks) log.push_back("fixed");
  }
  void OnFrame() override {
    if (hooks) log.push_back("frame");
  }
  void OnAfterFrame() override {
    if (hooks) log.push_back("after");
  }
  void OnGui() override {
    if (hooks) log.push_back("gui");
  }
  void Fire() { ++fired; }
};

// Invoke finds methods by the name registered here. A name that is not registered, such as
// "StartBanner" below, draws a warning.
HOST_DEFINE_COMPONENT(Recorder, "test.Recorder") { t.Method("Fire", &Recorder::Fire); }

// Held as a local in a routine that loops forever, so the flag turns true only when the routine's
// coroutine frame is destroyed.
struct Lifetime {
  bool* destroyed;
  ~Lifetime() { *destroyed = true; }
};

Routine EveryPoint(std::vector<std::string>& log) {
  for (int i = 0; i < 2; ++i) {
    co_await NextFixedStep{};
    log.push_back("R fixed");
    co_await EndOfFrame{};
    log.push_back("R end");
    co_await NextFrame{};
    log.push_back("R frame");
  }
}

// Counts after the wait, so n is the number of frames in which the routine resumed, and starting
// it alone leaves n at 0.
Routine Count(int& n, bool& destroyed) {
  Lifetime life{&destroyed};
  for (;;) {
    co_await nullptr;
    ++n;
  }
}

Routine CountSeconds(int& n, bool real) {
  for (;;) {
    if (real)
      co_await WaitRealSeconds(1.0f);
    else
      co_await WaitSeconds(1.0f);
    ++n;
  }
}

class FrameLoopTest : public ::testing::Test {
 protected:
  FrameLoopTest() { Log::SetEchoToStderr(false); }
  ~FrameLoopTest() override { Log::SetEchoToStderr(true); }
  // What the routines write to lives longer than the host, which ends them.
  int a = 0, b = 0;
  bool aGone = false, bGone = false;
  HeadlessHost host;
  Recorder* rec = host.Spawn<Recorder>("Recorder");
};

// In frame 2 the routine is waiting for NextFrame, so that frame's fixed step passes without it.
// It resumes after OnFrame but before OnAfterFrame, and the following fixed wait completes only in
// frame 3.
TEST_F(FrameLoopTest, WaitsResumeAtTheirPointsOfTheRealFrame) {
  rec->hooks = true;
  rec->StartRoutine(EveryPoint(rec->log));
  host.Step(3);  // one fixed step per frame
  const std::vector<std::string> expected = {
      "fixed", "R fixed", "frame", "after", "gui", "R end",    // frame 1
      "fixed", "frame", "R frame", "after", "gui",             // frame 2
      "fixed", "R fixed", "frame", "after", "gui", "R end",    // frame 3
  };
  EXPECT_EQ(rec->log, expected);
}

TEST_F(FrameLoopTest, PausedGameKeepsRealTimeWaitsGoing) {
  int& real = a;
  int& game = b;
  rec->StartRoutine(CountSeconds(real, true));
  rec->StartRoutine(CountSeconds(game, false));
  Time::SetTimeScale(0.0f);
  // Eight frames of 0.25 s make two real seconds but no game time at scale 0. The four frames
  // after unpausing add one second to both, giving 3 and 1.
  host.StepFrames(8, 0.25);
  EXPECT_EQ(real, 2);
  EXPECT_EQ(game, 0);
  Time::SetTimeScale(1.0f);
  host.StepFrames(4, 0.25);
  EXPECT_EQ(real, 3);
  EXPECT_EQ(game, 1);
}

TEST_F(FrameLoopTest, DestroyedComponentsRoutinesEndAndNeverResume) {
  rec->StartRoutine(Count(a, aGone));
  host.Step(2);
  EXPECT_EQ(a, 2);
  SceneObject::Destroy(&rec->sceneObject());
  host.Step(1);  // destruction happens at the end of this frame
  EXPECT_TRUE(aGone);
  // Read after the destroying frame, so the test does not depend on whether the routine still
  // resumed during it.
  const int atDestruction = a;
  host.Step(3);
  EXPECT_EQ(a, atDestruction);
}

TEST_F(FrameLoopTest, DeactivationEndsRoutinesDisablingDoesNot) {
  Recorder* other = host.Spawn<Recorder>("Other");
  rec->StartRoutine(Count(a, aGone));
  other->StartRoutine(Count(b, bGone));
  host.Step(1);
  other->SetEnabled(false);
  rec->sceneObject().SetActive(false);
  // Deactivation ends the routine inside the call, before another frame runs.
  EXPECT_TRUE(aGone);
  host.Step(2);
  rec->sceneObject().SetActive(true);  // does not bring them back
  host.Step(2);
  EXPECT_EQ(a, 1);
  EXPECT_FALSE(bGone);
  // One frame before disabling and four after it: the disabled component's routine missed none.
  EXPECT_EQ(b, 5);
}

TEST_F(FrameLoopTest, StartingARoutineOnAnInactiveObjectWarnsAndDoesNothing) {
  std::vector<std::string> warnings;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Warning) warnings.push_back(m);
  });
  rec->sceneObject().SetActive(false);
  // The refused routine is not kept for later: reactivating the object below leaves the count at
  // 0.
  RoutineHandle h = rec->StartRoutine(Count(a, aGone));
  EXPECT_FALSE(h);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Recorder"), std::string::npos);
  rec->sceneObject().SetActive(true);
  host.Step(2);
  EXPECT_EQ(a, 0);
}

TEST_F(FrameLoopTest, DelayedCallsRunByNameAndSurviveDeactivation) {
  std::vector<std::string> warnings;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Warning) warnings.push_back(m);
  });
  rec->Invoke("Fire", 0.5f);
  rec->Invoke("StartBanner", 0.5f);
  // The unknown name is reported when Invoke is called, not when the delay runs out.
  EXPECT_EQ(warnings.size(), 1u);
  host.StepFrames(1, 0.25);
  EXPECT_EQ(rec->fired, 0);
  host.StepFrames(1, 0.25);
  EXPECT_EQ(rec->fired, 1);
  rec->InvokeRepeating("Fire", 0.25f, 0.25f);
  rec->sceneObject().SetActive(false);
  host.StepFrames(4, 0.25);
  // One call from the first Invoke plus one in each of the four 0.25 s frames, all run while the
  // object was inactive.
  EXPECT_EQ(rec->fired, 5);
  EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace host
