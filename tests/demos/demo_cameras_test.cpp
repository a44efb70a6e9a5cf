// The demo camera controllers driven by scripted keys and mouse on the
// headless host, and the carrying hand's grab toggle.
#include <gtest/gtest.h>

#include "demos/DemoCameras.h"
#include "demos/DemoTools.h"
#include "demos/Hand.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/physics/Volume.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace SV {
namespace {

using host::Input;
using host::KeyCode;

// Starts each test with an empty host and no keys held. Tests build their own camera objects and
// add the controller under test, then set input and step the host so that the controller reacts to
// it.
struct CameraScene : ::testing::Test {
  host::HeadlessHost host;
  void SetUp() override {
    host::Log::SetEchoToStderr(false);
    host::RegisterHostTypes();
    RegisterDemoTools();
    Input::Reset();
  }
  void TearDown() override { Input::Reset(); }
  host::SceneObject* Camera(const Vec3& at) {
    host::SceneObject* o = host.Create("Camera");
    o->transform().SetPosition(at);
    o->AddComponent<host::Camera>();
    return o;
  }
};

// All cases move the same camera along z, so each one measures from its own starting z. One wheel
// notch moves 0.5, or 0.5 * 5 = 2.5 with Control, while the arrow moves at 10 units per second
// either way.
TEST_F(CameraScene, MouseControlMovesFiveTimesFasterWithControlExceptByKeyboard) {
  host::SceneObject* o = Camera({0, 0, 0});
  auto* control = o->AddComponent<MouseCameraControl>();
  // Gives the new controller a frame without input before the first measurement.
  host.Step(1);
  struct Case {
    bool control;
    bool wheel;  // else the up arrow
    float expected;
  };
  const float dt = host::Time::fixedDeltaTime();
  const Case cases[] = {
      {false, true, 0.5f},
      {true, true, 2.5f},
      {false, false, 10.0f * dt},
      {true, false, 10.0f * dt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.control ? "Control, " : "") << (c.wheel ? "wheel" : "arrow"));
    const float z0 = o->transform().position().z;
    Input::SetKey(KeyCode::LeftControl, c.control);
    if (c.wheel) Input::AddScroll({0, 1});
    else Input::SetKey(KeyCode::UpArrow, true);
    host.Step(1);
    Input::SetKey(KeyCode::UpArrow, false);
    Input::SetKey(KeyCode::LeftControl, false);
    EXPECT_NEAR(o->transform().position().z - z0, c.expected, 1e-4f);
  }
  EXPECT_FLOAT_EQ(control->TranslationSpeed(), 0.025f);
}

TEST_F(CameraScene, MouseDragTurnsTheCameraByStyle) {
  struct Case {
    ControlType style;
    int button;
    // Both styles turn 0.25 degrees per pixel, so 10 pixels make 2.5 degrees, with opposite signs
    // for the two styles.
    float yaw;  // degrees after dragging 10 pixels to the right
  };
  const Case cases[] = {
      {ControlType::EditorStyle, 1, 2.5f},
      {ControlType::OrbitViewerStyle, 0, -2.5f},
      {ControlType::EditorStyle, 0, 0.0f},  // the left button does not turn the editor camera
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "style " << int(c.style) << " button " << c.button);
    host::SceneObject* o = Camera({0, 0, 0});
    auto* control = o->AddComponent<MouseCameraControl>();
    control->controlType = c.style;
    // The step with the pointer at rest gives the controller a known earlier position, so the next
    // frame sees a move of exactly 10 pixels.
    Input::SetMousePosition({100, 100});
    host.Step(1);
    Input::SetMouseButton(c.button, true);
    Input::SetMousePosition({110, 100});
    host.Step(1);
    Input::SetMouseButton(c.button, false);
    float yaw = o->transform().eulerAngles().y;
    // Angles past 180 are brought down to negative ones, so that 357.5 compares equal to the
    // expected -2.5.
    if (yaw > 180.0f) yaw -= 360.0f;
    EXPECT_NEAR(yaw, c.yaw, 1e-3f);
    // The extra step lets the destroyed camera go before the next case sets the mouse, so that
    // only one controller is at work.
    host::SceneObject::Destroy(o);
    host.Step(1);
  }
}

