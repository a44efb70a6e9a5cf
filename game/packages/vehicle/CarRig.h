#pragma once
// Turns a car model into a drivable car: the host body and its collision
// box, the four wheels (front steered, rear driven and on the handbrake),
// the controller, its input, sound and smoke. The car's origin is on the
// ground between the wheels; +z is forward.
//
//   vehicle::CarRigSpec spec;              // a sporty rear-driven coupe
//   vehicle::RigCar(*carRoot, spec);       // wheel models found by name
#include <string>

#include "game/packages/vehicle/TyreModel.h"
#include "host/math/Vec3.h"

namespace host {
class SceneObject;
}

namespace vehicle {

class CarController;

struct CarRigSpec {
  float mass = 1250.0f;
  host::Vec3 bodySize{1.78f, 0.62f, 4.25f};     // collision box of the body, m
  host::Vec3 bodyCenter{0.0f, 0.68f, 0.0f};     // its centre above the car's origin
  host::Vec3 centerOfMass{0.0f, 0.48f, 0.0f};
  float wheelbase = 2.6f;
  float frontTrack = 1.52f;
  float rearTrack = 1.54f;
  float wheelRadius = 0.34f;
  float wheelWidth = 0.24f;
  float axleOffset = 0.0f;                      // z of the middle of the wheelbase
  float suspensionTravel = 0.24f;
  float spring = 42000.0f;
  float damper = 3400.0f;
  float maxTorque = 430.0f;
  float redlineRpm = 7400.0f;
  // The rear grips a little more at the limit (a steady corner pushes wide
  // rather than spins); power, the handbrake or a flick break it loose.
  TyreSettings frontTyre{1.04f, 0.80f, 0.11f, 8.5f, 0.8f, 2.0f};
  TyreSettings rearTyre{1.12f, 0.76f, 0.11f, 7.0f, 0.9f, 2.0f};
  // Names of existing wheel models under the car (front left, front right,
  // rear left, rear right); a missing one is replaced by a plain wheel.
  std::string wheelModels[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
};

// Adds the driving parts to car (a root object with its model under it) and
// returns the controller.
CarController* RigCar(host::SceneObject& car, const CarRigSpec& spec);

// Static compression of a spring under a quarter of the car's weight, m.
float StaticSag(const CarRigSpec& spec);

}  // namespace vehicle
