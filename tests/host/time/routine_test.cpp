// Stepped routines: where in the frame each kind of wait resumes, time scale,
// nesting, the synchronous first run and failures.
#include "host/time/Routine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "host/services/Log.h"
#include "host/time/Scheduler.h"

namespace host {
namespace {

using testing::FakeClock;
using testing::FrameDriver;
using testing::Mark;
using testing::Phase;

// Runs coroutines on a scheduler and checks the frame and phase in which each kind of wait lets
// them continue, and how nested and throwing routines end. The enum picks the wait inside shared
// coroutines, so one body serves several cases. Start runs a routine up to its first wait, and the
// driver's frames then resume it. Routines report through references to locals of the test, which
// must therefore outlive the last resume.
enum class Await { NextFrame, Null, EndOfFrame, NextFixedStep, GameHalfSecond, RealHalfSecond, GameZero };

const char* AwaitName(Await a) {
  switch (a) {
    case Await::NextFrame: return "NextFrame";
    case Await::Null: return "nullptr";
    case Await::EndOfFrame: return "EndOfFrame";
    case Await::NextFixedStep: return "NextFixedStep";
    case Await::GameHalfSecond: return "WaitSeconds(0.5)";
    case Await::RealHalfSecond: return "WaitRealSeconds(0.5)";
    case Await::GameZero: return "WaitSeconds(0)";
  }
  // Reached only for a value outside the enum, since each enumerator returns above.
  return "?";
}

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() { Log::SetEchoToStderr(false); }
  // Resetting in the body destroys waiting coroutine frames while the clock, driver and owner key
  // still exist.
  ~RoutineTest() override {
    scheduler.Reset();
    Log::SetEchoToStderr(true);
  }
  FakeClock clock;
  // Each test gets a scheduler of its own here instead of the shared instance, so no routine
  // carries over from another test.
  Scheduler scheduler;
  FrameDriver driver{scheduler, clock};
  int owner = 0;  // identity key of the routines' owner
};

// The mark is taken right after the wait, with no other suspension between, so it names the very
// pass that resumed the routine.
Routine WaitOnceThenMark(Await kind, const FrameDriver& driver, std::vector<Mark>& marks) {
  switch (kind) {
    case Await::NextFrame: co_await NextFrame{}; break;
    case Await::Null: co_await nullptr; break;
    case Await::EndOfFrame: co_await EndOfFrame{}; break;
    case Await::NextFixedStep: co_await NextFixedStep{}; break;
    case Await::GameHalfSecond: co_await WaitSeconds(0.5f); break;
    case Await::RealHalfSecond: co_await WaitRealSeconds(0.5f); break;
    case Await::GameZero: co_await WaitSeconds(0.0f); break;
  }
  marks.push_back(driver.where());
}

TEST_F(RoutineTest, EachWaitResumesAtItsPointOfTheFrame) {
  // Frames of 0.25 s; the routine starts in frame 1 (game and real time 0.25).
  struct Case {
    Await await;
    Phase startedIn;
    Mark resumed;
  };
  // Within a frame the order is fixed hooks, fixed pass, frame hooks, frame pass, end-of-frame
  // pass. NextFrame skips the frame it began in, even when started in the fixed hooks with that
  // frame's pass still ahead. NextFixedStep takes the next fixed pass, which is in frame 1 from
  // the fixed hooks but in frame 2 from the frame hooks. Half a second from 0.25 is due at 0.75,
  // which is frame 3.
  const Case cases[] = {
      {Await::NextFrame, Phase::FrameHooks, {2, Phase::FramePass}},
      {Await::Null, Phase::FrameHooks, {2, Phase::FramePass}},
      {Await::NextFrame, Phase::FixedHooks, {2, Phase::FramePass}},
      {Await::EndOfFrame, Phase::FrameHooks, {1, Phase::EndOfFramePass}},
      {Await::EndOfFrame, Phase::FixedHooks, {1, Phase::EndOfFramePass}},
      {Await::NextFixedStep, Phase::FrameHooks, {2, Phase::FixedPass}},
      {Await::NextFixedStep, Phase::FixedHooks, {1, Phase::FixedPass}},
      {Await::GameHalfSecond, Phase::FrameHooks, {3, Phase::FramePass}},
      {Await::RealHalfSecond, Phase::FrameHooks, {3, Phase::FramePass}},
      {Await::GameZero, Phase::FrameHooks, {2, Phase::FramePass}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(AwaitName(c.await)) + " started in " + PhaseName(c.startedIn));
    FakeClock localClock;
    Scheduler local;
    FrameDriver d(local, localClock);
    std::vector<Mark> marks;
    // Installed as both hooks and called in every frame; the test on frame and phase lets it start
    // the routine only at the point the case names.
    auto start = [&] {
      if (d.frame() == 1 && d.where().phase == c.startedIn) local.Start(&owner, WaitOnceThenMark(c.await, d, marks));
    };
    d.fixedHooks = start;
    d.frameHooks = start;
    // Runs past frame 3, the latest expected resume, so an extra mark would be noticed.
    d.Frames(5);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], c.resumed);
    EXPECT_EQ(local.RoutineCount(), 0u);
  }
}

