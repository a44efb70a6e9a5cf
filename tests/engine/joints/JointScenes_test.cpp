// Physical checks on the example scenes: a pendulum on a ball joint, a chain
// of ball joints and a welded pair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"

namespace SV {
namespace {

struct SceneFixture {
  host::HeadlessHost host;
  SVEngine* world = nullptr;

  explicit SceneFixture(const std::string& name) {
    host::RegisterHostTypes();
    RegisterEngineTypes();
    std::string error;
    std::string path = std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json";
    scene = host.app().LoadSceneFile(path, &error);
    EXPECT_NE(scene, nullptr) << error;
    world = SVEngine::Instance();
    EXPECT_NE(world, nullptr);
  }
  SVRigidbody* Body(const std::string& path) {
    host::SceneObject* o = scene ? scene->FindByPath(path) : nullptr;
    return o ? o->GetComponent<SVRigidbody>() : nullptr;
  }
  Vec3 Position(const std::string& path) {
    host::SceneObject* o = scene->FindByPath(path);
    return o->transform().position();
  }

  host::Scene* scene = nullptr;
};

TEST(JointScenesTest, PendulumKeepsItsLengthAndSwingsWithTheSmallAnglePeriod) {
  SceneFixture s("pendulum");
  SVRigidbody* bob = s.Body("Bob");
  ASSERT_NE(bob, nullptr);
  const Vec3 pivot = s.Position("Pivot");
  const float L = Vec3::Distance(bob->transform().position(), pivot);
  ASSERT_NEAR(L, 1.0f, 1e-4f);

  const float h = 0.02f;
  float minLength = L, maxLength = L;
  std::vector<double> upCrossings;  // times the bob passes x = 0 moving towards +x
  float previousX = bob->transform().position().x;
  for (int pass = 1; pass <= 1000; ++pass) {
    s.host.Step();
    Vec3 p = bob->transform().position();
    float len = Vec3::Distance(p, pivot);
    minLength = std::min(minLength, len);
    maxLength = std::max(maxLength, len);
    if (previousX < 0 && p.x >= 0) upCrossings.push_back(h * (pass - 1 + previousX / (previousX - p.x)));
    previousX = p.x;
  }
  EXPECT_GT(minLength, 0.99f * L);
  EXPECT_LT(maxLength, 1.01f * L);

  // Small-angle period of this physical pendulum: 2 pi sqrt(I_pivot / (m g L)).
  const float m = bob->mass.mass, Icm = bob->mass.I(0, 0);
  const double expected = 2 * 3.14159265 * std::sqrt((Icm + m * L * L) / (m * 9.81 * L));
  ASSERT_GE(upCrossings.size(), 5u);
  double measured = (upCrossings.back() - upCrossings.front()) / double(upCrossings.size() - 1);
  EXPECT_NEAR(measured, expected, 0.02 * expected) << "measured " << measured << " s, expected " << expected << " s";
  RecordProperty("period_measured", std::to_string(measured));
  RecordProperty("length_range", std::to_string(minLength) + " .. " + std::to_string(maxLength));
}

TEST(JointScenesTest, ChainOfTenHangsWithoutDriftingApart) {
  SceneFixture s("chain");
  std::vector<SVRigidbody*> links;
  for (int i = 0; i < 10; ++i) {
    links.push_back(s.Body("Chain/Link" + std::to_string(i)));
    ASSERT_NE(links.back(), nullptr);
  }
  const Vec3 anchor = s.Position("Anchor");
  const float spacing = 0.5f;
  float worst = 0;
  for (int pass = 1; pass <= 1500; ++pass) {
    s.host.Step();
    Vec3 previous = anchor;
    for (SVRigidbody* link : links) {
      Vec3 p = link->transform().position();
      worst = std::max(worst, std::fabs(Vec3::Distance(p, previous) - spacing));
      previous = p;
    }
  }
  EXPECT_LT(worst, 0.02f * spacing) << "largest gap error " << worst;
  RecordProperty("largest_gap_error", std::to_string(worst));
  // After 30 s the chain still hangs below its anchor, no longer than itself.
  Vec3 end = links.back()->transform().position();
  EXPECT_LT(end.y, anchor.y);
  EXPECT_LT(Vec3::Distance(end, anchor), 10 * spacing * 1.02f);
  for (SVRigidbody* link : links) EXPECT_TRUE(link->autoEnabled());
}

TEST(JointScenesTest, WeldedPairKeepsItsRelativePose) {
  SceneFixture s("welded");
  SVRigidbody* upper = s.Body("Upper");
  SVRigidbody* lower = s.Body("Lower");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  s.host.Step();  // set-up
  const Vec3 offset = upper->transform().InverseTransformPoint(lower->transform().position());
  const Quat relative = Quat::Inverse(upper->transform().rotation()) * lower->transform().rotation();
  float worstOffset = 0, worstAngle = 0;
  for (int pass = 1; pass <= 1000; ++pass) {
    s.host.Step();
    Vec3 o = upper->transform().InverseTransformPoint(lower->transform().position());
    Quat r = Quat::Inverse(upper->transform().rotation()) * lower->transform().rotation();
    worstOffset = std::max(worstOffset, Vec3::Distance(o, offset));
    worstAngle = std::max(worstAngle, Quat::Angle(r, relative));
  }
  RecordProperty("worst_offset", std::to_string(worstOffset));
  RecordProperty("worst_angle_degrees", std::to_string(worstAngle));
  EXPECT_LT(worstOffset, 0.02f * offset.magnitude());  // the pair swings at up to 1.8 units/s
  EXPECT_LT(worstAngle, 1.0f);  // degrees
  // The pair swings: it is not simply resting.
  EXPECT_GT(upper->velocities.average10.linear.magnitude() + upper->velocities.current.linear.magnitude(), 0.01f);
}

}  // namespace
}  // namespace SV
