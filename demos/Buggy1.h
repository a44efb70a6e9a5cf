#pragma once
// Drives a buggy built from engine parts: a chassis body, wheel bodies with
// wheel colliders and one hinge-2 per wheel ("SV.Buggy1", on the buggy's
// root object). Every fixed step it sets the spin motors (up/down arrows),
// steers with a proportional controller on the measured steering angle
// (left/right arrows) and rewrites the suspension from `spring` and
// `damping`. Space resets the chassis upright at height 1, Tab cycles the
// cameras. Wheel contacts get a first friction direction along the rolling
// direction of the wheel.
#include <vector>

#include "engine/joints/SVHinge2.h"
#include "host/scene/Component.h"

namespace host {
class Camera;
}

namespace SV {

class SVCollider;
class SVContact;
class SVRigidbody;

class Buggy1 : public host::Component {
  HOST_COMPONENT(Buggy1)

 public:
  // Settings
  std::vector<host::Ref<host::Camera>> cameras;
  host::Ref<SVRigidbody> chassis;
  std::vector<host::Ref<SVHinge2>> steeringWheels;
  std::vector<host::Ref<SVHinge2>> drivingWheels;
  float maxVel = 573.0f;     // spin motor target speed, degrees per second
  float fForward = 1.0f;     // spin torque limit driving forward
  float fNeutral = 0.1f;     // spin torque limit with no drive key (rolling brake)
  float fReverse = 0.1f;     // spin torque limit reversing
  float spring = 1.0f;       // suspension spring constant
  float damping = 1.0f;      // suspension damping

  // Control constants
  static constexpr float STEER_TARGET = 30.0f;    // degrees, per steering key
  static constexpr float STEER_ERROR_CLAMP = 6.0f;
  static constexpr float STEER_GAIN = 100.0f;     // deg/s of motor speed per degree of error
  static constexpr float STEER_FMAX = 1.0f;
  static constexpr float STEER_STOP = 60.0f;      // stops at -60 and 60 degrees
  static constexpr float STEER_FUDGE = 0.1f;
  static constexpr float RESET_HEIGHT = 1.0f;
  static constexpr const char* HELP_TEXT =
      "Arrows to control buggy, Tab to switch between cameras, Space to reset buggy";

  int CameraId() const { return cameraId; }

  void contactSetup(SVCollider& collider, SVContact& contact);

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnFixedStep() override;
  void OnGui() override;

 private:
  void EnableOnly(int id);
  void ResetChassis();

  int cameraId = 0;
  std::vector<SVHinge2*> allHinges_;  // every hinge-2 under the buggy, found on start
};

}  // namespace SV
