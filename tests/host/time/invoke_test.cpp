// Delayed calls by method name, and routines started through a component.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"
#include "host/time/Scheduler.h"

namespace host {
namespace {

using testing::FakeClock;
using testing::FrameDriver;

// Schedules component methods by their registered names and steps a fake clock to check which
// frame each call lands in. Fire records the game time of every call, so a test compares exact
// times, and a hook lets it reschedule or cancel from inside the call. Calls and routines go
// through the process-wide scheduler, which the fixture shares and empties after each test.
// Nothing runs until the driver steps a frame.
class Caller : public Component {
  HOST_COMPONENT(Caller)
 public:
  const FakeClock* clock = nullptr;
  std::vector<double> firedAt;  // game time of each call of Fire
  int others = 0;
  std::function<void(Caller&)> onFire;
  void Fire() {
    firedAt.push_back(clock->game);
    // The time is stored before the hook runs, so a hook that reads firedAt.size() already counts
    // the current call.
    if (onFire) onFire(*this);
  }
  void Other() { ++others; }
};

HOST_DEFINE_COMPONENT(Caller, "test.Caller") {
  t.Method("Fire", &Caller::Fire);
  t.Method("Other", &Caller::Other);
}

class InvokeTest : public ::testing::Test {
 protected:
  InvokeTest() {
    Log::SetEchoToStderr(false);
    a.clock = &clock;
    b.clock = &clock;
  }
  // The scheduler outlives the fixture. This body runs before the members are destroyed, so
  // pending calls on a and b and the pointer to clock are dropped while those objects still exist.
  ~InvokeTest() override {
    scheduler.Reset();
    scheduler.SetClock(nullptr);
    Log::SetEchoToStderr(true);
  }
  Scheduler& scheduler = Scheduler::Instance();  // the one components use
  FakeClock clock;
  // Declared after scheduler and clock because it is built from both.
  FrameDriver driver{scheduler, clock};  // frames of 0.25 s
  Caller a, b;
};

TEST_F(InvokeTest, InvokeCallsOnceAfterItsDelay) {
  a.Invoke("Fire", 0.5f);
  EXPECT_TRUE(a.IsInvoking("Fire"));
  EXPECT_FALSE(a.IsInvoking("Other"));
  driver.Frame();
  EXPECT_TRUE(a.firedAt.empty());
  // These frames run from 0.5 to 1.25. The call is due in the first of them, and the other three
  // show that it does not repeat.
  driver.Frames(4);
  EXPECT_EQ(a.firedAt, (std::vector<double>{0.5}));
  EXPECT_FALSE(a.IsInvoking("Fire"));
}

TEST_F(InvokeTest, InvokeRepeatingCallsAtTheDelayAndThenEveryInterval) {
  a.InvokeRepeating("Fire", 0.5f, 0.25f);
  driver.Frames(6);
  // Six frames end at 1.5: one call at the delay of 0.5, then four at steps of 0.25. Quarters are
  // exact in binary, so comparing doubles for equality works.
  EXPECT_EQ(a.firedAt, (std::vector<double>{0.5, 0.75, 1.0, 1.25, 1.5}));
  EXPECT_TRUE(a.IsInvoking("Fire"));
}

TEST_F(InvokeTest, DelaysCountScaledGameTime) {
  driver.timeScale = 0.0f;
  a.Invoke("Fire", 0.5f);
  // Game time stays at 0 through these ten frames, so the call still needs its full 0.5 s, which
  // is two frames at scale 1.
  driver.Frames(10);
  EXPECT_TRUE(a.firedAt.empty());
  EXPECT_TRUE(a.IsInvoking("Fire"));
  driver.timeScale = 1.0f;
  driver.Frames(2);
  EXPECT_EQ(a.firedAt, (std::vector<double>{0.5}));
}

TEST_F(InvokeTest, CancelStopsTheCallsItNames) {
  struct Case {
    const char* name;
    std::function<void(Caller&)> cancel;
    bool fireGoesOn;
    bool otherGoesOn;
  };
  const Case cases[] = {
      {"all", [](Caller& c) { c.CancelInvoke(); }, false, false},
      {"by name", [](Caller& c) { c.CancelInvoke("Fire"); }, false, true},
      {"another name", [](Caller& c) { c.CancelInvoke("Missing"); }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Caller x, other;
    x.clock = other.clock = &clock;
    x.InvokeRepeating("Fire", 0.25f, 0.25f);
    x.InvokeRepeating("Other", 0.25f, 0.25f);
    other.InvokeRepeating("Fire", 0.25f, 0.25f);
    // Both repeating calls run twice here. After the cancel, two more frames take a surviving call
    // to 4 and leave a cancelled one at 2.
    driver.Frames(2);
    c.cancel(x);
    EXPECT_EQ(x.IsInvoking("Fire"), c.fireGoesOn);
    EXPECT_EQ(x.IsInvoking("Other"), c.otherGoesOn);
    driver.Frames(2);
    EXPECT_EQ(x.firedAt.size(), c.fireGoesOn ? 4u : 2u);
    EXPECT_EQ(x.others, c.otherGoesOn ? 4 : 2);
    EXPECT_EQ(other.firedAt.size(), 4u);  // another component's calls are untouched
    // Empties the scheduler before x and other go out of scope, so the next case starts with no
    // calls left over.
    scheduler.Reset();
  }
}

TEST_F(InvokeTest, RepeatingCallCanCancelItselfFromInside) {
  a.onFire = [](Caller& c) {
    // True during the call at 0.5. The remaining four frames would raise the count to 6 if
    // cancelling from inside the running call had no effect.
    if (c.firedAt.size() == 2) c.CancelInvoke("Fire");
  };
  a.InvokeRepeating("Fire", 0.25f, 0.25f);
  driver.Frames(6);
  EXPECT_EQ(a.firedAt.size(), 2u);
  EXPECT_FALSE(a.IsInvoking("Fire"));
}

TEST_F(InvokeTest, CallScheduledFromInsideACallWaitsForALaterFrame) {
  a.onFire = [](Caller& c) { c.Invoke("Fire", 0.0f); };  // would loop forever if run in the same pass
  a.Invoke("Fire", 0.0f);
  driver.Frames(3);
  // Even a zero delay needs a frame to run in: the call made at time 0 fires at 0.25, and each
  // call it schedules fires one frame later.
  EXPECT_EQ(a.firedAt, (std::vector<double>{0.25, 0.5, 0.75}));
}

TEST_F(InvokeTest, LongStallFiresOnceThenKeepsTheInterval) {
  a.InvokeRepeating("Fire", 0.25f, 0.25f);
  driver.Frame(2.0);  // one frame of 2 s: not eight calls at once
  EXPECT_EQ(a.firedAt, (std::vector<double>{2.0}));
  driver.Frame(0.25);
  // The eight due times from 0.25 to 2.0 collapse into one call, and no backlog is left to fire in
  // the frame at 2.25.
  EXPECT_EQ(a.firedAt, (std::vector<double>{2.0, 2.25}));
}

// Collects warnings for as long as it is in scope. The callback captures this, so the object has
// to stay where it was constructed.
class WarningLog {
 public:
  WarningLog()
      : sub_([this](const std::string& m, const std::string&, LogType t) {
          if (t == LogType::Warning) messages.push_back(m);
        }) {}
  std::vector<std::string> messages;

 private:
  // Declared after messages so that the vector exists before the first callback can arrive and is
  // destroyed only after the subscription has ended.
  ScopedLogSubscription sub_;
};

TEST_F(InvokeTest, UnknownNameLogsAWarningAndDoesNothingElse) {
  a.InvokeRepeating("Other", 0.25f, 0.25f);
  WarningLog log;
  a.Invoke("StartBanner", 0.5f);
  a.InvokeRepeating("fire", 0.0f, 1.0f);  // names are case-sensitive
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_NE(log.messages[0].find("StartBanner"), std::string::npos);
  EXPECT_NE(log.messages[0].find("test.Caller"), std::string::npos);
  EXPECT_NE(log.messages[1].find("fire"), std::string::npos);
  EXPECT_FALSE(a.IsInvoking("StartBanner"));
  EXPECT_FALSE(a.IsInvoking("fire"));
  driver.Frames(4);
  EXPECT_TRUE(a.firedAt.empty());
  // The repeating call set up before the two refused ones keeps its pace, one call in each of four
  // frames.
  EXPECT_EQ(a.others, 4);
  EXPECT_EQ(log.messages.size(), 2u);
}

TEST_F(InvokeTest, RepeatIntervalNearZeroIsRefusedWithAWarning) {
  WarningLog log;
  a.InvokeRepeating("Fire", 0.0f, 0.0f);
  EXPECT_EQ(log.messages.size(), 1u);
  EXPECT_FALSE(a.IsInvoking("Fire"));
  driver.Frames(2);
  EXPECT_TRUE(a.firedAt.empty());
}

// Waits before it counts, so starting it leaves count at 0 and each later resume adds one. It has
// no end of its own and must be stopped from outside.
Routine Tick(int& count) {
  for (;;) {
    co_await NextFrame{};
    ++count;
  }
}

TEST_F(InvokeTest, DestroyedOwnerLosesRoutinesAndCallsDeactivatedOwnerOnlyRoutines) {
  int ticksA = 0, ticksB = 0;
  a.StartRoutine(Tick(ticksA));
  b.StartRoutine(Tick(ticksB));
  a.InvokeRepeating("Fire", 0.25f, 0.25f);
  b.InvokeRepeating("Fire", 0.25f, 0.25f);
  driver.Frame();
  // Both notifications are sent by hand and the components stay alive, so their recorded calls can
  // still be read afterwards.
  scheduler.OwnerDestroyed(a);
  scheduler.OwnerDeactivated(b);
  driver.Frames(3);
  EXPECT_EQ(ticksA, 1);
  EXPECT_EQ(ticksB, 1);
  EXPECT_EQ(a.firedAt.size(), 1u);
  EXPECT_FALSE(a.IsInvoking("Fire"));
  EXPECT_EQ(b.firedAt.size(), 4u);  // delayed calls outlive deactivation
  EXPECT_EQ(scheduler.RoutineCount(), 0u);
}

TEST_F(InvokeTest, ComponentStopsOnlyItsOwnRoutines) {
  int ticksA = 0, ticksB = 0, ticksA2 = 0;
  RoutineHandle ha = a.StartRoutine(Tick(ticksA));
  RoutineHandle hb = b.StartRoutine(Tick(ticksB));
  a.StartRoutine(Tick(ticksA2));
  a.StopRoutine(hb);  // not a's: ignored
  a.StopRoutine(ha);
  driver.Frames(2);
  EXPECT_EQ(ticksA, 0);
  EXPECT_EQ(ticksB, 2);
  EXPECT_EQ(ticksA2, 2);
  // Ends the one routine a still has. b's routine goes on, which is why its count reaches 3 while
  // ticksA2 stays at 2.
  a.StopAllRoutines();
  driver.Frame();
  EXPECT_EQ(ticksA2, 2);
  EXPECT_EQ(ticksB, 3);
}

}  // namespace
}  // namespace host
