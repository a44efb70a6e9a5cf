// The tyre's grip curve and forces, and the drift scoring of the skid marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/packages/vehicle/DriftCounters.h"
#include "game/packages/vehicle/SkidMarks.h"
#include "game/packages/vehicle/TyreModel.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"

namespace vehicle::test {
namespace {

TEST(TyreModel, GripRisesToThePeakAndFallsOffTowardsTheSlide) {
  TyreSettings t;
  EXPECT_FLOAT_EQ(TyreModel::GripCurve(0.0f, t), 0.0f);
  EXPECT_FLOAT_EQ(TyreModel::GripCurve(1.0f, t), 1.0f);
  float previous = 0.0f;
  for (float s = 0.1f; s <= 1.0f; s += 0.1f) {
    EXPECT_GT(TyreModel::GripCurve(s, t), previous) << "rising at " << s;
    previous = TyreModel::GripCurve(s, t);
  }
  previous = 1.0f;
  for (float s = 1.2f; s < 20.0f; s += 0.5f) {
    EXPECT_LT(TyreModel::GripCurve(s, t), previous) << "falling at " << s;
    EXPECT_GT(TyreModel::GripCurve(s, t), t.slideGrip);
    previous = TyreModel::GripCurve(s, t);
  }
  EXPECT_NEAR(TyreModel::GripCurve(1000.0f, t), t.slideGrip, 1e-3f);
}

TEST(TyreModel, ForcesOpposeTheSlipAndShareOneFrictionCircle) {
  TyreSettings t;
  const float load = 4000.0f;
  struct Case {
    float vx, vy, surface;
    int fxSign, fySign;
  } cases[] = {
      {20, 0, 20, 0, 0},     // rolling straight: nothing
      {20, 0, 24, 1, 0},     // wheelspin pushes forwards
      {20, 0, 0, -1, 0},     // locked wheel drags back
      {20, 2, 20, 0, -1},    // drifting right: pushed left
      {20, -2, 20, 0, 1},
      {-5, 0, -7, -1, 0},    // reversing with spin pushes backwards
  };
  for (const Case& c : cases) {
    TyreForce f = TyreModel::Force(TyreModel::Slip(c.vx, c.vy, c.surface, t), load, t);
    auto sign = [](float v) { return std::fabs(v) < 1e-3f ? 0 : (v > 0 ? 1 : -1); };
    EXPECT_EQ(sign(f.longitudinal), c.fxSign) << c.vx << "," << c.vy << "," << c.surface;
    EXPECT_EQ(sign(f.lateral), c.fySign) << c.vx << "," << c.vy << "," << c.surface;
    EXPECT_LE(std::hypot(f.longitudinal, f.lateral), t.peakGrip * load * 1.0001f);
  }
  // Spinning the wheels takes grip away from the side: the rear breaks loose.
  TyreForce rolling = TyreModel::Force(TyreModel::Slip(20, 1.5f, 20, t), load, t);
  TyreForce spinning = TyreModel::Force(TyreModel::Slip(20, 1.5f, 30, t), load, t);
  EXPECT_LT(std::fabs(spinning.lateral), 0.6f * std::fabs(rolling.lateral));
  // At a standstill the slips stay finite.
  TyreSlip still = TyreModel::Slip(0, 0.01f, 0, t);
  EXPECT_TRUE(std::isfinite(still.combined));
  EXPECT_LT(still.combined, 0.1f);
}

TEST(SkidMarkScoring, EachSectionAddsTheIndexStepAndTheMultiplierFollowsTheScore) {
  host::HeadlessHost host;
  DriftCounters::ResetAll();
  DriftCounters::totalScore = 77;
  auto* marks = host.Spawn<SkidMarks>("Skid marks");
  host.Step(1);
  EXPECT_EQ(DriftCounters::totalScore, 0) << "a new scene's marks clear the scores";

  // Two wheels laying sections in turn, each passing its own previous index.
  int a = -1, b = -1;
  struct Expect {
    int step, score;
  };
  std::vector<Expect> seen;
  for (int i = 0; i < 4; ++i) {
    a = marks->AddSkidMark({0, 0, float(i)}, {0, 1, 0}, 0.5f, a, 20.0f);
    seen.push_back({marks->indexStep, DriftCounters::currentScore});
    b = marks->AddSkidMark({1, 0, float(i)}, {0, 1, 0}, 0.5f, b, 20.0f);
    seen.push_back({marks->indexStep, DriftCounters::currentScore});
  }
  // The first two pass -1 (step stays 2); then each passed index is one past the stored one.
  const std::vector<Expect> expected = {{2, 2}, {2, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {1, 10}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].step, expected[i].step) << i;
    EXPECT_EQ(seen[i].score, expected[i].score) << i;
  }
  // Slower than 1 m/s nothing counts.
  marks->AddSkidMark({0, 0, 9}, {0, 1, 0}, 0.5f, a, 0.5f);
  EXPECT_EQ(DriftCounters::currentScore, 10);

  struct Level {
    int score, multiplier;
  } levels[] = {{299, 1}, {599, 1}, {600, 2}, {899, 2}, {900, 3}, {1500, 5}};
  for (const Level& l : levels) {
    DriftCounters::currentScore = l.score - 1;
    DriftCounters::multiplier = l.score < 600 ? 1 : DriftCounters::multiplier;
    marks->indexStep = 1;
    marks->previousIndex = 1 << 20;  // keep the step at 1
    marks->AddSkidMark({0, 0, 0}, {0, 1, 0}, 0.5f, -1, 20.0f);
    EXPECT_EQ(DriftCounters::currentScore, l.score);
    EXPECT_EQ(DriftCounters::multiplier, l.multiplier) << "at " << l.score;
  }
}

}  // namespace
}  // namespace vehicle::test