// Only these three kinds suspend. Any other value would loop without waiting, and Start would
// never return.
Routine CountEvery(Await kind, int& count) {
  for (;;) {
    if (kind == Await::EndOfFrame) co_await EndOfFrame{};
    if (kind == Await::NextFrame) co_await NextFrame{};
    if (kind == Await::NextFixedStep) co_await NextFixedStep{};
    ++count;
  }
}

TEST_F(RoutineTest, RepeatedWaitsResumeOncePerFrameOrStep) {
  // A routine that waits again from inside the pass that resumed it must not
  // be resumed a second time by that same pass.
  int perFrame = 0, perEnd = 0, perStep = 0;
  scheduler.Start(&owner, CountEvery(Await::NextFrame, perFrame));
  scheduler.Start(&owner, CountEvery(Await::EndOfFrame, perEnd));
  scheduler.Start(&owner, CountEvery(Await::NextFixedStep, perStep));
  // Four frames with three fixed steps each give 12 fixed passes but only 4 frame passes and 4
  // end-of-frame passes.
  for (int i = 0; i < 4; ++i) driver.Frame(0.25, /*fixedSteps=*/3);
  EXPECT_EQ(perFrame, 4);
  EXPECT_EQ(perEnd, 4);
  EXPECT_EQ(perStep, 12);
}

// Any kind other than the two half-second waits sets the flag at once, inside Start.
Routine WaitThenSet(Await kind, bool& resumed) {
  if (kind == Await::GameHalfSecond) co_await WaitSeconds(0.5f);
  if (kind == Await::RealHalfSecond) co_await WaitRealSeconds(0.5f);
  resumed = true;
}

TEST_F(RoutineTest, TimeScaleZeroStopsGameTimeWaitsButNotRealTimeWaits) {
  driver.timeScale = 0.0f;
  bool game = false, real = false;
  scheduler.Start(&owner, WaitThenSet(Await::GameHalfSecond, game));
  scheduler.Start(&owner, WaitThenSet(Await::RealHalfSecond, real));
  driver.Frames(2);
  EXPECT_TRUE(real);  // 0.5 s of real time passed
  // Game time is still 0 after 22 frames, so the game wait has used up none of its 0.5 s and needs
  // two full frames once the scale is 1.
  driver.Frames(20);
  EXPECT_FALSE(game);
  driver.timeScale = 1.0f;
  driver.Frame();
  EXPECT_FALSE(game);
  driver.Frame();
  EXPECT_TRUE(game);
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScale) {
  driver.timeScale = 0.5f;  // 0.125 s of game time per frame
  bool game = false;
  scheduler.Start(&owner, WaitThenSet(Await::GameHalfSecond, game));
  // Three frames give 0.375 s of game time; the fourth reaches 0.5 s exactly.
  driver.Frames(3);
  EXPECT_FALSE(game);
  driver.Frame();
  EXPECT_TRUE(game);
}

// The flag is taken by reference so that the predicate sees changes the test makes while the
// routine waits. WaitWhile gets the negated flag, which makes both branches resume on the same
// condition.
Routine WaitForFlag(const bool& flag, std::vector<Mark>& marks, const FrameDriver& driver, bool until) {
  if (until)
    co_await WaitUntil([&] { return flag; });
  else
    co_await WaitWhile([&] { return !flag; });
  marks.push_back(driver.where());
}

