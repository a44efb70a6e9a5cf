// Whole-world checks: the host's overlap detection, the pair tests, the
// contact rows and the solver together, stepped on the fixed step.
#include <cmath>
#include <vector>

#include "CollisionScene.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "host/time/Time.h"
#include "engine/support/WorldAccess.h"

namespace SV::testing {
namespace {

using Mode = SVSurfaceParameters::Mode;
constexpr float kDeg = 0.017453292f;

class Physics : public CollisionScene {
 protected:
  // A dynamic box of density 1.
  SVBoxCollider* DynamicBox(const std::string& name, const Vec3& pos, const Quat& rot = Quat::identity(),
                            const Vec3& size = {1, 1, 1}) {
    host::SceneObject* o = Object(name, pos, rot);
    Body(o);
    o->AddComponent<host::BoxVolume>()->size = size;
    o->AddComponent<SVMassBehaviour>();
    return o->AddComponent<SVBoxCollider>();
  }
  SVSphereCollider* DynamicSphere(const std::string& name, const Vec3& pos, float radius) {
    host::SceneObject* o = Object(name, pos);
    Body(o);
    o->AddComponent<host::SphereVolume>()->radius = radius;
    o->AddComponent<SVMassBehaviour>();
    return o->AddComponent<SVSphereCollider>();
  }
};


// The friction bound of each of the four corner contacts is mu times its own
// normal force, so the box holds while tan(angle) < mu.
class SlopeFriction : public Physics {
 public:
  float Slide(float degrees) {
    surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2);
    surface->mu = 0.5f;
    Quat tilt = Quat::AngleAxis(degrees, {0, 0, 1});
    Plane("Slope", {0, 0, 0}, tilt);
    SVBoxCollider* box = DynamicBox("Box", tilt * Vec3{0, 0.5f, 0}, tilt);
    box->svRigidbody->autoDisable.enabled = false;  // holding must be the friction's doing
    Vec3 start = box->transform().position();
    host.Step(100);
    return (box->transform().position() - start).magnitude();
  }
};

const float kFrictionAngle = std::atan(0.5f) / kDeg;  // 26.57 degrees

TEST_F(SlopeFriction, BoxHoldsJustBelowTheFrictionAngle) {
  EXPECT_LT(Slide(kFrictionAngle - 2.0f), 0.01f);
}

TEST_F(SlopeFriction, BoxSlidesJustAboveTheFrictionAngle) {
  // Two seconds at the net acceleration g (sin - mu cos) cover about 0.3.
  EXPECT_GT(Slide(kFrictionAngle + 2.0f), 0.15f);
}

TEST_F(Physics, SphereRebondsToAQuarterOfItsDropHeight) {
  host::Time::SetFixedDeltaTime(0.005f);
  surface->SetMode(Mode::Bounce);
  surface->bounce = 0.5f;
  surface->bounce_vel = 0.1f;
  Plane("Ground", {0, 0, 0});
  const float r = 0.5f, drop = 1.0f;
  SVSphereCollider* ball = DynamicSphere("Ball", {0, drop + r, 0}, r);
  auto height = [&] { return ball->transform().position().y - r; };

  // Fall until the first bounce sends it up, then track the highest point.
  int steps = 0;
  while (ball->svRigidbody->velocities.current.linear.y <= 0.0f && steps < 2000) {
    host.Step(1);
    ++steps;
  }
  ASSERT_LT(steps, 2000);
  float peak = height();
  while (ball->svRigidbody->velocities.current.linear.y > 0.0f && steps < 4000) {
    host.Step(1);
    ++steps;
    peak = std::fmax(peak, height());
  }
  EXPECT_NEAR(peak, drop / 4, drop / 4 * 0.1f);
}

TEST_F(Physics, TowerOfTenBoxesStandsForAMinute) {
  surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2);
  surface->mu = 1.0f;
  // Hard contacts in a ten-high column need more sweeps than the default 64
  // to settle below the auto-disable thresholds; with 64 the column keeps
  // trembling at about 1 cm/s and creeps a few centimetres in a minute.
  world->SetNumIterations(100);
  Plane("Ground", {0, 0, 0});
  std::vector<SVBoxCollider*> boxes;
  std::vector<Vec3> start;
  for (int i = 0; i < 10; ++i) {
    // Each box rests 0.2 mm into the one below, so every pair is reported
    // from the first overlap pass on.
    boxes.push_back(DynamicBox("Box" + std::to_string(i), {0, 0.4998f + i * 0.9998f, 0}));
    start.push_back(boxes.back()->transform().position());
  }
  float worstDrift = 0, worstDepth = 0;
  for (int step = 0; step < 3000; ++step) {
    host.Step(1);
    for (int i = 0; i < 10; ++i)
      worstDrift = std::fmax(worstDrift, (boxes[i]->transform().position() - start[i]).magnitude());
    for (SVCollision* r : world->Collisions())
      for (auto& g : r->contactGeoms) worstDepth = std::fmax(worstDepth, g.depth);
  }
  EXPECT_LT(worstDrift, 0.01f);
  EXPECT_LT(worstDepth, 0.01f);
}

TEST_F(Physics, TenLevelPyramidComesToRestAndSleeps) {
  surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2);
  surface->mu = 1.0f;
  Plane("Ground", {0, 0, 0});
  std::vector<SVBoxCollider*> boxes;
  std::vector<Vec3> start;
  for (int level = 0; level < 10; ++level) {
    int n = 10 - level;
    for (int i = 0; i < n; ++i) {
      Vec3 p{(i - (n - 1) * 0.5f) * 1.05f, 0.5f + level, 0};
      std::string name = "B";
      name += std::to_string(level);
      name += '_';
      name += std::to_string(i);
      boxes.push_back(DynamicBox(name, p));
      start.push_back(p);
    }
  }
  int steps = 0;
  auto allAsleep = [&] {
    for (auto* b : boxes)
      if (b->svRigidbody->autoEnabled()) return false;
    return true;
  };
  while (!allAsleep() && steps < 1500) {
    host.Step(1);
    ++steps;
  }
  EXPECT_TRUE(allAsleep()) << "after " << steps << " steps";
  float worstDrift = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    worstDrift = std::fmax(worstDrift, (boxes[i]->transform().position() - start[i]).magnitude());
  EXPECT_LT(worstDrift, 0.02f);
  for (auto* b : boxes) EXPECT_EQ(b->sceneObject().layer, world->LAYER_STATIC);
}

class WorldWithoutSurface : public Physics {
 protected:
  void SetUp() override { MakeWorld(false); }
};

TEST_F(WorldWithoutSurface, ContactsGetTheDefaultSurfaceAndOneWarning) {
  int warnings = 0;
  host::ScopedLogSubscription sub([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Warning && message.find("SVSurfaceParameters") != std::string::npos) ++warnings;
  });
  Plane("Ground", {0, 0, 0});
  SVBoxCollider* box = DynamicBox("Box", {0, 0.6f, 0});
  host.Step(100);
  EXPECT_EQ(warnings, 1);
  ASSERT_GT(world->ContactCount() + int(testing::WorldAccess::contactsPool(*world).size()), 0);
  EXPECT_EQ(testing::WorldAccess::contactsPool(*world)[0]->contactInfo.surface, &SVSurfaceParameters::Fallback());
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);  // resting on the ground
}

}  // namespace
}  // namespace SV::testing
