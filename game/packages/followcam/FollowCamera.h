#pragma once
// A camera that trails a target ("followcam.FollowCamera"), on the camera's
// object. It sits at `offset` in the target's yaw frame (x right, y up,
// z forward: a chase camera has z < 0), turns smoothly towards the target's
// heading blended with its direction of travel (so a drift shows from the
// side it slides to), moves with the target body's velocity so it never
// lags at speed, and widens its view a little as the speed rises.
#include "host/math/Vec3.h"
#include "host/scene/Component.h"

namespace host {
class HostBody;
class Camera;
}  // namespace host

namespace followcam {

class FollowCamera : public host::Component {
  HOST_COMPONENT(FollowCamera)

 public:
  // --- settings
  host::Ref<host::SceneObject> target;
  host::Ref<host::HostBody> targetBody;  // optional: its motion leads the camera
  host::Vec3 offset{0.0f, 2.3f, -5.6f};
  float lookAtHeight = 1.0f;     // above the target's origin
  float lookAhead = 2.5f;        // metres ahead of the target along the view
  float followSpeed = 6.0f;      // 1/s, how fast the position closes in
  float turnSpeed = 3.5f;        // 1/s, how fast the view turns round
  float travelBlend = 0.55f;     // 0 looks along the heading, 1 along the travel
  float baseFieldOfView = 60.0f;
  float speedFieldOfView = 12.0f;  // degrees added at 40 m/s
  float minHeightAboveTarget = 0.4f;

  // Jumps to the resting place behind the target (after it was moved).
  void Snap();

  void OnStart() override;
  void OnAfterFrame() override;

 private:
  host::Vec3 Desired(const host::Vec3& dir) const;
  host::Vec3 WantedDirection() const;
  host::Vec3 direction_{0, 0, 1};
  bool snapped_ = false;
};

// Registers the follow camera with the host.
void RegisterFollowCameraTypes();

}  // namespace followcam