TEST_F(RoutineTest, PolledWaitsResumeInTheFramePassOnceTheConditionHolds) {
  for (bool until : {true, false}) {
    SCOPED_TRACE(until ? "WaitUntil" : "WaitWhile");
    FakeClock localClock;
    Scheduler local;
    FrameDriver d(local, localClock);
    bool flag = false;
    std::vector<Mark> marks;
    local.Start(&owner, WaitForFlag(flag, marks, d, until));
    // The flag turns true in the frame hooks of frame 3, ahead of that frame's pass, so the
    // routine resumes in frame 3 and not in frame 4.
    d.frameHooks = [&] { flag = d.frame() >= 3; };
    d.Frames(5);
    EXPECT_EQ(marks, (std::vector<Mark>{{3, Phase::FramePass}}));
  }
}

TEST_F(RoutineTest, PolledWaitThatAlreadyHoldsDoesNotSuspend) {
  bool flag = true;
  std::vector<Mark> marks;
  scheduler.Start(&owner, WaitForFlag(flag, marks, driver, true));
  // The predicate is tested before suspending, so the mark is written inside Start, before the
  // driver has run any frame.
  EXPECT_EQ(marks, (std::vector<Mark>{{0, Phase::BeforeFrame}}));
}

struct Download {
  bool finished = false;
  // This method is all the type offers for waiting; it needs no awaiter functions or base class.
  bool IsDone() const { return finished; }
};

Routine AwaitDownload(Download& download, int& afterwards) {
  co_await download;
  ++afterwards;
}

TEST_F(RoutineTest, AnyObjectWithIsDoneCanBeAwaited) {
  Download download;
  int afterwards = 0;
  scheduler.Start(&owner, AwaitDownload(download, afterwards));
  driver.Frames(3);
  EXPECT_EQ(afterwards, 0);
  // Changed after the wait began, so the wait has to look at this same object and not at a copy of
  // its earlier state.
  download.finished = true;
  driver.Frame();
  EXPECT_EQ(afterwards, 1);
}

Routine Steps(std::vector<std::string>& log) {
  log.push_back("before first wait");
  co_await NextFrame{};
  log.push_back("after first wait");
}

TEST_F(RoutineTest, StartRunsUpToTheFirstWait) {
  std::vector<std::string> log;
  RoutineHandle h = scheduler.Start(&owner, Steps(log));
  EXPECT_EQ(log, (std::vector<std::string>{"before first wait"}));
  EXPECT_TRUE(scheduler.IsRunning(h));
  // The single resume also takes the routine to its end, after which its handle no longer counts
  // as running.
  driver.Frame();
  EXPECT_EQ(log.size(), 2u);
  EXPECT_FALSE(scheduler.IsRunning(h));
}

Routine NoWaits(int& runs) {
  ++runs;
  co_return;
}

TEST_F(RoutineTest, RoutineWithoutWaitsEndsInsideStart) {
  int runs = 0;
  RoutineHandle h = scheduler.Start(&owner, NoWaits(runs));
  EXPECT_EQ(runs, 1);
  // A handle is true when a routine was started, even if it has already ended. Only IsRunning
  // tells whether it is still alive.
  EXPECT_TRUE(bool(h));
  EXPECT_FALSE(scheduler.IsRunning(h));
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
  scheduler.Stop(h);  // harmless
}

TEST_F(RoutineTest, RoutineNeverStartedDoesNotRun) {
  int runs = 0;
  {
    // Calling the coroutine only creates its suspended frame. Leaving the scope destroys that
    // frame without running the body.
    Routine r = NoWaits(runs);
    EXPECT_TRUE(r.valid());
  }
  EXPECT_EQ(runs, 0);
  // An empty Routine has nothing to run, so Start answers with an empty handle.
  EXPECT_FALSE(scheduler.Start(&owner, Routine{}));
}

// --- Nesting ---

struct Lifetime {
  bool* destroyed;
  // Runs when the coroutine's body finishes or when its frame is destroyed while suspended, so the
  // flag shows that the locals were cleaned up either way.
  ~Lifetime() { *destroyed = true; }
};

