#pragma once
// Small components of the physics demo scenes: a joint softened from a spring
// constant and a damping, a constant test torque, a key that loads the next
// scene, a panel that destroys itself and a stored camera pose. Also
// RegisterDemoTools(), which registers these, the mouse hand and the demo
// cameras with the host.
#include <string>

#include "engine/math/MathTypes.h"
#include "host/scene/Component.h"

namespace SV {

class SVJoint;

// Registers the mouse hand, the demo cameras and the components below (with
// every other demo component, as RegisterDemoTypes does); safe to call more
// than once.
void RegisterDemoTools();

// Every frame: joint.cfm = 1 / (h spring + damping) and
// joint.erp = h spring / (h spring + damping), h the fixed step length, which
// makes the joint behave like a spring with that damping.
class SetJointSpringAndDamping : public host::Component {
  HOST_COMPONENT(SetJointSpringAndDamping)

 public:
  // Settings
  float spring = 1.0f;
  float damping = 1.0f;
  host::Ref<SVJoint> joint;  // the joint on this object, taken on start

  void OnStart() override;
  void OnFrame() override;
};

// Adds `torque` (body frame) to the engine body of this object once per frame.
class testrbody : public host::Component {
  HOST_COMPONENT(testrbody)

 public:
  // Settings
  Vec3 torque{0, 0, 0};

  void OnFrame() override;
};

// Loads `sceneToLoad` when Return or keypad Enter is released; with no scene
// named, the demo after this one in the demo menu's order.
class DemoSceneSwitcher : public host::Component {
  HOST_COMPONENT(DemoSceneSwitcher)

 public:
  // Settings
  std::string sceneToLoad;

  void OnFrame() override;
};

// A panel that removes itself (a button's click target).
class Destruct : public host::Component {
  HOST_COMPONENT(Destruct)

 public:
  void DestroyCurrentPanel();
};

// A stored camera pose; kept as data for tools, read by no demo.
class CameraSavePosRot : public host::Component {
  HOST_COMPONENT(CameraSavePosRot)

 public:
  // Settings
  Vec3 position{0, 0, 0};
  Vec3 eulerAngles{0, 0, 0};
};

}  // namespace SV
