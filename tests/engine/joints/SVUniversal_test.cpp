// Universal and distance joints: angles read back from poses, the Cardan
// shaft keeping its axes perpendicular, ropes and rods, and coincident ends.
#include "engine/joints/SVUniversal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/joints/JointFixture.h"
#include "engine/joints/SVDistance.h"
#include "engine/joints/SVHinge.h"

namespace SV {
namespace {

using namespace SV::testing;

TEST(SVUniversalTest, RowCountsFollowBallAndRecords) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{0, 1, 0}, 1, false);
  SVUniversal* j = MakeJoint<SVUniversal>(f, Vec3{0, 0.5f, 0}, a, b);
  f.Step();
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 3);

  j->ball = false;
  j->limot2->fmax = 1;
  j->limot2->vel = 30;
  j->getInfo1(info);
  EXPECT_EQ(info.m, 1);
  auto rows = FreshRows(1);
  j->getInfo2(rows, kStep);
  Vec3 w0, w1, w2;
  j->getAxes(w0, w1, w2);
  EXPECT_EQ(rows[0].J1a, w2);  // written at row 0
  EXPECT_NEAR(rows[0].c, 30 * 0.017453292f, 1e-6f);
}

TEST(SVUniversalTest, AnglesReadBackFromPosesSetByHand) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{0, 1, 0}, 1, false);
  SVUniversal* j = MakeJoint<SVUniversal>(f, Vec3{0, 0.5f, 0}, a, b);
  f.Step();
  Vec3 w0, w1, w2;
  j->getAxes(w0, w1, w2);  // y of the second body, x of the first, and y x x = -z
  EXPECT_TRUE(host::Approx(w2, Vec3{0, 0, -1}));

  struct Case {
    Vec3 axis;
    float degrees;
    Vec3 expected;
  };
  const Case cases[] = {
      {Vec3{0, 0, -1}, 30, Vec3{0, 0, -30}},
      {Vec3{0, 1, 0}, 45, Vec3{-45, 0, 0}},
      {Vec3{1, 0, 0}, -20, Vec3{0, 20, 0}},
      {Vec3{1, 0, 0}, 100, Vec3{0, -100, 0}},  // large: the second body's y stays across x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    b->transform().SetRotation(Quat::AngleAxis(c.degrees, c.axis));
    Vec3 qaxis;
    float angle;
    Vec3 got = j->getAngles(qaxis, angle);
    EXPECT_TRUE(host::Approx(got, c.expected, 2e-3f)) << got.x << " " << got.y << " " << got.z;
    EXPECT_NEAR(angle, std::fabs(c.degrees), 2e-3f);
  }

  // Stops of limot0 at -20 .. 20 with the reading at -25.
  b->transform().SetRotation(Quat::AngleAxis(25, Vec3{0, 1, 0}));
  j->limot0->lostop = -20;
  j->limot0->histop = 20;
  Info1 info;
  j->getInfo1(info);
  EXPECT_EQ(j->limot0->limit, 1);
  EXPECT_NEAR(j->limot0->limit_err, -0.08726646f, 1e-4f);
  EXPECT_EQ(info.m, 4);

  j->body1.reset(nullptr);
  j->SetEnabled(false);
  j->SetEnabled(true);  // now only the second body: it becomes the first
  SVUniversal* lone = MakeJoint<SVUniversal>(f, Vec3{}, nullptr, nullptr);
  Vec3 qaxis;
  float angle = 1;
  EXPECT_EQ(lone->getAngles(qaxis, angle), Vec3{});
  EXPECT_EQ(qaxis, (Vec3{0, 1, 0}));
  EXPECT_EQ(angle, 0.0f);
}

// A Cardan shaft: an input shaft spun by a hinge motor passes its spin
// through a universal joint (limot2 locked) to an output shaft bent by 25
// degrees and braked; the two cross axes stay perpendicular throughout.
TEST(SVUniversalTest, CardanShaftKeepsItsAxesPerpendicularUnderLoad) {
  WorldFixture f;
  const Quat bend = Quat::AngleAxis(25, Vec3{0, 1, 0});
  SVRigidbody* input = Box(f, "Input", Vec3{0, 1, -1}, 1, false);
  SVRigidbody* output = Box(f, "Output", Vec3{0, 1, 0} + bend * Vec3{0, 0, 1}, 1, false);
  output->transform().SetRotation(bend);
  SVHinge* drive = MakeJoint<SVHinge>(f, Vec3{0, 1, -1}, input, nullptr);
  drive->axis = Axis::Z;
  drive->limot->vel = 180;
  drive->limot->fmax = 200;
  SVHinge* bearing = MakeJoint<SVHinge>(f, output->transform().position(), output, nullptr, bend);
  bearing->axis = Axis::Z;
  bearing->limot->fmax = 0.5f;  // the load: a brake
  // Second body: output (axis 0 = its y), first body: input (axis 1 = its x).
  SVUniversal* cross = MakeJoint<SVUniversal>(f, Vec3{0, 1, 0}, input, output);
  cross->limot2->lostop = 0;
  cross->limot2->histop = 0;
  // Rotation vectors are measured from identity: start the output unbent in
  // the relative frame by giving the input the same turn.
  input->transform().SetRotation(Quat::identity());
  f.Step(25);
  float worstDot = 0, turnsIn = 0, turnsOut = 0;
  float prevIn = drive->GetAngle(), prevOut = bearing->GetAngle();
  for (int i = 0; i < 200; ++i) {
    f.Step();
    Vec3 w0, w1, w2;
    cross->getAxes(w0, w1, w2);
    worstDot = std::max(worstDot, std::fabs(Vec3::Dot(w0, w1)));
    float in = drive->GetAngle(), out = bearing->GetAngle();
    turnsIn += WrappedStep(prevIn, in);
    turnsOut += WrappedStep(prevOut, out);
    prevIn = in;
    prevOut = out;
  }
  RecordProperty("cross_axes_worst_cosine", std::to_string(worstDot));
  RecordProperty("output_over_input_turn", std::to_string(turnsOut / turnsIn));
  // Within 3 degrees of perpendicular at a 25 degree bend: the lock's position
  // correction follows the split of the finite rotation vector, which is not
  // exact (with stop_erp 0 the velocity lock alone stays within 0.4 degrees).
  EXPECT_LT(worstDot, 0.05f);
  EXPECT_NEAR(turnsIn, 180 * 4.0f, 5.0f);
  EXPECT_NEAR(turnsOut / turnsIn, 1.0f, 0.02f);  // over whole turns the output keeps pace
}

