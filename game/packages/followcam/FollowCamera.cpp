/*
 * Places a camera behind a moving target after the frame's other updates. Snap sets the position
 * and view direction outright; from then on OnAfterFrame eases the stored direction towards
 * WantedDirection, derives the resting place from it through Desired, and closes in on that. The
 * stored direction is shared by these steps and also stands in when the target gives no usable
 * heading.
 */
#include "game/packages/followcam/FollowCamera.h"

#include <algorithm>
#include <cmath>

#include "host/math/Mathf.h"
#include "host/physics/HostBody.h"
#include "host/render/Camera.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace followcam {

using host::Mathf;
using host::Vec3;

HOST_DEFINE_COMPONENT(FollowCamera, "followcam.FollowCamera") {
  t.Field("target", &FollowCamera::target);
  t.Field("targetBody", &FollowCamera::targetBody);
  t.Field("offset", &FollowCamera::offset);
  t.Field("lookAtHeight", &FollowCamera::lookAtHeight);
  t.Field("lookAhead", &FollowCamera::lookAhead);
  t.Field("followSpeed", &FollowCamera::followSpeed);
  t.Field("turnSpeed", &FollowCamera::turnSpeed);
  t.Field("travelBlend", &FollowCamera::travelBlend);
  t.Field("baseFieldOfView", &FollowCamera::baseFieldOfView);
  t.Field("speedFieldOfView", &FollowCamera::speedFieldOfView);
  t.Field("minHeightAboveTarget", &FollowCamera::minHeightAboveTarget);
  // After the car's own frame hooks (wheel models), before drawing.
  t.Order(100);
}

namespace {
// A usable result has squared length 1, so callers test against 0.5 to detect a vector with no
// horizontal part, such as a target facing straight up.
Vec3 Flat(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}.normalized(); }
}  // namespace

Vec3 FollowCamera::WantedDirection() const {
  const host::SceneObject* t = target.get();
  if (!t) return direction_;
  Vec3 heading = Flat(t->transform().forward());
  if (heading.sqrMagnitude() < 0.5f) heading = direction_;
  const host::HostBody* b = targetBody.get();
  if (!b) return heading;
  Vec3 v = b->velocity();
  Vec3 travel = Flat(v);
  float speed = Vec3{v.x, 0.0f, v.z}.magnitude();
  // Reversing or barely moving: look along the car.
  if (travel.sqrMagnitude() < 0.5f || Vec3::Dot(travel, heading) < -0.2f) return heading;
  // Travel counts more as speed rises: at 6 m/s the ramp from 2 to 10 gives 0.5, and with the
  // default blend of 0.55 the weight is 0.275.
  float t01 = Mathf::InverseLerp(2.0f, 10.0f, speed) * Mathf::Clamp01(travelBlend);
  return Vec3::Lerp(heading, travel, t01).normalized();
}

// The target must be set; both callers check it first. With dir (0, 0, 1) and the default offset,
// the result is 2.3 above and 5.6 behind the target.
Vec3 FollowCamera::Desired(const Vec3& dir) const {
  const host::SceneObject* t = target.get();
  Vec3 right = Vec3::Cross(Vec3::up(), dir).normalized();
  return t->transform().position() + right * offset.x + Vec3::up() * offset.y + dir * offset.z;
}

void FollowCamera::Snap() {
  const host::SceneObject* t = target.get();
  if (!t) return;
  direction_ = Flat(t->transform().forward());
  if (direction_.sqrMagnitude() < 0.5f) direction_ = Vec3::forward();
  Vec3 focus = t->transform().position() + Vec3::up() * lookAtHeight + direction_ * lookAhead;
  transform().SetPosition(Desired(direction_));
  transform().LookAt(focus);
  snapped_ = true;
}

void FollowCamera::OnStart() { Snap(); }

void FollowCamera::OnAfterFrame() {
  const host::SceneObject* t = target.get();
  if (!t) return;
  // Catches a target assigned after OnStart, when Snap had returned without placing the camera.
  if (!snapped_) Snap();
  float dt = host::Time::deltaTime();
  if (!(dt > 0.0f)) return;  // paused: hold the view
  Vec3 wanted = WantedDirection();
  // The exponential makes the easing independent of frame rate: two half-length steps cover the
  // same share as one full step.
  direction_ = Vec3::Lerp(direction_, wanted, 1.0f - std::exp(-turnSpeed * dt)).normalized();
  // Blending opposite directions can cancel to almost nothing, so the wanted one is taken
  // directly.
  if (direction_.sqrMagnitude() < 0.5f) direction_ = wanted;

  Vec3 position = transform().position();
  const host::HostBody* b = targetBody.get();
  // Without this step, easing alone would trail a steady target by about speed divided by
  // followSpeed: 5 m at 30 m/s with the default 6.
  if (b) position += b->velocity() * dt;  // move with the body, then close the rest
  Vec3 desired = Desired(direction_);
  position = Vec3::Lerp(position, desired, 1.0f - std::exp(-followSpeed * dt));
  float floor = t->transform().position().y + minHeightAboveTarget;
  if (position.y < floor) position.y = floor;
  transform().SetPosition(position);
  transform().LookAt(t->transform().position() + Vec3::up() * lookAtHeight + direction_ * lookAhead);

  if (host::Camera* cam = sceneObject().GetComponent<host::Camera>()) {
    float speed = b ? b->velocity().magnitude() : 0.0f;
    // At 20 m/s the defaults give 60 + 12 * 0.5 = 66 degrees; from 40 m/s on the view stays at 72.
    float fov = baseFieldOfView + speedFieldOfView * Mathf::Clamp01(speed / 40.0f);
    cam->fieldOfView = Mathf::Lerp(cam->fieldOfView, fov, 1.0f - std::exp(-2.0f * dt));
  }
}

void RegisterFollowCameraTypes() { host::TypeRegistry::Instance().Add<FollowCamera>(); }

}  // namespace followcam
