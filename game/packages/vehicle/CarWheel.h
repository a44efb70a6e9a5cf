#pragma once
// One wheel of a car ("vehicle.CarWheel"), on a child object of the car at
// the wheel's centre with the spring fully extended. Its car's controller
// runs it every fixed step: a ray down the car's up axis finds the ground,
// the spring and damper push the body up, the wheel spins under drive, brake
// and road torques, and the tyre pushes the body along the ground.
//
// Skid values of the ground contact (what the drift scoring reads):
//   sideways = |sine of the slip angle| (0 rolling straight, 1 sliding sideways)
//   forward  = |slip ratio|, at most 1 (0 rolling, 1 locked or spinning at twice the ground speed)
#include "game/packages/vehicle/TyreModel.h"
#include "host/math/Quat.h"
#include "host/physics/Physics.h"
#include "host/scene/Component.h"

namespace host {
class HostBody;
}

namespace vehicle {

class SkidMarks;

class CarWheel : public host::Component {
  HOST_COMPONENT(CarWheel)

 public:
  // --- settings
  float radius = 0.34f;
  float inertia = 1.2f;            // kg m^2 of wheel and tyre about the axle
  float suspensionTravel = 0.25f;  // m from full extension to full compression
  float spring = 38000.0f;         // N/m
  float damper = 3200.0f;          // N s/m
  bool steer = false;              // turned by the steering
  bool drive = false;              // driven by the engine
  bool handbrake = false;          // locked by the handbrake
  float brakeTorque = 1800.0f;     // N m at full brake
  float handbrakeTorque = 4000.0f; // N m with the handbrake pulled
  TyreSettings tyre;
  float skidThreshold = 0.25f;     // sideways skid above it (forward above twice it) counts as drifting
  host::Ref<host::SceneObject> visual;  // wheel model: moved with the spring, turned and spun

  // --- run-time state (read-only outside the controller)
  bool grounded = false;
  host::RaycastHit hit;
  float compression = 0.0f;    // m
  float load = 0.0f;           // N, spring and damper force on the ground
  float spin = 0.0f;           // rad/s, positive rolling forwards
  float spinAngle = 0.0f;      // degrees, for the model
  float steerAngle = 0.0f;     // degrees, positive to the right
  TyreSlip slip;
  TyreForce force;             // last applied, N
  float sidewaysSkid = 0.0f;
  float forwardSkid = 0.0f;
  bool isDrifting = false;     // laying skid marks in the current drift
  int lastSkid = -1;           // index of this wheel's previous skid-mark section, -1 at a skid's start

  void OnStart() override;

  // --- the controller's steps, in order
  // Ground ray and spring; returns the suspension force to apply (world).
  void Suspension(host::HostBody& body, float dt);
  // Contact speeds in the tyre's frame, held through the spin sub-steps.
  void BeginSpin(host::HostBody& body);
  // One sub-step h of wheel spin under a drive torque and brake torque (N m):
  // the wheel and the ground under it are solved together, linearised, so
  // that the tyre's steep response stays stable at any step.
  void SpinSubstep(float h, float driveTorque, float brakeTorque, float extraInertia);
  // Applies the tyre force (averaged over the sub-steps) to the body.
  void ApplyTyreForce(host::HostBody& body, int substeps);
  // Skid values, drifting state, skid marks and score (the scoring extension).
  void UpdateSkid(float carSpeed, float controllerSpeed, SkidMarks* marks);
  // Places the wheel model.
  void UpdateVisual(float dt);

  // Where the wheel centre is now (world), on the ground or hanging.
  host::Vec3 WheelCentre() const;
  // Heading and right of the tyre on the ground (world, unit).
  host::Vec3 heading() const { return heading_; }
  host::Vec3 side() const { return side_; }
  float forwardSpeed() const { return forwardSpeed_; }
  float sideSpeed() const { return sideSpeed_; }

 private:
  host::Vec3 heading_{0, 0, 1};
  host::Vec3 side_{1, 0, 0};
  float forwardSpeed_ = 0.0f;
  float sideSpeed_ = 0.0f;
  float longitudinalSum_ = 0.0f;  // tyre force summed over the sub-steps
  float lateralSum_ = 0.0f;
  host::Vec3 restLocal_{};        // object's local position at creation
  host::Quat restRotation_{};
  std::vector<host::RaycastHit> hits_;  // reused by the ground ray
};

}  // namespace vehicle
