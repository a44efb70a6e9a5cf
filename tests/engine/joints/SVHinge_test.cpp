// Hinge and slider: row counts, getters and helpers, and what the motor and
// the stops do to a body over many steps.
#include "engine/joints/SVHinge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/joints/JointFixture.h"
#include "engine/joints/SVSlider.h"

namespace SV {
namespace {

using namespace SV::testing;
constexpr float INF = Constraint::UNBOUNDED;

TEST(SVHingeTest, RowCountFollowsMotorAndStops) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{1, 0, 0}, 1, false);
  SVHinge* j = MakeJoint<SVHinge>(f, Vec3{0.5f, 0, 0}, a, b);
  f.Step();
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 5);
  j->limot->fmax = 1;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 6);

  // Stops -45 .. 45 and the first body turned to +50 degrees about the axis.
  j->limot->fmax = 0;
  j->limot->lostop = -45;
  j->limot->histop = 45;
  a->transform().SetRotation(Quat::AngleAxis(50, Vec3{0, 1, 0}));
  EXPECT_NEAR(j->GetAngle(), 50.0f, 1e-3f);
  j->getInfo1(info);
  EXPECT_EQ(info.m, 6);
  EXPECT_EQ(j->limot->limit, 2);
  EXPECT_NEAR(j->limot->limit_err, 0.08726646f, 1e-5f);
  EXPECT_NEAR(j->angle, 50.0f, 1e-3f);
  auto rows = FreshRows(6);
  j->getInfo2(rows, kStep);
  EXPECT_EQ(rows[5].lo, -INF);
  EXPECT_EQ(rows[5].hi, 0.0f);  // only pushes the angle back
  EXPECT_TRUE(host::Approx(rows[5].J1a, j->WorldAxis()));
}

TEST(SVHingeTest, AlignmentRowsPullATiltedAxisBack) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{1, 0, 0}, 1, false);
  SVHinge* j = MakeJoint<SVHinge>(f, Vec3{0.5f, 0, 0}, a, b);
  f.Step();
  auto rows = FreshRows(5);
  j->getInfo2(rows, kStep);
  for (const Constraint& r : rows) EXPECT_NEAR(r.c, 0.0f, 1e-6f);
  // Turning the first body about the hinge axis costs nothing; tilting it does.
  a->transform().SetRotation(Quat::AngleAxis(70, Vec3{0, 1, 0}));
  rows = FreshRows(5);
  j->getInfo2(rows, kStep);
  EXPECT_NEAR(rows[3].c, 0.0f, 1e-5f);
  EXPECT_NEAR(rows[4].c, 0.0f, 1e-5f);
  a->transform().SetRotation(Quat::AngleAxis(5, Vec3{1, 0, 0}));
  rows = FreshRows(5);
  j->getInfo2(rows, kStep);
  float tilt = std::hypot(rows[3].c, rows[4].c) / (50 * 0.2f);
  EXPECT_NEAR(tilt, std::sin(5 * 0.017453292f), 1e-4f);
}

TEST(SVHingeTest, AddTorqueIsEqualAndOppositeAndGettersUseTheirUnits) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{1, 0, 0}, 1, false);
  SVRigidbody* c = Box(f, "C", Vec3{0, 3, 0}, 1, false);
  SVHinge* two = MakeJoint<SVHinge>(f, Vec3{0.5f, 0, 0}, a, b);
  SVHinge* one = MakeJoint<SVHinge>(f, Vec3{0, 3, 0}, c, nullptr);
  one->axis = Axis::Z;
  f.Step();
  one->InitAfterResetScales();
  two->AddTorque(2);
  EXPECT_EQ(a->tacc, (Vec3{0, 2, 0}));
  EXPECT_EQ(b->tacc, (Vec3{0, -2, 0}));
  one->AddTorque(3);
  EXPECT_EQ(c->tacc, (Vec3{0, 0, 3}));

  a->velocities.current.angular = Vec3{0, 1, 0};
  b->velocities.current.angular = Vec3{0, -0.5f, 0};
  EXPECT_NEAR(two->GetAngleRate(), 1.5f, 1e-6f);  // radians per second
  c->transform().SetRotation(Quat::AngleAxis(-20, Vec3{0, 0, 1}));
  EXPECT_NEAR(one->GetAngle(), -20.0f, 1e-3f);    // degrees
}

