#include "game/DriftCar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/CarModels.h"
#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarInput.h"
#include "game/packages/vehicle/CarRig.h"
#include "game/packages/vehicle/ControlsCanvas.h"
#include "game/packages/vehicle/TyreSmoke.h"
#include "host/media/Material.h"
#include "host/media/MeshDisplay.h"
#include "host/media/MeshJson.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace game {

using host::Vec3;

HOST_DEFINE_COMPONENT(DriftCar, "game.DriftCar") {
  t.Field("carIndex", &DriftCar::carIndex);
  t.Field("controls", &DriftCar::controls);
}

namespace {

// Handling of each car: weight, engine, grip of the two axles.
struct Handling {
  float mass, torque, redline, frontGrip, rearGrip, spring;
};
constexpr Handling kHandling[kCarCount] = {
    {1050, 330, 7600, 1.04f, 1.12f, 36000},  // Rookie: light and forgiving
    {1250, 440, 7400, 1.05f, 1.12f, 44000},  // Falcon GT
    {1450, 560, 6600, 1.05f, 1.10f, 46000},  // Brute V8: a lot of torque, easy to light up
    {1700, 520, 6200, 1.02f, 1.10f, 48000},  // Ranger
    {1200, 420, 7800, 1.08f, 1.14f, 42000},  // Rally R5: grippy and quick to turn
    {1300, 600, 7900, 1.07f, 1.12f, 50000},  // Vortex: the fastest
    {1850, 580, 6400, 1.02f, 1.10f, 52000},  // Summit
    {1350, 520, 7500, 1.06f, 1.12f, 46000},
};

}  // namespace

void DriftCar::OnCreate() {
  carIndex = std::clamp(carIndex, 0, kCarCount - 1);
  const CarInfo& info = GetCarInfo(carIndex);
  const Handling& h = kHandling[carIndex];
  const std::string n = std::to_string(carIndex + 1);

  // The wheel models, one object each so they can turn and spin.
  static const char* kNames[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  std::shared_ptr<host::Mesh> wheelMesh = host::MeshLibrary::Find("Car" + n + "Wheel");
  for (int i = 0; i < 4; ++i) {
    if (transform().Find(kNames[i])) continue;
    host::SceneObject* w = host::SceneObject::CreateIn(sceneObject().scene(), kNames[i], &transform());
    w->transform().SetLocalPosition(info.wheels[std::size_t(i)]);
    // The model's rim faces +x: the left wheels turn round to face out.
    if (i % 2 == 0) w->transform().SetLocalRotation(host::Quat::AngleAxis(180.0f, Vec3::up()));
    if (wheelMesh) {
      auto* d = w->AddComponent<host::MeshDisplay>();
      d->SetSharedMesh(wheelMesh);
      const auto& colors = WheelColors();
      d->SetSharedMaterials({std::make_shared<host::Material>(colors[0], "Tyre"),
                             std::make_shared<host::Material>(colors[1], "Rim")});
    }
  }

  vehicle::CarRigSpec spec;
  spec.mass = h.mass;
  float bottom = info.wheelRadius * 0.95f, top = std::max(info.height * 0.8f, bottom + 0.4f);
  spec.bodySize = {info.width * 0.96f, top - bottom, info.length * 0.94f};
  spec.bodyCenter = {0.0f, 0.5f * (top + bottom), 0.0f};
  spec.centerOfMass = {0.0f, std::min(0.52f, bottom + 0.2f), 0.5f * (info.wheels[0].z + info.wheels[2].z)};
  spec.wheelbase = info.wheels[0].z - info.wheels[2].z;
  spec.axleOffset = 0.5f * (info.wheels[0].z + info.wheels[2].z);
  spec.frontTrack = 2.0f * std::fabs(info.wheels[0].x);
  spec.rearTrack = 2.0f * std::fabs(info.wheels[2].x);
  spec.wheelRadius = info.wheelRadius;
  spec.wheelWidth = info.wheelWidth;
  spec.spring = h.spring;
  spec.damper = 2.0f * 0.45f * std::sqrt(h.spring * h.mass * 0.25f);
  spec.maxTorque = h.torque;
  spec.redlineRpm = h.redline;
  spec.frontTyre.peakGrip = h.frontGrip;
  spec.rearTyre.peakGrip = h.rearGrip;
  for (int i = 0; i < 4; ++i) spec.wheelModels[i] = kNames[i];
  vehicle::CarController* controller = vehicle::RigCar(sceneObject(), spec);
  controller->inertiaBox = {info.width, info.height, info.length};
  if (auto* input = sceneObject().GetComponent<vehicle::CarInput>()) input->controls = controls;
}

void DriftCar::OnEnable() {
  if (smokeMade_) return;
  smokeMade_ = true;
  // Smoke lives in world space: an object of its own at the origin.
  host::SceneObject* smoke = host::SceneObject::CreateIn(sceneObject().scene(), sceneObject().name + " smoke");
  smoke->AddComponent<vehicle::TyreSmoke>()->car.reset(sceneObject().GetComponent<vehicle::CarController>());
}

}  // namespace game
