/*
 * Turns a collider's shape into mass properties, reading the single setting value as a density or
 * as a final mass. OnCreate repairs the settings, and Fill later picks the matching SVMass
 * formula, with FillFrom as the entry for callers that hold only the scene object.
 */
#include "engine/bodies/SVMassBehaviour.h"

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVMassBehaviour, "SV.SVMassBehaviour") {
  t.Field("computeMode", &SVMassBehaviour::computeMode);
  t.Field("value", &SVMassBehaviour::value);
  t.Field("mass", &SVMassBehaviour::mass);
}

void SVMassBehaviour::OnCreate() {
  // A non-positive density or mass would give an invalid record.
  if (computeMode != ComputeMode::DoNotCompute && value <= 0.0f) value = 1.0f;
  // A hand-set mass comes without its inverses.
  if (computeMode == ComputeMode::DoNotCompute && mass.IsValid()) mass.ComputeInverse();
}

// A box of size (1, 2, 3) with value 2 gets mass 12 in density mode and mass 2 in final-mass mode.
void SVMassBehaviour::Fill(const MassShape& shape) {
  if (computeMode == ComputeMode::DoNotCompute) return;
  bool density = computeMode == ComputeMode::ValueIsDensity;
  switch (shape.kind) {
    case MassShape::Kind::Box:
      if (density)
        mass.SetBox(value, shape.size);
      else
        mass.SetBoxTotal(value, shape.size);
      break;
    case MassShape::Kind::Sphere: {
      // The sphere has only the total form: density times volume (4/3) pi r^3.
      float r = shape.radius;
      mass.SetSphereTotal(density ? value * 4.1887903f * r * r * r : value, r);
      break;
    }
    // MassShape lays capsules and tori along local Z, so the axis index must be Z here or the
    // axial inertia lands on the wrong diagonal element.
    case MassShape::Kind::Capsule:
      if (density)
        mass.SetCapsule(value, SVMass::Z, shape.radius, shape.length);
      else
        mass.SetCapsuleTotal(value, SVMass::Z, shape.radius, shape.length);
      break;
    case MassShape::Kind::Torus:
      if (density)
        mass.SetTorus(value, SVMass::Z, shape.radius, shape.tubeRadius);
      else
        mass.SetTorusTotal(value, SVMass::Z, shape.radius, shape.tubeRadius);
      break;
  }
}

// An object without the component is passed over silently, and SVRigidbody::SetMass likewise
// leaves such a collider out of its sum.
void SVMassBehaviour::FillFrom(host::SceneObject& obj, const MassShape& shape) {
  if (auto* mb = obj.GetComponent<SVMassBehaviour>()) mb->Fill(shape);
}

}  // namespace SV
