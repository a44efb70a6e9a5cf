#pragma once
// Capsule along the object's local z axis: radius r, distance L between the
// two cap centres. It has no pair test of its own; three child sphere
// colliders of radius r, placed at the two cap centres and the middle, carry
// its collision. It also sizes a stretchable display mesh to the capsule and
// can tint it while the body is auto-disabled.
//
// CapsuleHelper is the matching display component for capsules simulated by
// the host's own physics.
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "host/math/Color.h"

namespace host {
class MeshDisplay;
}

namespace SV {

class SVCapsuleCollider : public SVCollider {
  HOST_COMPONENT(SVCapsuleCollider)

 public:
  // Settings
  float radius = 0.5f;                                    // r
  float length = 1.0f;                                    // L, between the cap centres
  bool showAutoDisabled = false;                          // tint the display while the body is disabled
  host::Color disabledColor{1.0f, 1.0f, 0.2509804f, 1.0f};
  host::Ref<SVSphereCollider> sphereZP;                   // at the +z cap centre
  host::Ref<SVSphereCollider> sphereZ0;                   // at the middle
  host::Ref<SVSphereCollider> sphereZN;                   // at the -z cap centre

  void OnCreate() override;
  void OnFrame() override;
  // Reads r and L from the host box volume (2r, 2r, L + 2r), fills the mass
  // and places the spheres.
  void InitAfterResetScales() override;
  // Sizes the display (when given) and places and sizes the three spheres.
  void updateSize(host::MeshDisplay* _skinnedMeshRenderer);

 private:
  // Run-time state: the display found on creation
  host::Color originalColor{0, 0, 0, 1};
  bool originalEnabled = false;
  host::Ref<host::MeshDisplay> skinnedMeshRenderer;
};

class CapsuleHelper : public host::Component {
  HOST_COMPONENT(CapsuleHelper)

 public:
  // Settings
  host::Color sleepingColor{0.5019608f, 0.5019608f, 0.5019608f, 1.0f};
  host::Color originalColor{0, 0, 0, 1};

  void OnCreate() override;
  void OnFrame() override;
  // Sizes the display to the host capsule volume on the object.
  void UpdateSize();

 private:
  // Run-time state
  host::Ref<host::MeshDisplay> display;
};

}  // namespace SV
