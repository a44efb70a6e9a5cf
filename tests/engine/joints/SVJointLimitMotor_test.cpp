// The limit/motor record: stop tests, and the one row it writes for a motor,
// a stop, a locked axis and a motor at a stop (which pushes the bodies).
#include "engine/joints/SVJointLimitMotor.h"

#include <gtest/gtest.h>

#include "engine/joints/JointFixture.h"
#include "engine/joints/SVHinge.h"

namespace SV {
namespace {

using namespace SV::testing;
constexpr float INF = Constraint::UNBOUNDED;

TEST(SVJointLimitMotorTest, InitialRecordWritesNothingAndHasNoRotationalLimits) {
  SVJointLimitMotor lm;
  EXPECT_EQ(lm.lostop, -INF);
  EXPECT_EQ(lm.histop, INF);
  EXPECT_EQ(lm.fudge_factor, 1.0f);
  EXPECT_EQ(lm.normal_cfm, 1e-5f);
  EXPECT_EQ(lm.stop_erp, 0.2f);
  EXPECT_EQ(lm.stop_cfm, 1e-4f);
  EXPECT_FALSE(lm.HasRotationalLimits());

  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVHinge* j = MakeJoint<SVHinge>(f, Vec3{}, a, nullptr);
  auto rows = FreshRows(1);
  EXPECT_EQ(lm.addLimot(*j, rows, kStep, 0, Vec3{0, 1, 0}, true), 0);
  EXPECT_EQ(rows[0].J1a, Vec3{});
}

TEST(SVJointLimitMotorTest, RotationalLimitsNeedAStopWithinHalfATurnInOrder) {
  struct Case {
    float lo, hi;
    bool expected;
  };
  const Case cases[] = {{-200, 10, true}, {-200, 200, false}, {-180, 1e9f, true}, {30, -30, false}, {30, 30, true}};
  for (const Case& c : cases) {
    SVJointLimitMotor lm;
    lm.lostop = c.lo;
    lm.histop = c.hi;
    EXPECT_EQ(lm.HasRotationalLimits(), c.expected) << c.lo << " .. " << c.hi;
  }
}

TEST(SVJointLimitMotorTest, StopTestsSetLimitAndSignedError) {
  struct Case {
    float lo, hi, value;
    bool rotational;
    int limit;
    float err;
  };
  const Case cases[] = {
      {-45, 45, 50, true, 2, 0.08726646f},   // degrees in, radians out
      {-20, 20, -25, true, 1, -0.08726646f},
      {30, 30, 30, true, 1, 0.0f},           // equal stops: the low one is tested first
      {-1, 1, 1.5f, false, 2, 0.5f},         // lengths stay lengths
      {-1, 1, -1, false, 1, 0.0f},
      {-1, 1, 0.2f, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SVJointLimitMotor lm;
    lm.lostop = c.lo;
    lm.histop = c.hi;
    bool at = c.rotational ? lm.testRotationalLimit(c.value) : lm.testLinearLimit(c.value);
    EXPECT_EQ(at, c.limit != 0);
    EXPECT_EQ(lm.limit, c.limit);
    EXPECT_NEAR(lm.limit_err, c.err, 1e-6f);
  }
}

// Rows written by addLimot between two floating bodies (axis y), the
// second body turning at -2 rad/s about the axis (joint velocity +2) unless
// a case says otherwise.
TEST(SVJointLimitMotorTest, RowOfEachState) {
  struct Case {
    const char* name;
    SVJointLimitMotor lm;
    float jointVelocity;
    float c, lo, hi, cfm;
    Vec3 torque1;  // direct torque on the first body
  };
  auto make = [](float vel, float fmax, float lo, float hi, int limit, float err) {
    SVJointLimitMotor lm;
    lm.vel = vel;
    lm.fmax = fmax;
    lm.lostop = lo;
    lm.histop = hi;
    lm.limit = limit;
    lm.limit_err = err;
    return lm;
  };
  const float k = 50 * 0.2f;  // fps * stop_erp
  SVJointLimitMotor fudged = make(2, 10, -10, 10, 1, -0.1f);
  fudged.fudge_factor = 0.1f;
  SVJointLimitMotor bouncy = make(0, 0, -10, 10, 1, -0.01f);
  bouncy.bounce = 0.5f;
  const Case cases[] = {
      {"free motor", make(90, 5, -INF, INF, 0, 0), 0, 1.5707964f, -5, 5, 1e-5f, Vec3{}},
      {"locked axis ignores the motor", make(90, 5, 30, 30, 1, 0.0f), 0, 0, -INF, INF, 1e-4f, Vec3{}},
      {"low stop", make(0, 0, -10, 10, 1, -0.2f), 0, k * 0.2f, 0, INF, 1e-4f, Vec3{}},
      {"high stop", make(0, 0, -10, 10, 2, 0.2f), 0, -k * 0.2f, -INF, 0, 1e-4f, Vec3{}},
      {"powered, driving away from the low stop", fudged, 0, k * 0.1f, 0, INF, 1e-4f, Vec3{0, 1, 0}},
      {"powered at the high stop, vel 0: unscaled", make(0, 10, -10, 10, 2, 0.1f), 0, -k * 0.1f, -INF, 0, 1e-4f,
       Vec3{0, -10, 0}},
      {"bounce at the low stop", bouncy, -2, 1.0f, 0, INF, 1e-4f, Vec3{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldFixture f;
    SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
    SVRigidbody* b = Box(f, "B", Vec3{1, 0, 0}, 1, false);
    SVHinge* j = MakeJoint<SVHinge>(f, Vec3{}, a, b);
    f.Step();
    b->velocities.current.angular = Vec3{0, -c.jointVelocity, 0};
    a->tacc = b->tacc = Vec3{};
    SVJointLimitMotor lm = c.lm;
    auto rows = FreshRows(1);
    ASSERT_EQ(lm.addLimot(*j, rows, kStep, 0, Vec3{0, 1, 0}, true), 1);
    EXPECT_EQ(rows[0].J1a, (Vec3{0, 1, 0}));
    EXPECT_EQ(rows[0].J2a, (Vec3{0, -1, 0}));
    EXPECT_NEAR(rows[0].c, c.c, 1e-5f);
    EXPECT_EQ(rows[0].lo, c.lo);
    EXPECT_EQ(rows[0].hi, c.hi);
    EXPECT_EQ(rows[0].cfm, c.cfm);
    EXPECT_TRUE(host::Approx(a->tacc, c.torque1, 1e-6f)) << a->tacc.x << " " << a->tacc.y << " " << a->tacc.z;
    EXPECT_TRUE(host::Approx(b->tacc, -c.torque1, 1e-6f));
  }
}

// A motor at a stop pushes only bodies the world steps: a disabled body is in
// no island, and a push left on it would wait for it to come back.
TEST(SVJointLimitMotorTest, MotorAtAStopPushesNoBodyTheWorldDoesNotStep) {
  for (bool rotational : {true, false}) {
    SCOPED_TRACE(rotational ? "rotational" : "linear");
    WorldFixture f;
    SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
    SVRigidbody* b = Box(f, "B", Vec3{1, 0, 0}, 1, false);
    SVHinge* j = MakeJoint<SVHinge>(f, Vec3{}, a, b);
    f.Step();
    b->SetEnabled(false);
    a->tacc = a->facc = b->tacc = b->facc = Vec3{};
    SVJointLimitMotor lm;
    lm.vel = 0;
    lm.fmax = 10;
    lm.lostop = -10;
    lm.histop = 10;
    lm.limit = 2;
    lm.limit_err = 0.1f;
    auto rows = FreshRows(1);
    ASSERT_EQ(lm.addLimot(*j, rows, kStep, 0, Vec3{0, 1, 0}, rotational), 1);
    EXPECT_EQ(b->tacc, Vec3{});
    EXPECT_EQ(b->facc, Vec3{});
    if (rotational) {
      EXPECT_TRUE(host::Approx(a->tacc, Vec3{0, -10, 0}, 1e-6f));
    } else {
      EXPECT_TRUE(host::Approx(a->facc, Vec3{0, -10, 0}, 1e-6f));
    }
  }
}

TEST(SVJointLimitMotorTest, LinearRowDecouplesTorqueOnlyBetweenTwoBodies) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{2, 0, 0}, 1, false);
  SVHinge* two = MakeJoint<SVHinge>(f, Vec3{}, a, b);
  SVHinge* one = MakeJoint<SVHinge>(f, Vec3{}, a, nullptr);
  f.Step();
  SVJointLimitMotor lm;
  lm.vel = 1;
  lm.fmax = 3;
  const Vec3 ax{0, 1, 0};

  auto rows = FreshRows(1);
  lm.addLimot(*one, rows, kStep, 0, ax, false);
  EXPECT_EQ(rows[0].J1l, ax);
  EXPECT_EQ(rows[0].J1a, Vec3{});
  EXPECT_EQ(rows[0].J2l, Vec3{});
  EXPECT_EQ(rows[0].c, 1.0f);  // length units per second, no conversion

  rows = FreshRows(1);
  lm.addLimot(*two, rows, kStep, 0, ax, false);
  // ltd = (0.5 (p2 - p1)) x ax = (1, 0, 0) x (0, 1, 0)
  EXPECT_TRUE(host::Approx(rows[0].J1a, Vec3{0, 0, 1}));
  EXPECT_EQ(rows[0].J1a, rows[0].J2a);
  EXPECT_EQ(rows[0].J2l, -ax);
}

}  // namespace
}  // namespace SV
