// The island solve inside the world's pass: row bookkeeping per joint, the
// NaN guard and the iteration count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/joints/SVBall.h"
#include "engine/support/WorldFixture.h"
#include "engine/support/WorldAccess.h"

namespace SV {
namespace {

using testing::ScriptedJoint;
using testing::WorldFixture;

ScriptedJoint* Joint(WorldFixture& f, SVRigidbody* first, SVRigidbody* second, int rows,
                     std::function<void(ScriptedJoint&, ConstraintRows)> fill) {
  auto* j = f.host.Create("Joint")->AddComponent<ScriptedJoint>();
  j->SetEnabled(false);
  j->body1.reset(first);
  j->body0.reset(second);
  j->rows = rows;
  j->fill = std::move(fill);
  j->SetEnabled(true);
  return j;
}

// Harmless rows: the bodies' relative velocity along one axis, softened.
void SoftRows(ScriptedJoint& self, ConstraintRows J) {
  for (std::size_t i = 0; i < J.size(); ++i) {
    J[i].J1l[int(i % 3)] = 1;
    if (self.SecondBody()) J[i].J2l[int(i % 3)] = -1;
    J[i].cfm = 1e-3f;
  }
}

TEST(QuickStepperTest, JointsWithoutRowsAreSkippedAndTheirSlotReused) {
  WorldFixture f;
  f.world->threadCount = 1;  // islands in turn: the row bookkeeping stays in the world's own arrays
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* b = f.Body("B", Vec3{1, 5, 0});
  ScriptedJoint* first = Joint(f, a, b, 2, SoftRows);
  ScriptedJoint* empty = Joint(f, a, b, 0, SoftRows);
  ScriptedJoint* last = Joint(f, a, b, 3, [](ScriptedJoint& self, ConstraintRows J) {
    SoftRows(self, J);
    J[2].findex = 0;  // bounded by this joint's own first row
    J[2].hi = 0.5f;
  });
  f.Step();
  EXPECT_EQ(first->info2Calls, 1);
  EXPECT_EQ(empty->info2Calls, 0);
  EXPECT_EQ(last->info2Calls, 1);
  const Constraint* rows = testing::WorldAccess::p2(*f.world).J.data();
  EXPECT_EQ(first->firstRow, rows);
  EXPECT_EQ(last->firstRow, rows + 2);  // where the empty joint's rows would have gone
  EXPECT_EQ(testing::WorldAccess::p2(*f.world).J[4].findex, 2);  // converted to the island's row index
  EXPECT_EQ(testing::WorldAccess::p2(*f.world).jinfo[1].ofs, 2);
  EXPECT_EQ(testing::WorldAccess::p2(*f.world).jinfo[1].m, 3);
  EXPECT_TRUE(testing::WorldAccess::p2(*f.world).joint.empty());  // emptied after the solve
  EXPECT_EQ(first->fps, 50.0f);  // 1 / the host's fixed step length
}

TEST(QuickStepperTest, RowsArriveResetEveryPass) {
  WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  int checked = 0;
  Joint(f, a, nullptr, 2, [&](ScriptedJoint& self, ConstraintRows J) {
    for (const Constraint& r : J) {
      EXPECT_EQ(r.J1l, Vec3{});
      EXPECT_EQ(r.c, 0.0f);
      EXPECT_EQ(r.cfm, 0.0f);
      EXPECT_EQ(r.lo, -std::numeric_limits<float>::max());
      EXPECT_EQ(r.hi, std::numeric_limits<float>::max());
      EXPECT_EQ(r.findex, -1);
      EXPECT_EQ(r.lambda, 0.0f);
      checked += 1;
    }
    SoftRows(self, J);
    J[1].findex = 0;
    J[1].lo = 3;
  });
  f.Step(2);
  EXPECT_EQ(checked, 4);
}

TEST(QuickStepperTest, NaNRowLeavesTheConstraintVelocityUnchanged) {
  WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  SVRigidbody* bystander = f.Body("Bystander", Vec3{4, 5, 0});
  SVRigidbody* partner = f.Body("Partner", Vec3{8, 5, 0});
  // An all-zero row with no softness: its diagonal is zero.
  Joint(f, a, nullptr, 1, [](ScriptedJoint&, ConstraintRows) {});
  Joint(f, bystander, partner, 1, SoftRows);
  f.Step();
  a->cforcel = Vec3{7, 7, 7};
  a->velocities.current.linear = Vec3{1, 0, 0};
  f.Step();
  EXPECT_EQ(a->cforcel, (Vec3{7, 7, 7}));
  // Gravity still acts.
  EXPECT_TRUE(host::Approx(a->velocities.current.linear, Vec3{1, -0.1962f, 0}, 1e-6f));
  EXPECT_FALSE(std::isnan(bystander->velocities.current.linear.y));
  EXPECT_FALSE(std::isnan(a->transform().position().y));
}

TEST(QuickStepperTest, ZeroIterationsLetOnlyForcesAct) {
  WorldFixture f;
  SVRigidbody* bob = f.Body("Bob", Vec3{0, 1, 0});
  host::SceneObject* pivot = f.host.Create("Pivot");
  pivot->transform().SetPosition(Vec3{0, 2, 0});
  auto* ball = pivot->AddComponent<SVBall>();
  ball->SetEnabled(false);
  ball->body1.reset(bob);
  ball->SetEnabled(true);
  f.Step();
  EXPECT_NEAR(bob->velocities.current.linear.y, 0.0f, 1e-3f);  // held by the joint

  testing::WorldAccess::qs(*f.world).num_iterations = 0;  // the solver itself: the setting refuses 0
  f.Step();
  EXPECT_NEAR(bob->velocities.current.linear.y, -0.1962f, 1e-3f);
}

TEST(QuickStepperTest, FeedbackReportsTheForceHoldingAHangingBody) {
  WorldFixture f;
  SVRigidbody* bob = f.Body("Bob", Vec3{0, 1, 0}, 2.0f);
  host::SceneObject* pivot = f.host.Create("Pivot");
  pivot->transform().SetPosition(Vec3{0, 1, 0});
  auto* ball = pivot->AddComponent<SVBall>();
  ball->SetEnabled(false);
  ball->body1.reset(bob);
  ball->feedback = std::make_shared<JointFeedback>();
  ball->SetEnabled(true);
  f.Step(20);
  EXPECT_NEAR(ball->feedback->f1.x, 0.0f, 1e-3f);
  EXPECT_NEAR(ball->feedback->f1.y, 2.0f * 9.81f, 0.05f);
  EXPECT_NEAR(ball->feedback->f1.z, 0.0f, 1e-3f);
  EXPECT_TRUE(host::Approx(ball->feedback->f2, Vec3{}));  // no second body
}

// A joint that pushes its body while building its rows (as a motor at a
// stop does) gives every row of the island the target of the new force, also
// rows built and prepared long before it: the same bits as when that force
// was on the body before the pass. Forty joints of three rows make one
// island of many runs of rows; the pushing joint comes last and pushes the
// first body.
std::vector<float> RunPushedChain(bool pushWhileBuilding) {
  WorldFixture f;
  f.world->threadCount = 1;
  std::vector<SVRigidbody*> bodies;
  for (int i = 0; i < 41; ++i) bodies.push_back(f.Body("Link", Vec3{float(i), 5, 0}, 1.0f + 0.1f * float(i % 4)));
  const Vec3 push{3.0f, 1.5f, -2.0f};
  for (int i = 0; i < 40; ++i) {
    const bool last = i == 39;
    Joint(f, bodies[std::size_t(i)], bodies[std::size_t(i + 1)], 3, [&, last](ScriptedJoint& self, ConstraintRows J) {
      SoftRows(self, J);
      for (Constraint& r : J) {
        r.J1a = Vec3{0.1f, 0.2f, 0.3f};
        r.c = 0.05f;
      }
      if (last && pushWhileBuilding) bodies[0]->facc += push;
    });
  }
  std::vector<float> out;
  for (int step = 0; step < 3; ++step) {
    if (!pushWhileBuilding) bodies[0]->facc += push;
    f.Step();
    for (const SVRigidbody* b : bodies) {
      const Vec3 v = b->velocities.current.linear, w = b->velocities.current.angular;
      out.insert(out.end(), {v.x, v.y, v.z, w.x, w.y, w.z});
    }
  }
  return out;
}

TEST(QuickStepperTest, ForcesAddedWhileBuildingRowsRetargetEveryRow) {
  const std::vector<float> before = RunPushedChain(false);
  const std::vector<float> during = RunPushedChain(true);
  ASSERT_EQ(before.size(), during.size());
  int differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += std::memcmp(&before[i], &during[i], sizeof(float)) != 0;
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace SV