// ---- Distance ---------------------------------------------------------------------

TEST(SVDistanceTest, RowOnlyWhileALimitIsViolated) {
  struct Case {
    bool low, high;
    float target, apart;
    int rows;
    float lo, hi;
  };
  const float INF = Constraint::UNBOUNDED;
  const Case cases[] = {
      {false, true, 2, 1.5f, 0, 0, 0},      // rope, slack
      {false, true, 2, 2.5f, 1, 0, INF},    // rope, taut
      {true, false, 2, 1.5f, 1, -INF, 0},   // strut, pushed together
      {true, false, 2, 2.5f, 0, 0, 0},
      {true, true, 2, 1.5f, 1, -INF, INF},  // rod, either way
      {true, true, 2, 2.5f, 1, -INF, INF},
      {false, false, 2, 2.5f, 0, 0, 0},     // both off: never a row
      {true, true, -1, 0.5f, 1, -INF, INF}, // a negative target counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << c.high << " target " << c.target << " apart " << c.apart);
    WorldFixture f;
    SVRigidbody* a = Box(f, "A", Vec3{}, 1, false);
    SVRigidbody* b = Box(f, "B", Vec3{c.apart, 0, 0}, 1, false);
    SVDistance* j = MakeJoint<SVDistance>(f, Vec3{}, a, b);
    j->lowLimit = c.low;
    j->highLimit = c.high;
    j->targetDistance = c.target;
    j->InitAfterResetScales();
    Info1 info;
    j->getInfo1(info);
    ASSERT_EQ(info.m, c.rows);
    EXPECT_NEAR(j->Distance(), c.apart, 1e-6f);
    if (!c.rows) continue;
    auto rows = FreshRows(1);
    j->getInfo2(rows, kStep);
    EXPECT_EQ(rows[0].lo, c.lo);
    EXPECT_EQ(rows[0].hi, c.hi);
    EXPECT_NEAR(rows[0].c, 50 * 0.2f * (c.apart - j->TargetDistance()), 1e-5f);
    EXPECT_EQ(rows[0].J1l, (Vec3{1, 0, 0}));
    EXPECT_EQ(rows[0].J2l, (Vec3{-1, 0, 0}));
  }
}

TEST(SVDistanceTest, RopeHoldsItsLengthWhileSwinging) {
  WorldFixture f;
  host::SceneObject* hook = f.host.Create("Hook");
  hook->transform().SetPosition(Vec3{0, 3, 0});
  SVRigidbody* bob = Box(f, "Bob", Vec3{2, 2.5f, 0}, 1);
  // The rope's ends: a point 0.5 above the bob's centre and the hook.
  host::SceneObject* tie = f.host.Create("Tie", &bob->transform());
  tie->transform().SetPosition(Vec3{2, 3, 0});
  SVDistance* rope = MakeJoint<SVDistance>(f, Vec3{0, 3, 0}, bob, nullptr);
  rope->endPoint1.reset(tie);
  rope->endPoint0.reset(hook);
  rope->targetDistance = 2.0f;
  rope->lowLimit = false;
  float longest = 0;
  for (int i = 0; i < 300; ++i) {
    f.Step();
    longest = std::max(longest, rope->Distance());
  }
  RecordProperty("rope_longest", std::to_string(longest));
  EXPECT_LT(longest, 2.0f * 1.02f);  // 6 m/s at the bottom: erp 0.2 trails the turning direction
  EXPECT_TRUE(host::Approx(rope->WorldPos0_(), Vec3{0, 3, 0}));
  EXPECT_LT(bob->transform().position().y, 3.0f);
}

TEST(SVDistanceTest, CoincidentEndsGiveAFiniteRowAndNoExplosion) {
  WorldFixture f;
  SVRigidbody* a = Box(f, "A", Vec3{0, 1, 0}, 1, false);
  SVRigidbody* b = Box(f, "B", Vec3{0, 1, 0}, 1, false);
  SVDistance* rod = MakeJoint<SVDistance>(f, Vec3{}, a, b);
  rod->targetDistance = 1.0f;
  f.Step();
  Info1 info;
  rod->getInfo1(info);
  ASSERT_EQ(info.m, 1);
  auto rows = FreshRows(1);
  rod->getInfo2(rows, kStep);
  EXPECT_TRUE(Finite(rows[0].J1l));
  EXPECT_NEAR(rows[0].J1l.magnitude(), 1.0f, 1e-6f);
  f.Step(100);
  EXPECT_NEAR(rod->Distance(), 1.0f, 0.01f);  // pushed apart along the defined direction
  for (SVRigidbody* body : {a, b}) {
    EXPECT_TRUE(Finite(body->transform().position()));
    EXPECT_LT(body->velocities.current.linear.magnitude(), 1.0f);
  }
}

}  // namespace
}  // namespace SV
