#pragma once
// Drives a car ("vehicle.CarController") on the car's root object, which
// carries a host.HostBody and the body's solid volumes; the wheels are
// CarWheel components on child objects. Every fixed step it turns the input
// into steering, engine torque through an automatic gearbox, brakes and the
// handbrake, and runs the wheels' suspension, spin and tyres.
//
// The drivetrain: one engine with a torque curve, the gears and the final
// drive, a clutch that slips below idle, and the driven wheels locked to
// one another (a locked differential, the drift car's choice).
//
// Help for the driver, all light: the steering limit eases with speed, the
// front wheels turn part of the way towards the car's direction of travel
// (so a slide catches itself when the player counter-steers), a damper on
// the yaw rate once the car is sideways past spinGuardAngle, and a small
// push along the direction of travel while sliding under throttle.
#include <vector>

#include "host/math/Vec3.h"
#include "host/scene/Component.h"

namespace host {
class HostBody;
}

namespace vehicle {

class CarWheel;
class SkidMarks;

// What the driver asks for this step.
struct DriveInput {
  float steer = 0.0f;     // -1 full left .. 1 full right
  float throttle = 0.0f;  // 0..1 ("Vertical" up)
  float brake = 0.0f;     // 0..1 ("Vertical" down; reverses once stopped)
  bool handbrake = false;
};

class CarController : public host::Component {
  HOST_COMPONENT(CarController)

 public:
  // --- settings: body
  float mass = 1250.0f;                     // kg, given to the host body
  host::Vec3 centerOfMass{0.0f, 0.35f, 0.05f};  // local, m
  host::Vec3 inertiaBox{1.8f, 1.1f, 4.3f};  // box whose inertia the body gets, m
  float dragCoefficient = 0.42f;            // air drag N per (m/s)^2
  float rollingResistance = 0.015f;         // of the weight
  float antiRollFront = 9000.0f;            // N/m between left and right compression
  float antiRollRear = 5000.0f;
  // --- settings: engine and gearbox
  float maxTorque = 430.0f;                 // N m at the top of the curve
  std::vector<host::Vec2> torqueCurve{{800, 0.5f}, {2500, 0.78f}, {4600, 1.0f}, {6200, 0.93f}, {7400, 0.72f}};  // (rpm, fraction)
  float idleRpm = 900.0f;
  float redlineRpm = 7400.0f;
  float engineInertia = 0.16f;              // kg m^2 at the crank
  float engineBraking = 50.0f;              // N m at the redline with the throttle shut
  std::vector<float> gearRatios{3.4f, 2.25f, 1.65f, 1.3f, 1.05f, 0.86f};
  float reverseRatio = 3.3f;
  float finalDrive = 3.9f;
  float drivetrainEfficiency = 0.88f;
  float upshiftRpm = 6700.0f;               // engine speed the road speed gives
  float downshiftRpm = 3300.0f;
  float shiftTime = 0.18f;                  // s without drive while changing gear
  // --- settings: steering and help
  float maxSteerAngle = 45.0f;              // degrees, standing still
  float highSpeedSteerAngle = 6.0f;         // degrees the limit tends to at high speed
  float steerFalloffSpeed = 9.0f;           // m/s at which the limit is halfway down
  float steerSpeed = 170.0f;                // degrees per second towards the wanted angle
  float counterSteerAssist = 0.55f;         // share of the front's slip angle the wheels follow
  float spinGuardAngle = 45.0f;             // degrees of slide beyond which the yaw is damped
  float spinGuardStrength = 6.0f;           // 1/s
  float driftBoost = 2.2f;                  // m/s^2 along the travel while sliding on throttle
  float launchSlip = 0.22f;                 // driving straight, the drive is cut beyond this slip ratio
  float absSlip = 0.18f;                    // the foot brake eases off a wheel sliding more than this
  int substeps = 4;                         // wheel-spin sub-steps per fixed step
  bool controllable = true;                 // false: the input is ignored (coasting)

  // --- run-time state
  DriveInput input;          // set by CarInput, a script or a test before the fixed step
  float engineRpm = 900.0f;
  int gear = 1;              // -1 reverse, 1..n forward
  float speed = 0.0f;        // m/s of the body
  float forwardSpeed = 0.0f; // m/s along the car's heading (negative backwards)
  float driftAngle = 0.0f;   // degrees between heading and travel, positive sliding to the right
  float steerAngle = 0.0f;   // degrees of the front wheels, positive right
  float throttle = 0.0f;     // what reached the engine this step
  float brake = 0.0f;
  bool handbrake = false;

  host::HostBody* body() const;
  // The car's wheels, front first (found among the children on demand).
  const std::vector<CarWheel*>& wheels();
  float speedKmh() const { return speed * 3.6f; }
  // Engine torque at an engine speed with the throttle open (N m).
  float EngineTorque(float rpm) const;
  // Steering limit at a speed (degrees).
  float SteerLimit(float speedMs) const;
  // Drops every wheel's spin, the gear and the steering (after a teleport).
  void ResetMotion();

  void OnStart() override;
  void OnFixedStep() override;
  void OnFrame() override;
  void OnChildrenChanged() override { wheelsDirty_ = true; }

 private:
  void FindWheels();
  void ApplyBodySettings();
  void ChooseGear(float dt);
  void Steer(float dt);
  void RunDrivetrain(float dt);
  void Help(host::HostBody& b);

  std::vector<host::Ref<CarWheel>> wheelRefs_;
  std::vector<CarWheel*> wheels_;  // this step's view of wheelRefs_
  std::vector<CarWheel*> driven_;
  bool wheelsDirty_ = true;
  float shiftTimer_ = 0.0f;
  host::Ref<SkidMarks> marks_;
  bool marksSearched_ = false;
};

}  // namespace vehicle
