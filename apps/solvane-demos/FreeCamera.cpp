/*
 * Turns mouse and key input into the position and rotation of a camera. The view direction lives
 * in yaw_ and pitch_, in degrees, and Apply copies it to the transform, replacing a rotation set
 * from elsewhere. focusDistance_ scales panning and wheel steps; LookFrom sets it and the wheel
 * changes it.
 */
#include "FreeCamera.h"

#include <algorithm>
#include <cmath>

#include "host/input/Input.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace viewer {

using host::Input;
using host::KeyCode;
using host::Quat;
using host::Vec3;

void FreeCamera::LookFrom(const Vec3& position, const Vec3& target) {
  Vec3 d = target - position;
  float len = d.magnitude();
  // Points this close give no usable direction, so the camera stays as it is.
  if (len < 1e-4f) return;
  d = d / len;
  yaw_ = std::atan2(d.x, d.z) * host::Mathf::Rad2Deg;
  // Positive pitch looks down: a d.y of -0.5 gives 30 degrees. The clamp keeps rounding from
  // pushing asin out of its range.
  pitch_ = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * host::Mathf::Rad2Deg;
  focusDistance_ = len;
  transform().SetPosition(position);
  Apply();
}

void FreeCamera::Frame(const host::Bounds& box) {
  float radius = std::max(box.extents.magnitude(), 0.5f);
  // A half-diagonal of 3 gives a distance of 7; a box of no size gives 2.
  float distance = radius * 2.0f + 1.0f;
  Vec3 dir = Vec3{0.35f, -0.45f, 1.0f}.normalized();  // looking forward and down
  LookFrom(box.center - dir * distance, box.center);
}

void FreeCamera::OnStart() { Apply(); }

void FreeCamera::Apply() {
  pitch_ = std::clamp(pitch_, -89.0f, 89.0f);
  transform().SetRotation(Quat::Euler(pitch_, yaw_, 0.0f));
}

void FreeCamera::OnFrame() {
  // The cap stops one slow frame from throwing the camera far: at 6 units per second it moves 0.6
  // at most.
  float dt = std::min(host::Time::unscaledDeltaTime(), 0.1f);
  host::Transform& t = transform();
  host::Vec2 d = Input::mouseDelta();
  if (mouseEnabled) {
    if (Input::GetMouseButton(1)) {
      yaw_ += d.x * lookSpeed;
      pitch_ -= d.y * lookSpeed;  // mouse up (y grows upwards) looks up
      Apply();
    }
    float reach = std::max(focusDistance_, 1.0f);
    if (Input::GetMouseButton(2)) t.SetPosition(t.position() - t.right() * (d.x * panSpeed * reach) - t.up() * (d.y * panSpeed * reach));
    float wheel = Input::mouseScrollDelta().y;
    if (wheel != 0.0f) {
      float step = wheel * wheelStep * std::max(reach, 2.0f) * 0.1f;
      t.SetPosition(t.position() + t.forward() * step);
      focusDistance_ = std::max(0.5f, focusDistance_ - step);
    }
  }
  bool ctrl = Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl);
  if (ctrl) return;  // Ctrl + key belongs to the viewer's shortcuts
  Vec3 move;
  auto held = [](KeyCode a, KeyCode b) { return Input::GetKey(a) || Input::GetKey(b); };
  if (held(KeyCode::W, KeyCode::UpArrow)) move += t.forward();
  if (held(KeyCode::S, KeyCode::DownArrow)) move -= t.forward();
  if (held(KeyCode::D, KeyCode::RightArrow)) move += t.right();
  if (held(KeyCode::A, KeyCode::LeftArrow)) move -= t.right();
  if (Input::GetKey(KeyCode::E) || Input::GetKey(KeyCode::PageUp)) move += Vec3::up();
  if (Input::GetKey(KeyCode::Q) || Input::GetKey(KeyCode::PageDown)) move -= Vec3::up();
  if (move.sqrMagnitude() > 0.0f) {
    float speed = moveSpeed * (held(KeyCode::LeftShift, KeyCode::RightShift) ? 4.0f : 1.0f);
    // Normalizing keeps diagonal flight, such as W with D, at the same speed.
    t.SetPosition(t.position() + move.normalized() * (speed * dt));
  }
}

}  // namespace viewer
