// The buggy scene driven with scripted keys on the headless host: control
// settings written each step, driving, steering, reversing, the reset, the
// camera cycle and the wheel contacts' friction direction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demos/Buggy1.h"
#include "demos/DemoTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/core/SVEngine.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace SV {
namespace {

using host::Input;
using host::KeyCode;

// Loads the shipped buggy scene and drives it only through scripted keys. The pointers belong to
// the loaded scene and are set by SetUp, which one test calls a second time to start over, so
// anything read from them earlier must be read again after that.
struct BuggyFixture : ::testing::Test {
  host::HeadlessHost host;
  host::Scene* scene = nullptr;
  Buggy1* buggy = nullptr;
  SVRigidbody* chassis = nullptr;

  void SetUp() override {
    host::RegisterHostTypes();
    RegisterDemoTypes();
    Input::Reset();
    std::string error;
    scene = host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/buggy.scene.json", &error);
    ASSERT_NE(scene, nullptr) << error;
    host::SceneObject* root = scene->FindByPath("Buggy");
    ASSERT_NE(root, nullptr);
    buggy = root->GetComponent<Buggy1>();
    ASSERT_NE(buggy, nullptr);
    chassis = buggy->chassis.get();
    ASSERT_NE(chassis, nullptr);
    // At the 0.02 s step this is half a second, enough for the buggy to stand on its wheels before
    // a test takes a start position.
    host.Step(25);  // settle on the wheels
  }
  void TearDown() override { Input::Reset(); }

  Vec3 Position() const { return chassis->transform().position(); }
  // Holds the keys for a number of frames (one fixed step each), then releases them.
  void Hold(std::vector<KeyCode> keys, int frames) {
    // No frame runs after the release, so two calls in a row with the same key look like one
    // unbroken press to the scene.
    for (KeyCode k : keys) Input::SetKey(k, true);
    host.Step(frames);
    for (KeyCode k : keys) Input::SetKey(k, false);
  }
};

// Each case holds its keys for one frame and then reads the motor settings straight from the
// joints. The cases share one buggy, so the wheels have to be straight again before the next one
// starts.
TEST_F(BuggyFixture, MotorsSteeringAndSuspensionAreRewrittenEveryStep) {
  struct Case {
    std::vector<KeyCode> keys;
    // The spin values are degrees per second: 10 rad/s is about 573, negative for forward. The
    // steering values are the clamped 6 degrees times a gain of 100, so 600 to the left and -600
    // to the right, and both arrows together cancel out.
    float spinVel, spinFmax, steerVel;
  };
  // From a straight wheel the steering error is the target itself, clamped to 6 degrees.
  const Case cases[] = {
      {{}, 0.0f, 0.1f, 0.0f},
      {{KeyCode::UpArrow}, -573.0f, 1.0f, 0.0f},
      {{KeyCode::DownArrow}, 573.0f, 0.1f, 0.0f},
      {{KeyCode::LeftArrow}, 0.0f, 0.1f, 600.0f},
      {{KeyCode::RightArrow}, 0.0f, 0.1f, -600.0f},
      {{KeyCode::LeftArrow, KeyCode::RightArrow}, 0.0f, 0.1f, 0.0f},
  };
  // Values of 1 make the suspension numbers checked below easy to work out by hand.
  buggy->spring = 1.0f;
  buggy->damping = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.keys.size() << " keys, spin " << c.spinVel << ", steer " << c.steerVel);
    for (KeyCode k : c.keys) Input::SetKey(k, true);
    host.Step(1);
    for (auto& ref : buggy->drivingWheels) {
      EXPECT_EQ(ref->limot1->vel, c.spinVel);
      EXPECT_EQ(ref->limot1->fmax, c.spinFmax);
    }
    for (auto& ref : buggy->steeringWheels) {
      const float a = ref->MeasureHinge2Angle();
      ASSERT_LT(std::abs(a), 0.5f) << "the wheels were straight before this step";
      // A wheel that is slightly off centre shifts the steering error, so the tolerance grows with
      // the measured angle at the same gain of 100: 0.1 degrees allows a difference of 10.
      EXPECT_NEAR(ref->limot0->vel, c.steerVel, 100.0f * std::abs(a) + 1e-3f);
      EXPECT_EQ(ref->limot0->fmax, 1.0f);
      EXPECT_EQ(ref->limot0->lostop, -60.0f);
      EXPECT_EQ(ref->limot0->histop, 60.0f);
      EXPECT_FLOAT_EQ(ref->limot0->fudge_factor, 0.1f);
    }
    for (SVHinge2* j : scene->FindByPath("Buggy")->GetComponentsInChildren<SVHinge2>()) {
      ASSERT_FLOAT_EQ(host::Time::fixedDeltaTime(), 0.02f);
      // With step h, spring k and damping d these are hk / (hk + d) and 1 / (hk + d). For h = 0.02
      // and k = d = 1 that gives 0.02 / 1.02 = 0.0196 and 1 / 1.02 = 0.9804.
      EXPECT_FLOAT_EQ(j->susp_erp, 0.019607844f);
      EXPECT_FLOAT_EQ(j->susp_cfm, 0.98039216f);
    }
    for (KeyCode k : c.keys) Input::SetKey(k, false);
    host.Step(1);
    // Let the wheels straighten again before the next case.
    for (int i = 0; i < 100 && std::abs(buggy->steeringWheels[0]->MeasureHinge2Angle()) > 0.2f; ++i) host.Step(1);
  }
}

