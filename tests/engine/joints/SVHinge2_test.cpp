// Wheel joints: hinge-2 (steering, spin, sprung suspension) and hinge-3 (the
// same with a caster trail and a blended forward direction).
#include "engine/joints/SVHinge2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/joints/JointFixture.h"
#include "engine/joints/SVHinge3.h"

namespace SV {
namespace {

using namespace SV::testing;
constexpr float PI = 3.14159265f;

// A wheel on a vehicle body: the body0 is a very heavy chassis without
// gravity (it barely moves), body1 the wheel below it, the joint at the
// wheel's centre with up = steering axis and right = axle.
template <class J>
struct Rig {
  WorldFixture f;
  SVRigidbody* chassis;
  SVRigidbody* wheel;
  J* joint;
  explicit Rig(float wheelMass = 2.0f, Vec3 jointAt = Vec3{0, 1, 0}) {
    chassis = Box(f, "Chassis", Vec3{0, 2, 0}, 1e6f, false);
    wheel = Box(f, "Wheel", Vec3{0, 1, 0}, wheelMass);
    joint = MakeJoint<J>(f, jointAt, wheel, chassis);
    joint->body0.reset(chassis);  // attached in the reverse order: chassis first
  }
};

TEST(SVHinge2Test, AttachesChassisFirstAndCountsItsRows) {
  Rig<SVHinge2> r;
  r.f.Step();
  SVHinge2& j = *r.joint;
  EXPECT_EQ(j.FirstBody(), r.chassis);
  EXPECT_EQ(j.SecondBody(), r.wheel);
  EXPECT_EQ(j.node0().body, r.chassis);
  EXPECT_EQ(j.node1().body, r.wheel);
  EXPECT_NEAR(j.MeasureHinge2Angle(), 0.0f, 1e-4f);
  EXPECT_NEAR(j.GetPosition(), 0.0f, 1e-5f);

  struct Case {
    float steerFmax, spinFmax, lo, hi;
    float steerDegrees;  // wheel turned about the steering axis
    int rows, limit;
  };
  const Case cases[] = {
      {0, 0, -Constraint::UNBOUNDED, Constraint::UNBOUNDED, 0, 4, 0},
      {1, 1, -60, 60, 0, 6, 0},
      {1, 1, -60, 60, 61, 6, 2},  // at a stop, stop and motor share one row
      {0, 0, -60, 60, 61, 5, 2},
      {0, 1, -60, 60, -61, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steerDegrees);
    j.limot0->fmax = c.steerFmax;
    j.limot1->fmax = c.spinFmax;
    j.limot0->lostop = c.lo;
    j.limot0->histop = c.hi;
    // MeasureHinge2Angle grows as the axle turns from v0 towards -v1.
    r.wheel->transform().SetRotation(Quat::AngleAxis(-c.steerDegrees, Vec3{0, 1, 0}));
    Info1 info;
    j.getInfo1(info);
    EXPECT_EQ(info.m, c.rows);
    EXPECT_EQ(j.limot0->limit, c.limit);
    if (c.limit == 2) {
      EXPECT_NEAR(j.limot0->limit_err, 0.017453292f, 1e-4f);
    }
    EXPECT_EQ(j.limot1->limit, 0);
  }
}

TEST(SVHinge2Test, AxleRowAndSuspensionRowAtRest) {
  Rig<SVHinge2> r;
  r.f.Step();
  SVHinge2& j = *r.joint;
  j.susp_preload = 0.3f;  // with susp_erp 0 not even a preload corrects position
  auto rows = FreshRows(4);
  j.getInfo2(rows, kStep);
  EXPECT_NEAR(rows[3].c, 0.0f, 1e-6f);  // axle perpendicular to the steering axis
  EXPECT_EQ(rows[0].c, 0.0f);
  EXPECT_EQ(rows[0].cfm, 0.0f);
  EXPECT_TRUE(host::Approx(rows[0].J1l, Vec3{0, 1, 0}));

  // Tilt the axle 10 degrees towards the steering axis: row 3 pulls it back.
  r.wheel->transform().SetRotation(Quat::AngleAxis(10, Vec3{0, 0, 1}));
  rows = FreshRows(4);
  j.getInfo2(rows, kStep);
  EXPECT_NEAR(rows[3].c, -50 * 0.2f * std::sin(10 * PI / 180), 1e-4f);
}

// The wheel hangs on a spring of stiffness k and damping d from the chassis:
// it settles at the static deflection m g / k and oscillates with the
// period 2 pi sqrt(m / k).
TEST(SVHinge2Test, SuspensionIsASpringOfTheGivenStiffness) {
  const float m = 2.0f, k = 200.0f, d = 0.5f, g = 9.81f, h = 0.02f;
  Rig<SVHinge2> r(m);
  r.joint->SetSuspension(k, d, h);
  std::vector<double> downCrossings;
  const float rest = m * g / k;
  float previous = 0;
  for (int pass = 1; pass <= 300; ++pass) {
    r.f.Step();
    float x = r.joint->GetPosition();  // grows as the wheel drops
    if (previous < rest && x >= rest) downCrossings.push_back(h * (pass - 1 + (rest - previous) / (x - previous)));
    previous = x;
  }
  ASSERT_GE(downCrossings.size(), 5u);
  double period = (downCrossings.back() - downCrossings.front()) / double(downCrossings.size() - 1);
  double expected = 2 * PI * std::sqrt(m / k);
  RecordProperty("spring_period", std::to_string(period));
  RecordProperty("spring_period_expected", std::to_string(expected));
  EXPECT_NEAR(period, expected, 0.05 * expected);

  // With more damping it settles at the static deflection.
  r.joint->SetSuspension(k, 20.0f, h);
  r.f.Step(200);
  RecordProperty("static_deflection", std::to_string(r.joint->GetPosition()));
  EXPECT_NEAR(r.joint->GetPosition(), rest, 0.02f * rest);
  // The rigid rows keep the wheel on the steering axis line.
  Vec3 p = r.wheel->transform().position();
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 0.0f, 1e-3f);
}

TEST(SVHinge2Test, SteeringFollowsItsMotorWithinTheStopsAndTheWheelSpinsFreely) {
  Rig<SVHinge2> r;
  SVHinge2& j = *r.joint;
  j.SetSuspension(2000, 50, 0.02f);
  j.limot0->lostop = -30;
  j.limot0->histop = 30;
  j.limot0->vel = 60;
  j.limot0->fmax = 50;
  r.f.Step();
  r.wheel->velocities.current.angular = r.wheel->transform().right() * 5.0f;  // spin about the axle
  r.f.Step(10);
  // 11 steps at 60 degrees per second.
  EXPECT_NEAR(j.MeasureHinge2Angle(), 60 * 0.02f * 10, 1.5f);
  float highest = 0;
  for (int i = 0; i < 60; ++i) {
    r.f.Step();
    highest = std::max(highest, j.MeasureHinge2Angle());
  }
  RecordProperty("steering_overshoot_degrees", std::to_string(highest - 30));
  EXPECT_LT(highest, 30 + 60 * 0.02f);
  EXPECT_NEAR(j.MeasureHinge2Angle(), 30.0f, 0.5f);
  // No spin motor: the spin about the axle is kept.
  Vec3 axle = r.wheel->transform().right();
  EXPECT_NEAR(Vec3::Dot(r.wheel->velocities.current.angular, axle), 5.0f, 0.05f);

  // Steering back the other way ends on the low stop.
  j.limot0->vel = -90;
  r.f.Step(80);
  EXPECT_NEAR(j.MeasureHinge2Angle(), -30.0f, 0.5f);
}

TEST(SVHinge2Test, SpinMotorDrivesTheWheelAboutItsAxle) {
  Rig<SVHinge2> r;
  r.joint->SetSuspension(2000, 50, 0.02f);
  r.joint->limot1->vel = -180;  // row: chassis minus wheel, so the wheel spins +pi about the axle
  r.joint->limot1->fmax = 100;
  r.f.Step(30);
  Vec3 axle = r.wheel->transform().right();
  EXPECT_NEAR(Vec3::Dot(r.wheel->velocities.current.angular, axle), PI, 0.01f);
}

TEST(SVHinge2Test, OneBodyTakesNoAnchorsAndWritesNoRows) {
  WorldFixture f;
  SVRigidbody* wheel = Box(f, "Wheel", Vec3{0, 1, 0});
  SVHinge2* j = MakeJoint<SVHinge2>(f, Vec3{0, 1, 0}, wheel, nullptr);
  f.Step(10);
  EXPECT_FALSE(j->Initialised());
  EXPECT_EQ(j->anchor0, Vec3{});
  EXPECT_EQ(j->MeasureHinge2Angle(), 0.0f);
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 0);
  EXPECT_TRUE(Finite(wheel->transform().position()));
}

