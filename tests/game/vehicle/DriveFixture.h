#pragma once
// A car on a flat ground (a large static box), stepped at 60 steps a second,
// with a driver script: what the pedals, steering and handbrake do from
// which step on. Used by the car-physics tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarInput.h"
#include "game/packages/vehicle/CarRig.h"
#include "game/packages/vehicle/CarWheel.h"
#include "game/packages/vehicle/DriftCounters.h"
#include "game/packages/vehicle/SkidMarks.h"
#include "game/packages/vehicle/VehicleTypes.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/math/Mathf.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace vehicle::test {

class DriveTest : public ::testing::Test {
 protected:
  static constexpr float kStep = 1.0f / 60.0f;

  void SetUp() override {
    host::RegisterHostTypes();
    RegisterVehicleTypes();
    DriftCounters::ResetAll();
    host::Time::SetFixedDeltaTime(kStep);
  }

  // Flat ground, the car at the origin facing +z, skid marks.
  void Build(const CarRigSpec& spec = {}, const std::function<void(host::Scene&)>& extra = {}) {
    host.Load("drive", [&](host::Scene& s) {
      host::SceneObject* ground = host::SceneObject::CreateIn(s, "Ground");
      auto* box = ground->AddComponent<host::BoxVolume>();
      box->size = {2000, 2, 2000};
      box->center = {0, -1, 0};
      carObject = host::SceneObject::CreateIn(s, "Car");
      carObject->transform().SetPosition({0, 0.02f, 0});
      car = RigCar(*carObject, spec);
      marks = host::SceneObject::CreateIn(s, "Skid marks")->AddComponent<SkidMarks>();
      if (extra) extra(s);
    });
    body = carObject->GetComponent<host::HostBody>();
    // The rig's input component would read the keyboard; the tests drive.
    carObject->GetComponent<CarInput>()->SetEnabled(false);
  }

  // Runs steps with the input a function of the step's time (s).
  void Drive(float seconds, const std::function<DriveInput(float)>& script, const char* label = nullptr) {
    int n = int(std::lround(seconds / kStep));
    for (int i = 0; i < n; ++i) {
      car->input = script(elapsed);
      host.StepFrames(1, kStep);
      elapsed += kStep;
      if (label && std::getenv("DRIVE_TRACE") && i % 15 == 0) Trace(label);
    }
  }

  float yawDegrees() const {
    host::Vec3 f = carObject->transform().forward();
    return std::atan2(f.x, f.z) * host::Mathf::Rad2Deg;
  }

  void Trace(const char* label) {
    host::Vec3 p = carObject->transform().position();
    std::printf("%s t=%5.2f pos=(%6.1f %5.2f %6.1f) v=%5.1f fwd=%5.1f yaw=%6.1f drift=%6.1f rpm=%5.0f g=%d steer=%5.1f", label,
                elapsed, p.x, p.y, p.z, car->speed, car->forwardSpeed, yawDegrees(), car->driftAngle, car->engineRpm,
                car->gear, car->steerAngle);
    for (CarWheel* w : car->wheels())
      std::printf(" [%4.2f %4.2f %4.0f]", w->sidewaysSkid, w->forwardSkid, w->load);
    std::printf(" score=%d drifting=%d\n", DriftCounters::currentScore, int(DriftCounters::drifting));
  }

  host::HeadlessHost host;
  host::SceneObject* carObject = nullptr;
  CarController* car = nullptr;
  host::HostBody* body = nullptr;
  SkidMarks* marks = nullptr;
  float elapsed = 0.0f;
};

inline DriveInput Pedals(float throttle, float steer = 0.0f, float brake = 0.0f, bool handbrake = false) {
  DriveInput in;
  in.throttle = throttle;
  in.steer = steer;
  in.brake = brake;
  in.handbrake = handbrake;
  return in;
}

}  // namespace vehicle::test
