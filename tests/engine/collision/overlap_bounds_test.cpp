// Bodies spawned inside each other: the contacts of a pass are bounded (with
// one warning), and deep overlaps separate no faster than the world allows.
#include <string>
#include <vector>

#include "CollisionScene.h"

namespace SV::testing {
namespace {

class OverlapBounds : public CollisionScene {
 protected:
  int warnings = 0;
  host::ScopedLogSubscription sub{[this](const std::string& m, const std::string&, host::LogType t) {
    if (t == host::LogType::Warning && m.find("most contacts") != std::string::npos) ++warnings;
  }};
};

TEST_F(OverlapBounds, ContactsOfAPassStopAtTheBoundWithOneWarning) {
  struct Case {
    int setting;        // maxContactsPerPass
    int expectedLimit;  // ContactLimit()
    bool reached;
  } cases[] = {
      {40, 40, true},
      {0, SVEngine::AUTO_CONTACTS_MINIMUM, false},  // automatic: 64 per body, at least 4096
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    warnings = 0;
    world->maxContactsPerPass = c.setting;
    std::vector<SVBoxCollider*> boxes;
    for (int i = 0; i < 12; ++i) boxes.push_back(Box("Box" + std::to_string(i), {0, 5, 0}, {1, 1, 1}));
    EXPECT_EQ(world->ContactLimit(), c.expectedLimit);
    int most = 0;
    for (int frame = 0; frame < 6; ++frame) {
      host.Step(1);
      most = std::max(most, world->ContactCount());
      EXPECT_LE(world->ContactCount(), c.expectedLimit);
    }
    if (c.reached) {
      EXPECT_EQ(most, 40);
      EXPECT_EQ(warnings, 1) << "one warning, however many passes reach the bound";
    } else {
      EXPECT_GT(most, 40) << "twelve overlapping boxes have more contacts than the small bound";
      EXPECT_EQ(warnings, 0);
    }
    for (SVBoxCollider* b : boxes) host::SceneObject::Destroy(&b->sceneObject());
    host.Step(1);
  }
  EXPECT_EQ(world->ContactLimit(), SVEngine::AUTO_CONTACTS_MINIMUM);
}

TEST_F(OverlapBounds, DeepOverlapSeparatesAtMostAtTheWorldsSpeed) {
  struct Case {
    float maxSpeed;
    float atLeast, atMost;  // upward speed after the first solved pass
  } cases[] = {
      {SVEngine::DEFAULT_MAX_DEPENETRATION_SPEED, 2.0f, 4.01f},  // erp 0.2 * 50/s * depth 0.4 = 4, softened
      {1.0f, 0.5f, 1.001f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxSpeed);
    world->maxDepenetrationSpeed = c.maxSpeed;
    Plane("Ground", {0, 0, 0});
    SVSphereCollider* ball = Sphere("Ball", {0, 0.1f, 0}, 0.5f);  // 0.4 deep
    ball->svRigidbody->noGravity = true;
    host.Step(2);  // the first pass finds the contact, the second solves it
    float up = ball->svRigidbody->velocities.current.linear.y;
    EXPECT_GE(up, c.atLeast);
    EXPECT_LE(up, c.atMost);
    host::SceneObject::Destroy(&ball->sceneObject());
    host.Step(1);
  }
}

}  // namespace
}  // namespace SV::testing