// ---- Hinge-3 ----------------------------------------------------------------------

TEST(SVHinge3Test, TrailRowIsSatisfiedAtTheInitialPose) {
  struct Case {
    float rake;      // wheel centre ahead of (+) or behind (-) the steering axis
    float rotToPos;
    bool zero;       // row 2's error vanishes at the initial pose
  };
  const Case cases[] = {{0.3f, 0, true}, {-0.3f, 0, true}, {-0.3f, 0.5f, true}, {0.3f, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rake " << c.rake << " rotToPos " << c.rotToPos);
    Rig<SVHinge3> r(2.0f, Vec3{0, 1, -c.rake});
    r.joint->rotToPos = c.rotToPos;
    r.f.Step();
    EXPECT_NEAR(r.joint->rake, c.rake, 1e-5f);
    Vec3 wax0, wax1, wforward;
    float s, co;
    r.joint->HINGE3_GET_AXIS_INFO(wax0, wax1, wforward, s, co);
    if (c.rotToPos == 0) {
      EXPECT_TRUE(host::Approx(wforward, Vec3::Cross(Vec3{0, 1, 0}, Vec3{1, 0, 0})));
    }
    auto rows = FreshRows(4);
    r.joint->getInfo2(rows, kStep);
    EXPECT_NEAR(rows[1].c, 0.0f, 1e-5f);
    if (c.zero) EXPECT_NEAR(rows[2].c, 0.0f, 1e-5f);
    else EXPECT_GT(std::fabs(rows[2].c), 0.1f);
  }
}

TEST(SVHinge3Test, StopsEngageAtTheMeasuredSteeringAngle) {
  Rig<SVHinge3> r(2.0f, Vec3{0, 1, 0.2f});
  r.f.Step();
  SVHinge3& j = *r.joint;
  j.limot0->lostop = -30;
  j.limot0->histop = 30;
  Info1 info;
  for (float deg : {29.0f, 30.0f}) {
    r.wheel->transform().SetRotation(Quat::AngleAxis(-deg, Vec3{0, 1, 0}));
    j.getInfo1(info);
    EXPECT_NEAR(j.MeasureHinge2Angle(), deg, 1e-3f);
    EXPECT_EQ(info.m, deg < 30 ? 4 : 5);
    EXPECT_EQ(j.limot0->limit, deg < 30 ? 0 : 2);
  }
}

TEST(SVHinge3Test, CasterWheelHoldsItsTrailUnderLoadAndSteersFreely) {
  // The wheel trails 0.2 behind its steering axis, with a stiff suspension.
  Rig<SVHinge3> r(2.0f, Vec3{0, 1, 0.2f});
  r.joint->SetSuspension(5000, 100, 0.02f);
  r.f.Step();
  r.wheel->velocities.current.angular = Vec3{0, 2, 0};  // a push about the steering axis
  float worst = 0;
  for (int i = 0; i < 100; ++i) {
    r.f.Step();
    Vec3 local = r.joint->transform().InverseTransformPoint(r.wheel->transform().position());
    worst = std::max(worst, std::fabs(std::hypot(local.x, local.z) - 0.2f));
  }
  RecordProperty("trail_error", std::to_string(worst));
  EXPECT_LT(worst, 0.01f);
  EXPECT_GT(std::fabs(r.joint->MeasureHinge2Angle()), 5.0f);  // it did turn
}

}  // namespace
}  // namespace SV
