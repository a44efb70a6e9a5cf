// The mouse hand on the headless host with scripted mouse input: a click on a
// box picks it, dragging the cursor up lifts and moves it, releasing drops it;
// the nearer of two bodies is picked, a click on empty space picks nothing.
#include <gtest/gtest.h>

#include "demos/DemoTools.h"
#include "demos/PhysicsHand.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/SVEngine.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/render/Camera.h"
#include "host/render/LineDisplay.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {
namespace {

using host::Input;

const Vec3 kEye{0, 0.5f, -10};  // camera position, looking along +z at box height

struct HandScene : ::testing::Test {
  host::HeadlessHost host;
  host::Camera* camera = nullptr;
  PhysicsHand* hand = nullptr;

  void SetUp() override {
    host::Log::SetEchoToStderr(false);
    host::RegisterHostTypes();
    RegisterDemoTools();
    Input::Reset();
    host::SceneObject* w = host.Create("World");
    SVEngine* world = w->AddComponent<SVEngine>();
    world->SetDefaultSurface(w->AddComponent<SVSurfaceParameters>());

    host::SceneObject* ground = host.Create("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<host::BoxVolume>()->size = {40, 1, 40};
    ground->AddComponent<SVBoxCollider>()->size = {40, 1, 40};

    host::SceneObject* cam = host.Create("Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(kEye);
    camera = cam->AddComponent<host::Camera>();

    host::SceneObject* h = host.Create("Hand");
    h->AddComponent<SVRayCollider>()->length = 100.0f;
    h->AddComponent<host::LineDisplay>();
    hand = h->AddComponent<PhysicsHand>();
    hand->force = 60.0f;
    hand->friction = 6.0f;
  }
  void TearDown() override { Input::Reset(); }

  // A 1 m box resting on the ground at x, z: an engine body or a host body.
  host::Transform* Box(const char* name, float x, float z, bool hostBody) {
    host::SceneObject* o = host.Create(name);
    o->transform().SetPosition({x, 0.5f, z});
    if (hostBody) {
      o->AddComponent<host::HostBody>();
      o->AddComponent<host::BoxVolume>()->size = {1, 1, 1};
    } else {
      o->AddComponent<SVRigidbody>();
      o->AddComponent<host::BoxVolume>()->size = {1, 1, 1};
      o->AddComponent<SVBoxCollider>()->size = {1, 1, 1};
    }
    return &o->transform();
  }
  Vec3 Screen(const Vec3& world) const { return camera->WorldToScreenPoint(world); }
  void Mouse(const Vec3& p) { Input::SetMousePosition({p.x, p.y}); }
};

TEST_F(HandScene, ClickAndDragLiftsAndMovesABoxAndReleaseDropsIt) {
  for (bool hostBody : {false, true}) {
    SCOPED_TRACE(hostBody ? "host body" : "engine body");
    host::Transform* box = Box(hostBody ? "HostBox" : "EngineBox", hostBody ? 3.0f : -3.0f, 0, hostBody);
    host.Step(10);
    const Vec3 start = box->position();
    const Vec3 click = Screen(start);
    Mouse(click);
    Input::SetMouseButton(0, true);
    host.Step(1);
    if (hostBody) {
      EXPECT_NE(hand->hostRigidBody.get(), nullptr);
      EXPECT_EQ(hand->svRigidBody.get(), nullptr);
    } else {
      EXPECT_NE(hand->svRigidBody.get(), nullptr);
      EXPECT_EQ(hand->hostRigidBody.get(), nullptr);
    }
    EXPECT_NEAR(hand->currentDistance, (start - kEye).magnitude() - 0.5f, 0.5f) << "the near face, from the near plane";

    // Drag up and towards the middle: the box follows the cursor.
    const Vec3 goal = start + Vec3{hostBody ? -1.0f : 1.0f, 2.0f, 0};
    Mouse(Screen(goal));
    host.Step(150);
    EXPECT_GT(box->position().y, start.y + 1.2f);
    EXPECT_NEAR(box->position().x, goal.x, 0.6f);
    EXPECT_TRUE(hand->lineRenderer->enabled());

    Input::SetMouseButton(0, false);
    host.Step(1);
    EXPECT_EQ(hand->svRigidBody.get(), nullptr);
    EXPECT_EQ(hand->hostRigidBody.get(), nullptr);
    EXPECT_FALSE(hand->lineRenderer->enabled());
    host.Step(100);
    EXPECT_LT(box->position().y, 0.7f) << "dropped back on the ground";
    host::SceneObject::Destroy(&box->sceneObject());
    host.Step(1);
  }
}

TEST_F(HandScene, PicksTheNearerBodyAndNothingOnEmptySpace) {
  // Two boxes on one line of sight from the camera, one of each kind; the
  // nearer is picked whichever kind it is.
  struct Case {
    float x;
    bool nearIsHost;
  };
  const Case cases[] = {{-3.0f, false}, {3.0f, true}};
  host::Transform* nearBox[2];
  host::Transform* farBox[2];
  for (int i = 0; i < 2; ++i) {
    const Vec3 n{cases[i].x, 0.5f, -2.0f};
    const Vec3 f = kEye + (n - kEye) * 1.5f;
    nearBox[i] = Box("Near", n.x, n.z, cases[i].nearIsHost);
    farBox[i] = Box("Far", f.x, f.z, !cases[i].nearIsHost);
  }
  host.Step(5);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].nearIsHost ? "host body in front" : "engine body in front");
    Mouse(Screen(nearBox[i]->position()));
    Input::SetMouseButton(0, true);
    host.Step(1);
    host::Transform* picked = hand->svRigidBody ? &hand->svRigidBody->transform()
                              : hand->hostRigidBody ? &hand->hostRigidBody->transform()
                                                    : nullptr;
    EXPECT_EQ(picked, nearBox[i]);
    EXPECT_EQ(bool(hand->hostRigidBody), cases[i].nearIsHost);
    EXPECT_EQ(bool(hand->svRigidBody), !cases[i].nearIsHost);
    Input::SetMouseButton(0, false);
    host.Step(1);
    (void)farBox;
  }

  // Sky above everything: nothing picked, the next step keeps the state clear.
  Mouse(Screen({0, 30, 0}));
  Input::SetMouseButton(0, true);
  host.Step(2);
  EXPECT_EQ(hand->svRigidBody.get(), nullptr);
  EXPECT_EQ(hand->hostRigidBody.get(), nullptr);
  EXPECT_EQ(hand->currentDistance, PhysicsHand::NO_DISTANCE);
}

}  // namespace
}  // namespace SV
