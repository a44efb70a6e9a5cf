// The scheduler's bookkeeping: handles, owners going away, routines that
// start or stop routines while a pass runs.
#include "host/time/Scheduler.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FrameDriver.h"

namespace host {
namespace {

using testing::FakeClock;
using testing::FrameDriver;

// Starts endless counting routines under different owner keys, then stops them from outside, from
// other routines, from destructors and from predicates. A counter shows how often a routine was
// resumed, and a destructor flag shows when its coroutine frame was destroyed. Owners are told
// apart by address alone, so plain ints serve as keys. Frames run only through the driver, and the
// fixture empties its scheduler while the keys still exist.
class SchedulerTest : public ::testing::Test {
 protected:
  ~SchedulerTest() override { scheduler.Reset(); }
  FakeClock clock;
  Scheduler scheduler;
  FrameDriver driver{scheduler, clock};
  int ownerA = 0, ownerB = 0;  // identity keys
};

struct Lifetime {
  bool* destroyed;
  ~Lifetime() { *destroyed = true; }
};

Routine Tick(int& count) {
  for (;;) {
    co_await NextFrame{};
    ++count;
  }
}

// Counts as Tick does, but its local also reports the moment the suspended frame is destroyed.
Routine TickWithLifetime(int& count, bool& destroyed) {
  Lifetime life{&destroyed};
  for (;;) {
    co_await NextFrame{};
    ++count;
  }
}

TEST_F(SchedulerTest, HandleStopsOnlyItsRoutine) {
  int a = 0, b = 0, c = 0;
  RoutineHandle ha = scheduler.Start(&ownerA, Tick(a));
  RoutineHandle hb = scheduler.Start(&ownerA, Tick(b));
  RoutineHandle hc = scheduler.Start(&ownerA, Tick(c));
  EXPECT_NE(ha, hb);
  EXPECT_NE(hb, hc);
  driver.Frames(2);
  scheduler.Stop(hb);
  driver.Frames(3);
  // Two frames before the stop and three after it give 5 for the routines on either side and leave
  // the stopped one at 2.
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 5);
  EXPECT_TRUE(scheduler.IsRunning(ha));
  EXPECT_FALSE(scheduler.IsRunning(hb));
  scheduler.Stop(hb);            // again: harmless
  scheduler.Stop(RoutineHandle{});  // none: harmless
  EXPECT_EQ(scheduler.RoutineCount(), 2u);
}

TEST_F(SchedulerTest, StopWithAnOwnerIgnoresOtherOwnersRoutines) {
  int a = 0;
  RoutineHandle ha = scheduler.Start(&ownerA, Tick(a));
  // The owner acts as a filter: a valid handle with the wrong key changes nothing.
  scheduler.Stop(ha, &ownerB);
  EXPECT_TRUE(scheduler.IsRunning(ha));
  scheduler.Stop(ha, &ownerA);
  EXPECT_FALSE(scheduler.IsRunning(ha));
}

TEST_F(SchedulerTest, StopAllEndsOneOwnersRoutinesAndDestroysTheirFrames) {
  int a1 = 0, a2 = 0, b = 0;
  bool gone1 = false, gone2 = false, goneB = false;
  scheduler.Start(&ownerA, TickWithLifetime(a1, gone1));
  scheduler.Start(&ownerA, TickWithLifetime(a2, gone2));
  scheduler.Start(&ownerB, TickWithLifetime(b, goneB));
  driver.Frame();
  // None of these routines is executing now, so their frames are destroyed before the call returns
  // and the flags can be read at once.
  scheduler.StopAll(&ownerA);
  EXPECT_TRUE(gone1);
  EXPECT_TRUE(gone2);
  EXPECT_FALSE(goneB);
  driver.Frames(3);
  EXPECT_EQ(a1, 1);
  EXPECT_EQ(a2, 1);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(scheduler.RoutineCount(&ownerA), 0u);
  EXPECT_EQ(scheduler.RoutineCount(&ownerB), 1u);
  scheduler.Reset();  // before goneB goes out of scope
}

// The handle comes in by reference because it is assigned only after Start returns. The first wait
// puts off its use until then; a copy would still be empty.
Routine StopSelfThenWait(Scheduler& s, RoutineHandle& self, int& before, int& after) {
  co_await NextFrame{};
  ++before;
  s.Stop(self);  // takes effect at the next wait
  co_await NextFrame{};
  ++after;
}

TEST_F(SchedulerTest, RoutineThatStopsItselfEndsAtItsNextWait) {
  int before = 0, after = 0;
  RoutineHandle self;
  self = scheduler.Start(&ownerA, StopSelfThenWait(scheduler, self, before, after));
  driver.Frames(4);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
}

// Takes the handle by reference for the same reason: the routine to be stopped is started after
// this one.
Routine StopOther(Scheduler& s, const RoutineHandle& other) {
  co_await NextFrame{};
  s.Stop(other);
}

TEST_F(SchedulerTest, RoutineStoppedEarlierInTheSamePassDoesNotResume) {
  int victim = 0;
  RoutineHandle victimHandle;
  scheduler.Start(&ownerA, StopOther(scheduler, victimHandle));  // runs first in each pass
  victimHandle = scheduler.Start(&ownerB, Tick(victim));
  driver.Frames(3);
  // The stop comes in the first pass, before the victim's turn, so it is never resumed.
  EXPECT_EQ(victim, 0);
}

Routine StartsAnother(Scheduler& s, const void* owner, int& spawned, int& childTicks) {
  co_await NextFrame{};
  ++spawned;
  s.Start(owner, Tick(childTicks));  // started during the pass: waits for the next frame
}

TEST_F(SchedulerTest, RoutineStartedDuringAPassWaitsForTheNextFrame) {
  int spawned = 0, childTicks = 0;
  scheduler.Start(&ownerA, StartsAnother(scheduler, &ownerA, spawned, childTicks));
  driver.Frame();
  EXPECT_EQ(spawned, 1);
  // Start has already run the new routine up to its first wait, but the pass in progress must not
  // pick it up, or this would be 1.
  EXPECT_EQ(childTicks, 0);
  driver.Frame();
  EXPECT_EQ(childTicks, 1);
}

Routine StopsOwnerFromInside(Scheduler& s, const void* owner, int& after) {
  co_await NextFrame{};
  // The owner's routines include the one executing this line. It runs on to its next wait and ends
  // there, so after stays 0.
  s.StopAll(owner);
  co_await NextFrame{};
  ++after;
}

TEST_F(SchedulerTest, OwnerStoppedFromInsideItsOwnRoutineEndsThemAll) {
  int after = 0, sibling = 0;
  bool siblingGone = false;
  scheduler.Start(&ownerA, StopsOwnerFromInside(scheduler, &ownerA, after));
  scheduler.Start(&ownerA, TickWithLifetime(sibling, siblingGone));
  driver.Frames(3);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(siblingGone);
  EXPECT_EQ(sibling, 0);  // stopped before its turn in the first pass
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
}

struct StopsOnDestruction {
  Scheduler* s;
  RoutineHandle other;
  // Calls back into the scheduler while the scheduler is destroying the frame that holds this
  // object, so Stop has to cope with being entered again.
  ~StopsOnDestruction() { s->Stop(other); }
};

Routine StopsOtherWhenDestroyed(Scheduler& s, RoutineHandle other) {
  StopsOnDestruction guard{&s, other};
  for (;;) co_await NextFrame{};
}

TEST_F(SchedulerTest, FrameDestructorsMayStopOtherRoutines) {
  int ticks = 0;
  RoutineHandle other = scheduler.Start(&ownerB, Tick(ticks));
  RoutineHandle first = scheduler.Start(&ownerA, StopsOtherWhenDestroyed(scheduler, other));
  // Destroys the first frame, whose guard then stops the other routine. Both are gone before any
  // frame runs, which leaves ticks at 0.
  scheduler.Stop(first);
  EXPECT_FALSE(scheduler.IsRunning(other));
  driver.Frames(2);
  EXPECT_EQ(ticks, 0);
}

Routine WaitOnPredicate(std::function<bool()> predicate, int& after) {
  co_await WaitUntil(std::move(predicate));
  ++after;
}

TEST_F(SchedulerTest, PollThatStopsItsOwnRoutineDoesNotResumeIt) {
  int after = 0;
  RoutineHandle self;
  self = scheduler.Start(&ownerA, WaitOnPredicate(
                                      [&] {
                                        // The predicate is first tested inside Start, when self is
                                        // still empty. The frame number is 0 then, so this line
                                        // returns before self is used.
                                        if (driver.frame() < 2) return false;
                                        scheduler.Stop(self);
                                        // In frame 2 the condition holds and the routine has just
                                        // been stopped; the stop wins and the code after the wait
                                        // does not run.
                                        return true;
                                      },
                                      after));
  driver.Frames(3);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
}

TEST_F(SchedulerTest, ResetEndsEverything) {
  int a = 0;
  bool gone = false;
  scheduler.Start(&ownerA, TickWithLifetime(a, gone));
  scheduler.Reset();
  EXPECT_TRUE(gone);
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
  // The scheduler can still be stepped after a reset; it just has nothing to resume.
  driver.Frames(2);
  EXPECT_EQ(a, 0);
}

}  // namespace
}  // namespace host