TEST_F(CameraScene, MouseJumpAfterRegainingFocusIsIgnored) {
  host::SceneObject* o = Camera({0, 0, 0});
  auto* control = o->AddComponent<MouseCameraControl>();
  Input::SetMousePosition({100, 100});
  host.Step(1);
  host.app().NotifyFocusChanged(false);
  host.app().NotifyFocusChanged(true);
  EXPECT_TRUE(control->focusWasLost);
  Input::SetMouseButton(1, true);
  // At 0.25 degrees per pixel this jump of 300 pixels would turn the camera by 75 degrees if it
  // counted.
  Input::SetMousePosition({400, 100});  // the pointer came back elsewhere
  host.Step(2);
  EXPECT_NEAR(o->transform().eulerAngles().y, 0.0f, 1e-3f);
  EXPECT_FALSE(control->focusWasLost);
  // The button is still held, so these 4 pixels are an ordinary drag and turn the camera by 4 *
  // 0.25 = 1 degree.
  Input::SetMousePosition({404, 100});
  host.Step(1);
  EXPECT_NEAR(o->transform().eulerAngles().y, 1.0f, 1e-3f) << "later drags turn again";
}

// Both cameras get the same keys for 50 frames. The fly camera would go about 10 units each way,
// so its x limit of 1 stops it while its y limit of 100 is never reached.
TEST_F(CameraScene, RtsAndFlyCamerasStayWithinTheirLimits) {
  host::SceneObject* rtsObject = Camera({0, 0, 0});
  auto* rts = rtsObject->AddComponent<RTSCamera>();  // limits left at (0, 0)
  host::SceneObject* flyObject = Camera({0, 0, 0});
  auto* fly = flyObject->AddComponent<FlyCamera2D>();
  fly->moveLimitsX = {-1, 1};
  fly->moveLimitsY = {-100, 100};
  fly->offset = {0, 0, -5};
  Input::SetKey(KeyCode::RightArrow, true);
  Input::SetKey(KeyCode::UpArrow, true);
  host.Step(50);
  EXPECT_EQ(rtsObject->transform().position(), (Vec3{0, 0, 0})) << "no room to move";
  (void)rts;
  const Vec3 p = flyObject->transform().position();
  EXPECT_FLOAT_EQ(p.x, 1.0f) << "clamped";
  EXPECT_GT(p.y, 5.0f) << "10 units per second up for a second";
  EXPECT_FLOAT_EQ(p.z, -5.0f);
}

TEST_F(CameraScene, HandGrabsWhatIsInsideAndLetsItGo) {
  host::SceneObject* handObject = host.Create("Hand");
  auto* hand = handObject->AddComponent<Hand>();
  hand->grabbed = handObject;
  host::SceneObject* crate = host.Create("Crate");
  host::BoxVolume* volume = crate->AddComponent<host::BoxVolume>();
  // The overlap handlers are called directly, so no physics contact is needed. The repeated call
  // checks that an object already in the list is not added twice.
  hand->OnOverlapBegin(*volume);
  hand->OnOverlapBegin(*volume);
  ASSERT_EQ(hand->gameObjects.size(), 1u) << "entered once";

  Input::SetKey(KeyCode::A, true);
  host.Step(1);
  Input::SetKey(KeyCode::A, false);
  EXPECT_TRUE(hand->grabbing);
  EXPECT_EQ(crate->transform().parent(), &handObject->transform());
  // A frame with the key up makes the next press a new one, which toggles the grab off and leaves
  // the crate without a parent.
  host.Step(1);
  Input::SetKey(KeyCode::A, true);
  host.Step(1);
  Input::SetKey(KeyCode::A, false);
  EXPECT_FALSE(hand->grabbing);
  EXPECT_EQ(crate->transform().parent(), nullptr);

  // Letting go does not take the crate off the list; it leaves when its overlap ends.
  hand->OnOverlapEnd(*volume);
  EXPECT_TRUE(hand->gameObjects.empty());
}

}  // namespace
}  // namespace SV