// A unit box of mass 1 (I = 1/6) on a one-body hinge about y, spun by its motor.
struct Wheel {
  WorldFixture f;
  SVRigidbody* body;
  SVHinge* hinge;
  Wheel() {
    body = Box(f, "Wheel", Vec3{0, 1, 0});
    hinge = MakeJoint<SVHinge>(f, Vec3{0, 1, 0}, body, nullptr);
  }
};

TEST(SVHingeTest, FeedbackReportsTheForceAndTorqueOnItsBodies) {
  // A unit box of mass 2 held at its centre: the hinge carries its weight. Its
  // motor against a torque of 0.3 about the axis pushes back with -0.3.
  WorldFixture f;
  SVRigidbody* box = Box(f, "Box", Vec3{0, 1, 0}, 2);
  SVRigidbody* base = Box(f, "Base", Vec3{0, 0, 0}, 1e6f, false);
  SVHinge* h = MakeJoint<SVHinge>(f, Vec3{0, 1, 0}, box, base);
  h->feedback = std::make_shared<JointFeedback>();
  h->limot->fmax = 10;
  f.Step(5);
  for (int i = 0; i < 5; ++i) {
    box->AddTorque(Vec3{0, 0.3f, 0});
    f.Step();
  }
  EXPECT_TRUE(host::Approx(h->feedback->f1, Vec3{0, 2 * 9.81f, 0}, 1e-2f)) << h->feedback->f1.y;
  EXPECT_NEAR(h->feedback->t1.y, -0.3f, 1e-3f);
  EXPECT_TRUE(host::Approx(h->feedback->f2, -h->feedback->f1, 1e-2f));
}

TEST(SVHingeTest, MotorReachesAndHoldsItsSpeedWithAmpleTorque) {
  Wheel w;
  w.hinge->limot->vel = 90;
  w.hinge->limot->fmax = 100;
  w.f.Step(5);
  const float target = 90 * 0.017453292f;
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    w.f.Step();
    worst = std::max(worst, std::fabs(w.hinge->GetAngleRate() - target));
  }
  RecordProperty("motor_speed_error", std::to_string(worst));
  EXPECT_LT(worst, 1e-3f * target);
}

TEST(SVHingeTest, WeakMotorAcceleratesAtItsTorqueOverInertiaAndZeroTorqueIsOff) {
  struct Case {
    float fmax;
    float expectedRate;  // after one second
  };
  const float I = 1.0f / 6.0f;
  const Case cases[] = {{0.1f, 0.1f / I}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fmax);
    Wheel w;
    w.hinge->limot->vel = 3600;  // far above what one second can reach
    w.hinge->limot->fmax = c.fmax;
    w.f.Step(50);
    EXPECT_NEAR(w.hinge->GetAngleRate(), c.expectedRate, 0.03f * c.expectedRate + 1e-4f);
  }
}

TEST(SVHingeTest, SpinningWheelAngleReadsBackContinuouslyOverTurns) {
  Wheel w;
  w.hinge->limot->vel = 360;  // one turn per second, 7.2 degrees per step
  w.hinge->limot->fmax = 100;
  w.f.Step(3);
  float previous = w.hinge->GetAngle(), total = 0, worst = 0;
  for (int i = 0; i < 200; ++i) {
    w.f.Step();
    float a = w.hinge->GetAngle();
    EXPECT_GT(a, -180.0f - 1e-3f);
    EXPECT_LE(a, 180.0f + 1e-3f);
    float step = WrappedStep(previous, a);
    worst = std::max(worst, std::fabs(step - 7.2f));
    total += step;
    previous = a;
  }
  EXPECT_LT(worst, 0.05f);
  EXPECT_NEAR(total, 4 * 360.0f, 5.0f);
}