TEST_F(BuggyFixture, DrivesForwardStraightAtTheMotorsTopSpeed) {
  const Vec3 start = Position();
  Hold({KeyCode::UpArrow}, 250);  // 5 s
  Vec3 p = Position();
  EXPECT_GT(p.z - start.z, 8.0f) << "forward is +z in the scene";
  EXPECT_LT(std::abs(p.x - start.x), 0.3f) << "straight";
  float top = 0.0f;
  // Driving on one frame at a time lets the speed be sampled after every step, and the peak of
  // that second is compared with 10 * 0.4 = 4 units per second.
  for (int i = 0; i < 50; ++i) {
    Hold({KeyCode::UpArrow}, 1);
    top = std::max(top, chassis->velocities.current.linear.magnitude());
  }
  EXPECT_NEAR(top, 10.0f * 0.4f, 0.3f) << "spin target 10 rad/s on wheels of radius 0.4";
}

TEST_F(BuggyFixture, ReverseKeyMovesItBack) {
  const Vec3 start = Position();
  Hold({KeyCode::DownArrow}, 200);
  EXPECT_LT(Position().z - start.z, -1.5f);
  EXPECT_LT(std::abs(Position().x - start.x), 0.3f);
}

TEST_F(BuggyFixture, SteersToTheSideOfTheKey) {
  // Left turns towards -x (left of a body facing +z), right towards +x.
  for (KeyCode side : {KeyCode::LeftArrow, KeyCode::RightArrow}) {
    SCOPED_TRACE(side == KeyCode::LeftArrow ? "left" : "right");
    // The reload puts the buggy back at its start and replaces the chassis pointer, so it has to
    // come before the position and heading are read.
    if (side == KeyCode::RightArrow) SetUp();  // from the start again
    Vec3 from = Position();
    Vec3 heading = chassis->transform().forward();
    // Up cross forward points right here: for a heading of +z it gives +x, so a positive sideways
    // value means a move to the right.
    Vec3 right = Vec3::Cross(Vec3::up(), heading).normalized();
    // A second of straight driving comes first, so that the buggy is already rolling when the
    // steering key goes down.
    Hold({KeyCode::UpArrow}, 50);
    Hold({KeyCode::UpArrow, side}, 60);
    const float sideways = Vec3::Dot(Position() - from, right);
    // For level unit headings this is the sine of the turn angle, so the 0.3 limit below asks for
    // a turn of at least about 17 degrees.
    const float turn = Vec3::Cross(heading, chassis->transform().forward()).y;  // > 0: turned right
    if (side == KeyCode::LeftArrow) {
      EXPECT_LT(sideways, -0.5f);
      EXPECT_LT(turn, -0.3f);
    } else {
      EXPECT_GT(sideways, 0.5f);
      EXPECT_GT(turn, 0.3f);
    }
  }
}

