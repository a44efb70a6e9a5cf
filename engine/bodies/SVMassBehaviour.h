#pragma once
// Carries the mass properties of the collider on the same scene object, and
// how that collider fills them during its one-time set-up.
#include "engine/bodies/SVMass.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace SV {

enum class ComputeMode : int {
  ValueIsDensity = 0,    // the collider uses the density form of its shape with value
  ValueIsFinalMass = 1,  // the collider uses the total-mass form with value
  DoNotCompute = 2,      // mass is left alone (set by hand or by code)
};
HOST_ENUM(ComputeMode, ValueIsDensity, ValueIsFinalMass, DoNotCompute)

class SVMassBehaviour : public host::Component {
  HOST_COMPONENT(SVMassBehaviour)

 public:
  // Settings
  ComputeMode computeMode = ComputeMode::ValueIsDensity;
  float value = 1.0f;  // density or total mass, per computeMode

  // Run-time state: the collider's mass, in the collider's local frame.
  SVMass mass;

  void OnCreate() override;
};

}  // namespace SV