// With frames at 0 the loop is skipped and the child finishes without suspending.
Routine Child(std::vector<std::string>& log, const FrameDriver& driver, int frames, bool& childGone) {
  Lifetime life{&childGone};
  log.push_back("child start f" + std::to_string(driver.frame()));
  for (int i = 0; i < frames; ++i) co_await NextFrame{};
  log.push_back("child end f" + std::to_string(driver.frame()));
}

Routine Parent(std::vector<std::string>& log, const FrameDriver& driver, int childFrames, bool& childGone) {
  log.push_back("parent start");
  co_await Child(log, driver, childFrames, childGone);
  log.push_back("parent resumed f" + std::to_string(driver.frame()));
  co_await NextFrame{};
  log.push_back("parent end f" + std::to_string(driver.frame()));
}

TEST_F(RoutineTest, AwaitedRoutineRunsToCompletionBeforeTheParentGoesOn) {
  std::vector<std::string> log;
  bool childGone = false;
  RoutineHandle h = scheduler.Start(&owner, Parent(log, driver, 2, childGone));
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start f0"}));
  driver.Frames(4);
  // The child waits two frames from frame 0 and ends in frame 2. The parent goes on in that same
  // pass, with no frame lost in between, and its own wait then ends in frame 3.
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start f0", "child end f2",
                                           "parent resumed f2", "parent end f3"}));
  EXPECT_TRUE(childGone);
  EXPECT_FALSE(scheduler.IsRunning(h));
}

TEST_F(RoutineTest, AwaitedRoutineWithoutWaitsDoesNotSuspendTheParent) {
  std::vector<std::string> log;
  bool childGone = false;
  scheduler.Start(&owner, Parent(log, driver, 0, childGone));
  // With no wait in the child, Start carries on through it and into the parent, up to the parent's
  // own NextFrame.
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start f0", "child end f0",
                                           "parent resumed f0"}));
  EXPECT_TRUE(childGone);
}

// Each level awaits the one below before its own one-frame wait. Here the inner routine is a named
// variable, where Parent awaits a temporary.
Routine Depth(int level, std::vector<int>& order) {
  if (level > 0) {
    Routine inner = Depth(level - 1, order);
    co_await inner;
  }
  co_await NextFrame{};
  order.push_back(level);
}

TEST_F(RoutineTest, NestingGoesSeveralLevelsDeep) {
  std::vector<int> order;
  scheduler.Start(&owner, Depth(3, order));
  driver.Frames(3);
  // Level 0 is the first to wait and finishes in frame 1; each outer level then adds one frame, so
  // level 3 finishes in frame 4.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  driver.Frame();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
}

TEST_F(RoutineTest, StoppingTheParentDestroysTheAwaitedChild) {
  std::vector<std::string> log;
  bool childGone = false;
  RoutineHandle h = scheduler.Start(&owner, Parent(log, driver, 5, childGone));
  driver.Frame();
  // The test holds a handle to the parent only. Stopping it must also destroy the child, which is
  // suspended with four of its five waits left.
  scheduler.Stop(h);
  EXPECT_TRUE(childGone);
  driver.Frames(8);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start f0"}));
}

// --- Failures ---

Routine Throws(bool& reachedAfter) {
  // Waiting first makes the exception leave the routine during a scheduler pass and not inside
  // Start.
  co_await NextFrame{};
  throw std::runtime_error("boom");
  reachedAfter = true;
}

// Nothing here catches the child's exception, so it ends this routine too and the last line is not
// reached.
Routine AwaitsThrowing(bool& childAfter, bool& parentAfter) {
  co_await Throws(childAfter);
  parentAfter = true;
}

TEST_F(RoutineTest, ThrowingRoutineLogsAnErrorAndEndsItsWholeChain) {
  std::vector<std::string> errors;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  bool childAfter = false, parentAfter = false;
  int others = 0;
  RoutineHandle h = scheduler.Start(&owner, AwaitsThrowing(childAfter, parentAfter));
  scheduler.Start(&owner, CountEvery(Await::NextFrame, others));
  driver.Frames(3);
  EXPECT_FALSE(childAfter);
  EXPECT_FALSE(parentAfter);
  EXPECT_FALSE(scheduler.IsRunning(h));
  // Two routines end but the failure is logged once, for the chain as a whole.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
  // The counter started after the failing routine still resumes in all three frames, including the
  // one with the exception.
  EXPECT_EQ(others, 3);
}

}  // namespace
}  // namespace host