TEST_F(BuggyFixture, SpaceHoldsTheChassisUprightAtResetHeightWithItsHeading) {
  Hold({KeyCode::UpArrow, KeyCode::LeftArrow}, 60);  // moving and turned
  Vec3 heading = chassis->transform().forward();
  // Flattening the heading makes it a level axis. Tipping the chassis around it is then a sideways
  // roll that hardly changes where the nose points, so the same vector can be compared with the
  // heading after the reset.
  heading.y = 0.0f;
  heading = heading.normalized();
  // Tip it over, then reset.
  chassis->transform().SetRotation(Quat::AngleAxis(70.0f, heading) * chassis->transform().rotation());
  Input::SetKey(KeyCode::Space, true);
  // The checks run after every frame while the key is down, which shows that the pose is held and
  // not just set once. A dot product of 0.99 allows about 8 degrees of heading error.
  for (int i = 0; i < 10; ++i) {
    host.Step(1);
    EXPECT_FLOAT_EQ(Position().y, 1.0f);
    EXPECT_EQ(chassis->velocities.current.linear, Vec3{});
    EXPECT_EQ(chassis->velocities.current.angular, Vec3{});
    EXPECT_GT(chassis->transform().up().y, 0.999f);
    EXPECT_GT(Vec3::Dot(chassis->transform().forward(), heading), 0.99f);
  }
  Input::SetKey(KeyCode::Space, false);
  host.Step(100);
  EXPECT_LT(Position().y, 0.8f) << "fell back onto its wheels";
  EXPECT_GT(Position().y, 0.5f);
  EXPECT_GT(chassis->transform().up().y, 0.99f);
}

TEST_F(BuggyFixture, StaysOnItsWheelsOverTheRamps) {
  float lowestUp = 1.0f, highest = 0.0f;
  Input::SetKey(KeyCode::UpArrow, true);
  // Stops at z = 40 or after 550 frames (11 s), whichever comes first, so a stuck buggy fails the
  // distance check and does not loop forever.
  for (int i = 0; i < 550 && Position().z < 40.0f; ++i) {
    host.Step(1);
    lowestUp = std::min(lowestUp, chassis->transform().up().y);
    highest = std::max(highest, Position().y);
  }
  Input::SetKey(KeyCode::UpArrow, false);
  EXPECT_GT(Position().z, 32.0f) << "drove past the first ramp";
  EXPECT_GT(highest, 1.0f) << "went over the ramp";
  // The y of the up vector is the cosine of the tilt, so 0.7 means the chassis stayed within about
  // 45 degrees of upright.
  EXPECT_GT(lowestUp, 0.7f) << "never tipped far";
}

TEST_F(BuggyFixture, TabCyclesTheCamerasWithExactlyOneEnabled) {
  ASSERT_EQ(buggy->cameras.size(), 3u);
  // Gives the index of the enabled camera, or -1 when none or more than one is enabled, so a
  // single comparison checks both the choice and that it is the only one.
  auto enabled = [&] {
    int n = 0, which = -1;
    for (int i = 0; i < 3; ++i)
      if (buggy->cameras[i]->enabled()) ++n, which = i;
    return n == 1 ? which : -1;
  };
  EXPECT_EQ(enabled(), 0);
  // The last entry checks that the cycle wraps from the third camera back to the first.
  for (int expected : {1, 2, 0}) {
    Input::SetKey(KeyCode::Tab, true);
    host.Step(1);
    Input::SetKey(KeyCode::Tab, false);
    host.Step(1);
    EXPECT_EQ(enabled(), expected);
    EXPECT_EQ(buggy->CameraId(), expected);
  }
}

TEST_F(BuggyFixture, WheelContactsRollAlongTheGroundPerpendicularToTheAxle) {
  struct Case {
    // The expected direction is the probe's up axis with its part along the normal removed, scaled
    // to length 1. For (0, 0.6, 0.8) and a normal of +y, (0, 0, 0.8) is left, which becomes (0, 0,
    // 1). An axis along the normal leaves nothing to scale, so zero is expected.
    Vec3 up, normal, fdir1;
  };
  const Case cases[] = {
      {{0.0f, 0.6f, 0.8f}, {0, 1, 0}, {0, 0, 1}},
      {{0.0f, 0.0f, 1.0f}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 1, 0}, {0, 0, 0}},  // up along the normal: no direction
  };
  host::SceneObject* o = host.Create("Probe");
  auto* collider = o->AddComponent<SVSphereCollider>();
  for (const Case& c : cases) {
    o->transform().SetRotation(Quat::FromToRotation(Vec3::up(), c.up));
    ASSERT_LT((o->transform().up() - c.up).magnitude(), 1e-5f);
    SVContact contact;
    contact.contactGeom.normal = c.normal;
    // Calling the handler directly on a hand-made contact tests the direction alone, without
    // needing a real collision.
    buggy->contactSetup(*collider, contact);
    EXPECT_LT((contact.contactInfo.fdir1 - c.fdir1).magnitude(), 1e-5f);
  }
  // The scene's wheel contacts get it through their colliders' handlers.
  for (auto& ref : buggy->steeringWheels) EXPECT_EQ(ref->body1->sceneObject().GetComponent<SVCollider>()->contactSetup.size(), 1u);
}

}  // namespace
}  // namespace SV
