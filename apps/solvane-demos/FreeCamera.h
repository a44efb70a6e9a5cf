#pragma once
// A free-flying viewer camera: right mouse drag looks around, middle drag
// pans, the wheel moves along the view, W A S D (or the arrows) fly, Q and E
// sink and rise, Shift flies faster. F frames a target box.
#include "host/math/Bounds.h"
#include "host/scene/Component.h"

namespace viewer {

class FreeCamera : public host::Component {
 public:
  float lookSpeed = 0.25f;   // degrees per pixel
  float moveSpeed = 6.0f;    // units per second
  float panSpeed = 0.01f;    // units per pixel at one unit of distance
  float wheelStep = 1.0f;    // units per wheel step at ten units of distance
  bool mouseEnabled = true;  // false while the pointer is over a tool window

  // Places the camera to look at a box from the front, above.
  void Frame(const host::Bounds& box);
  void LookFrom(const host::Vec3& position, const host::Vec3& target);

  void OnStart() override;
  void OnFrame() override;

 private:
  float yaw_ = 0.0f, pitch_ = 20.0f;
  float focusDistance_ = 10.0f;
  void Apply();
};

}  // namespace viewer