// A door: a box whose centre sits 1 to the side of a horizontal hinge, so
// that gravity swings it down onto a stop at -30 degrees (+30 is the high stop).
struct Door {
  WorldFixture f;
  SVRigidbody* body;
  SVHinge* hinge;
  explicit Door(float bounce) {
    body = Box(f, "Door", Vec3{1, 2, 0});
    hinge = MakeJoint<SVHinge>(f, Vec3{0, 2, 0}, body, nullptr);
    hinge->axis = Axis::Z;
    hinge->limot->lostop = -30;
    hinge->limot->histop = 30;
    hinge->limot->bounce = bounce;
  }
};

// A stop engages once the angle has reached it, so an arriving body may pass
// it by at most the travel of the step it arrives in.
TEST(SVHingeTest, LoadedHingeRestsOnItsStopWithoutPassingIt) {
  Door d(0.0f);
  float lowest = 0, fastest = 0;
  for (int i = 0; i < 200; ++i) {
    d.f.Step();
    lowest = std::min(lowest, d.hinge->GetAngle());
    fastest = std::max(fastest, std::fabs(d.hinge->GetAngleRate()));
  }
  const float oneStep = fastest * 0.02f * SVJointLimitMotor::RAD2DEG;
  RecordProperty("stop_overshoot_degrees", std::to_string(-30 - lowest));
  RecordProperty("one_step_travel_degrees", std::to_string(oneStep));
  EXPECT_GT(lowest, -30.0f - oneStep);
  EXPECT_NEAR(d.hinge->GetAngle(), -30.0f, 0.1f);
  EXPECT_NEAR(d.hinge->GetAngleRate(), 0.0f, 0.01f);
}

TEST(SVHingeTest, BounceReboundsWithItsShareOfTheImpactSpeed) {
  struct Case {
    float bounce;
    float minShare, maxShare;  // rebound speed over impact speed
  };
  // Without bounce only the position correction lifts the door back onto the stop.
  const Case cases[] = {{0.0f, 0.0f, 0.25f}, {0.5f, 0.4f, 0.6f}, {0.8f, 0.65f, 0.9f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounce);
    Door d(c.bounce);
    float impact = 0, rebound = 0;
    for (int i = 0; i < 100; ++i) {
      float before = d.hinge->GetAngleRate();
      d.f.Step();
      if (impact == 0 && d.hinge->limot->limit == 1) impact = -before;
      if (impact > 0) rebound = std::max(rebound, d.hinge->GetAngleRate());
    }
    ASSERT_GT(impact, 1.0f);
    RecordProperty("rebound_share_" + std::to_string(c.bounce), std::to_string(rebound / impact));
    EXPECT_GE(rebound / impact, c.minShare);
    EXPECT_LE(rebound / impact, c.maxShare);
  }
}

TEST(SVHingeTest, MotorDrivingAwayFromAStopUsesTheFudgeFactor) {
  // Resting on the low stop, a motor lifts the door with fudge_factor * fmax.
  for (float fudge : {1.0f, 0.0f}) {
    SCOPED_TRACE(fudge);
    Door d(0.0f);
    d.f.Step(100);
    ASSERT_EQ(d.hinge->limot->limit, 1);
    d.hinge->limot->vel = 30;
    d.hinge->limot->fmax = 50;
    d.hinge->limot->fudge_factor = fudge;
    d.f.Step(10);
    if (fudge > 0) EXPECT_GT(d.hinge->GetAngle(), -25.0f);
    else EXPECT_NEAR(d.hinge->GetAngle(), -30.0f, 0.5f);
  }
}

// ---- Slider ---------------------------------------------------------------------

