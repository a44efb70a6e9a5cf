#include "engine/bodies/SVMassBehaviour.h"

#include "host/scene/ComponentType.h"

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

}  // namespace SV
