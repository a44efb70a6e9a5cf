#pragma once
// Removes scale from a scene object before the simulation starts: its world
// scale is baked into its render mesh and the sizes of its collision volumes,
// and its transform is set back to unit scale at the same world pose. The
// world runs queued resets at its next pass, shallowest objects first.
#include "host/math/Quat.h"
#include "host/scene/Component.h"

namespace SV {

using host::Quat;
using host::Vec3;

class SVResetScale : public host::Component {
  HOST_COMPONENT(SVResetScale)

 public:
  // Run-time state
  int depthInHierarchy = 0;  // stored by the world just before sorting
  Vec3 worldPosition;        // pose saved before the reset
  Quat worldRotation;
  Vec3 worldScale;
  Vec3 originalBoxSize{1, 1, 1};  // host box volume size captured on creation

  void SaveTransform();
  void ResetTheScale();
  // By depth, shallower first.
  int CompareTo(const SVResetScale& other) const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool registered = false;
};

}  // namespace SV
