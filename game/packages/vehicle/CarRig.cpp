/*
 * Assembles a drivable car under one root object from a CarRigSpec. RigCar sets up the body and
 * its box, then makes a CarWheel child for each corner, tied to a found or substitute model, and
 * adds the controller, input and audio last. StaticSag links the spring settings to the wheel
 * positions, so that the car settles at the height the spec describes. An existing HostBody is
 * reused, but the other parts are added on each call, so call it once per car.
 */
#include "game/packages/vehicle/CarRig.h"

#include <algorithm>

#include "game/packages/vehicle/CarAudio.h"
#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarInput.h"
#include "game/packages/vehicle/CarWheel.h"
#include "host/media/Material.h"
#include "host/media/MeshDisplay.h"
#include "host/media/Primitives.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/SceneObject.h"

namespace vehicle {

using host::Vec3;

// With the default spec a wheel carries 1250 * 9.81 / 4 = 3066 N, which sinks a 42000 N/m spring
// by 0.073 m. The cap at 90% of the travel keeps a soft spring off its end stop in this estimate,
// and the floor of 1 avoids dividing by zero.
float StaticSag(const CarRigSpec& spec) {
  return std::min(spec.suspensionTravel * 0.9f, spec.mass * 9.81f * 0.25f / std::max(spec.spring, 1.0f));
}

namespace {

// A plain wheel model: a dark cylinder with its axle along x.
host::SceneObject* PlainWheel(host::SceneObject& car, const std::string& name, const Vec3& at, float radius,
                              float width) {
  host::SceneObject* w = host::SceneObject::Create(name, &car.transform());
  w->transform().SetLocalPosition(at);
  // The quarter turn about z lays the cylinder's own y axis along the car's x, which is why the
  // width goes into the y scale below.
  w->transform().SetLocalRotation(host::Quat::AngleAxis(90.0f, Vec3::forward()));
  w->transform().SetLocalScale({radius * 2.0f, width * 0.5f, radius * 2.0f});
  auto* d = w->AddComponent<host::MeshDisplay>();
  d->SetSharedMesh(host::Primitives::Shared(host::PrimitiveType::Cylinder));
  d->SetSharedMaterial(std::make_shared<host::Material>(host::Color{0.09f, 0.09f, 0.1f, 1.0f}, "Tyre"));
  return w;
}

}  // namespace

CarController* RigCar(host::SceneObject& car, const CarRigSpec& spec) {
  auto* body = car.GetComponent<host::HostBody>();
  if (!body) body = car.AddComponent<host::HostBody>();
  body->mass = spec.mass;
  body->angularDrag = 0.05f;
  auto* box = car.AddComponent<host::BoxVolume>();
  box->size = spec.bodySize;
  box->center = spec.bodyCenter;

  const float sag = StaticSag(spec);
  const float halfBase = spec.wheelbase * 0.5f;
  // The order must match spec.wheelModels, because the same index picks both the corner and its
  // model name.
  const struct {
    const char* name;
    float x, z;
    bool front;
  } corners[4] = {{"Wheel FL", -spec.frontTrack * 0.5f, spec.axleOffset + halfBase, true},
                  {"Wheel FR", spec.frontTrack * 0.5f, spec.axleOffset + halfBase, true},
                  {"Wheel RL", -spec.rearTrack * 0.5f, spec.axleOffset - halfBase, false},
                  {"Wheel RR", spec.rearTrack * 0.5f, spec.axleOffset - halfBase, false}};
  for (int i = 0; i < 4; ++i) {
    const auto& c = corners[i];
    Vec3 rest{c.x, spec.wheelRadius, c.z};  // wheel centre with the car at rest
    host::SceneObject* model = nullptr;
    if (host::Transform* t = car.transform().Find(spec.wheelModels[i])) model = &t->sceneObject();
    if (!model) model = PlainWheel(car, spec.wheelModels[i], rest, spec.wheelRadius, spec.wheelWidth);
    host::SceneObject* o = host::SceneObject::Create(c.name, &car.transform());
    // The wheel object sits where the centre is with the spring fully out.
    o->transform().SetLocalPosition(rest - Vec3::up() * sag);
    auto* w = o->AddComponent<CarWheel>();
    w->radius = spec.wheelRadius;
    w->suspensionTravel = spec.suspensionTravel;
    w->spring = spec.spring;
    w->damper = spec.damper;
    // The front pair only steers, and the rear pair takes the engine and the handbrake.
    w->steer = c.front;
    w->drive = !c.front;
    w->handbrake = !c.front;
    w->brakeTorque = c.front ? 2200.0f : 1400.0f;
    w->tyre = c.front ? spec.frontTyre : spec.rearTyre;
    w->visual.reset(model);
  }

  auto* controller = car.AddComponent<CarController>();
  controller->mass = spec.mass;
  controller->centerOfMass = spec.centerOfMass;
  // The inertia box is half a metre taller than the collision box, 1.12 m against 0.62 m by
  // default, which raises the resistance to roll and pitch without changing what the car collides
  // with.
  controller->inertiaBox = {spec.bodySize.x, spec.bodySize.y + 0.5f, spec.bodySize.z};
  controller->maxTorque = spec.maxTorque;
  controller->redlineRpm = spec.redlineRpm;
  // The shift point follows the redline, so 7400 rpm gives an upshift at 6660 and the gearbox
  // changes up before the limit.
  controller->upshiftRpm = spec.redlineRpm * 0.9f;
  car.AddComponent<CarInput>();
  car.AddComponent<CarAudio>();
  return controller;
}

}  // namespace vehicle