TEST(SVSliderTest, PositionAlongTheAxisAndCorrectionAcrossIt) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{0, 1, 0}, 1, false);
  SVSlider* j = MakeJoint<SVSlider>(f, Vec3{0, 0, 0}, a, nullptr);
  j->axis = Axis::X;
  f.Step();
  j->InitAfterResetScales();
  EXPECT_NEAR(j->GetPosition(), 0.0f, 1e-6f);
  a->transform().SetPosition(Vec3{1, 1, 0});
  EXPECT_NEAR(j->GetPosition(), 1.0f, 1e-6f);
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 5);

  // Off the line by 0.1 in z: rows 3 and 4 ask to move back.
  a->transform().SetPosition(Vec3{1, 1, 0.1f});
  auto rows = FreshRows(5);
  j->getInfo2(rows, kStep);
  Vec3 pull = rows[3].J1l * rows[3].c + rows[4].J1l * rows[4].c;
  EXPECT_TRUE(host::Approx(pull, Vec3{0, 0, -0.1f * 50 * 0.2f}, 1e-5f));
  EXPECT_EQ(rows[3].cfm, 0.0f);
  EXPECT_EQ(rows[3].J1a, Vec3{});

  j->limot->lostop = -1;
  j->limot->histop = 1;
  a->transform().SetPosition(Vec3{1.5f, 1, 0});
  j->getInfo1(info);
  EXPECT_EQ(info.m, 6);
  EXPECT_EQ(j->limot->limit, 2);
  EXPECT_NEAR(j->limot->limit_err, 0.5f, 1e-6f);
  rows = FreshRows(6);
  j->getInfo2(rows, kStep);
  EXPECT_EQ(rows[5].lo, -INF);
  EXPECT_EQ(rows[5].hi, 0.0f);
}

TEST(SVSliderTest, AddForceBetweenTwoBodiesIsEqualOppositeAndDecoupled) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{2, 0, 0}, 1, false);
  SVSlider* j = MakeJoint<SVSlider>(f, Vec3{}, a, b);
  f.Step();
  j->AddForce(4);
  EXPECT_EQ(a->facc, (Vec3{0, 4, 0}));
  EXPECT_EQ(b->facc, (Vec3{0, -4, 0}));
  EXPECT_TRUE(host::Approx(a->tacc, Vec3{0, 0, 4}));
  EXPECT_EQ(a->tacc, b->tacc);
}

// A box hanging on a vertical slider: it falls onto the low stop and rests
// there; a motor lifts it to the high stop; neither stop is passed.
TEST(SVSliderTest, StopsHoldALoadInLengthUnitsAndTheMotorDrivesBetweenThem) {
  WorldFixture f;
  SVRigidbody* box = Box(f, "Box", Vec3{0, 1, 0}, 2);
  SVSlider* j = MakeJoint<SVSlider>(f, Vec3{0, 1, 0}, box, nullptr);
  j->limot->lostop = -0.5f;
  j->limot->histop = 0.5f;
  float lowest = 0, fastest = 0;
  for (int i = 0; i < 100; ++i) {
    f.Step();
    lowest = std::min(lowest, j->GetPosition());
    fastest = std::max(fastest, std::fabs(j->GetPositionRate()));
  }
  RecordProperty("slider_stop_overshoot", std::to_string(-0.5f - lowest));
  EXPECT_GT(lowest, -0.5f - fastest * 0.02f);  // at most the travel of the arriving step
  EXPECT_NEAR(j->GetPosition(), -0.5f, 0.005f);
  EXPECT_NEAR(box->transform().position().x, 0.0f, 1e-4f);
  EXPECT_LT(Quat::Angle(box->transform().rotation(), Quat::identity()), 0.1f);

  j->limot->vel = 1;
  j->limot->fmax = 100;
  f.Step(25);
  EXPECT_NEAR(j->GetPositionRate(), 1.0f, 0.01f);
  float highest = 0;
  for (int i = 0; i < 100; ++i) {
    f.Step();
    highest = std::max(highest, j->GetPosition());
  }
  EXPECT_LT(highest, 0.5f + 1.0f * 0.02f);
  EXPECT_NEAR(j->GetPosition(), 0.5f, 0.005f);
}

}  // namespace
}  // namespace SV
