// The car on a flat ground: it settles on its springs, accelerates through
// the gears without spinning its wheels, brakes and reverses, and slides into
// a drift that a counter-steering driver holds.
#include "DriveFixture.h"

namespace vehicle::test {
namespace {

// Runs a rigged car through scripted manoeuvres and checks the motion, wheel states and drift
// counters that result. A test calls Build once, then Drive one or more times; speed, position and
// elapsed time carry over from one Drive to the next, so the order of the calls matters. The
// script is asked for the pedals before each step and therefore sees the state left by the step
// before. This listener counts the calls made when drifting stops.
class CountingListener : public host::Component, public DriftListener {
 public:
  void AddScoresIfStopDrifting() override { ++calls; }
  int calls = 0;
};

TEST_F(DriveTest, SettlesOnItsSpringsWithAQuarterOfTheWeightOnEachWheel) {
  CarRigSpec spec;
  Build(spec);
  Drive(1.5f, [](float) { return Pedals(0); });
  // At rest the four springs share the weight equally, mass times 9.81 divided by 4.
  const float quarter = spec.mass * 9.81f / 4.0f;
  for (CarWheel* w : car->wheels()) {
    EXPECT_TRUE(w->grounded);
    EXPECT_NEAR(w->load, quarter, 0.1f * quarter);
    EXPECT_NEAR(w->compression, StaticSag(spec), 0.01f);
  }
  EXPECT_LT(car->speed, 0.05f);
  EXPECT_NEAR(carObject->transform().position().y, 0.0f, 0.03f) << "the origin rests on the ground";
  EXPECT_FALSE(DriftCounters::drifting);
}

TEST_F(DriveTest, LaunchesStraightThroughTheGearsThenBrakesAndReverses) {
  Build();
  bool everDrifting = false;
  Drive(7.0f, [&](float) {
    // Latched, so a flag that is up for a single step in mid-launch still fails the test.
    everDrifting = everDrifting || DriftCounters::drifting;
    return Pedals(1);
  });
  EXPECT_GT(car->speed, 22.0f);
  EXPECT_GE(car->gear, 2);
  EXPECT_NEAR(carObject->transform().position().x, 0.0f, 0.3f);
  EXPECT_NEAR(yawDegrees(), 0.0f, 1.0f);
  EXPECT_FALSE(everDrifting) << "a straight launch is no drift";

  float from = carObject->transform().position().z;
  float stopTime = -1.0f, braking = elapsed;
  Drive(6.0f, [&](float t) {
    // The first moment below 0.5 m/s is kept, and the brake is released from then on; held at a
    // standstill, the pedal would put the car into reverse.
    if (stopTime < 0.0f && car->speed < 0.5f) stopTime = t - braking;
    return Pedals(0, 0, stopTime < 0.0f ? 1.0f : 0.0f);
  });
  float stopped = carObject->transform().position().z - from;
  EXPECT_GT(stopTime, 0.0f);
  EXPECT_LT(stopTime, 4.5f);
  EXPECT_LT(stopped, 75.0f) << "braking from 30 m/s or more";
  EXPECT_NEAR(yawDegrees(), 0.0f, 2.0f) << "brakes keep it straight";

  Drive(2.0f, [](float) { return Pedals(0, 0, 1); });
  EXPECT_EQ(car->gear, -1) << "the brake pedal reverses once stopped";
  EXPECT_LT(car->forwardSpeed, -2.0f);
  Drive(3.0f, [](float) { return Pedals(1); });
  EXPECT_GE(car->gear, 1);
  EXPECT_GT(car->forwardSpeed, 2.0f);
}

TEST_F(DriveTest, SteeringEasesWithSpeed) {
  Build();
  const struct {
    float speed, atLeast, atMost;
  } cases[] = {{0, 45, 45}, {10, 22, 28}, {25, 13, 18}, {45, 10, 14}};
  for (const auto& c : cases) {
    EXPECT_GE(car->SteerLimit(c.speed), c.atLeast) << c.speed;
    EXPECT_LE(car->SteerLimit(c.speed), c.atMost) << c.speed;
  }
  // A steady corner at speed: it turns, grips, and does not slide.
  Drive(4.0f, [](float) { return Pedals(1); });
  // yawDegrees lies within 180 degrees either way, so the difference holds while the car does not
  // turn past that limit.
  float before = yawDegrees();
  Drive(2.0f, [](float) { return Pedals(0.3f, 0.5f); });
  EXPECT_GT(yawDegrees() - before, 25.0f);
  EXPECT_LT(std::fabs(car->driftAngle), 8.0f);
  EXPECT_FALSE(DriftCounters::drifting);
}

TEST_F(DriveTest, HandbrakeFlickStartsADriftThatCounterSteerHolds) {
  CountingListener* listener = nullptr;
  Build({}, [&](host::Scene& s) {
    listener = host::SceneObject::CreateIn(s, "Game")->AddComponent<CountingListener>();
  });
  DriftCounters::listener.reset(listener);
  Drive(6.0f, [](float) { return Pedals(1); });
  ASSERT_GT(car->speed, 18.0f);
  float start = elapsed;
  // The handbrake is on for the first 0.35 s of the 0.5 s, with full steering throughout.
  Drive(0.5f, [&](float t) { return Pedals(0.5f, 1.0f, 0, t < start + 0.35f); });
  EXPECT_TRUE(DriftCounters::drifting) << "the locked rear slides";

  // A driver who counter-steers towards a 30 degree slide and feathers the throttle.
  float sideways = 0.0f, worst = 0.0f;
  int flagDown = 0;
  Drive(6.0f, [&](float) {
    flagDown += DriftCounters::drifting ? 0 : 1;
    // The sign is flipped so that the slide started above counts as positive.
    float beta = -car->driftAngle;
    worst = std::max(worst, std::fabs(beta));
    if (beta > 20.0f) sideways += kStep;
    // Steering is 0 at 30 degrees, -0.5 at 45 and full opposite lock from 60.
    float steer = std::clamp((30.0f - beta) / 30.0f, -1.0f, 1.0f);
    // Throttle is 0.9 at 30 degrees, full at 27 or less and down to its floor of 0.2 from 51.
    float throttle = std::clamp(0.9f - (beta - 30.0f) / 30.0f, 0.2f, 1.0f);
    return Pedals(throttle, steer);
  });
  EXPECT_GT(sideways, 4.5f) << "held sideways most of the time";
  EXPECT_LT(worst, 75.0f) << "never spun round";
  EXPECT_GT(car->speed, 10.0f);
  EXPECT_GT(DriftCounters::currentScore, 600);
  EXPECT_GE(DriftCounters::multiplier, 2);
  EXPECT_GT(marks->sectionsLaid(), 300);
  EXPECT_LT(flagDown, 10) << "the flag stays up through the drift";

  // Straighten up and stop: every wheel's drift ends and the game is told.
  int before = listener->calls;
  Drive(6.0f, [&](float) {
    // The brake is let go at 1 m/s so that the car stops instead of backing away.
    return Pedals(0, std::clamp(car->driftAngle / 20.0f, -1.0f, 1.0f), car->speed > 1.0f ? 0.7f : 0.0f);
  });
  EXPECT_LT(car->speed, 1.0f);
  EXPECT_FALSE(DriftCounters::drifting);
  EXPECT_GT(listener->calls, before);
  for (CarWheel* w : car->wheels()) {
    EXPECT_FALSE(w->isDrifting);
    EXPECT_EQ(w->lastSkid, -1);
  }
  // The counters are static and outlive this scene, so the listener is taken out before the host
  // destroys it.
  DriftCounters::listener.reset();
}

}  // namespace
}  // namespace vehicle::test
