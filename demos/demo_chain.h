#pragma once
// A chain of spheres joined by ball joints, its last link shaken up and down
// by a force that swings with time ("SV.demo_chain").
#include <vector>

#include "host/scene/Component.h"

namespace SV {

class SVRigidbody;

class demo_chain : public host::Component {
  HOST_COMPONENT(demo_chain)

 public:
  // Settings
  host::Ref<host::SceneObject> sphere;  // template: an engine sphere with its body
  int numSpheres = 10;

  static constexpr float SIDE = 0.2f;      // spacing of the links along each axis
  static constexpr float MASS = 1.0f;
  static constexpr float RADIUS = 0.1732f;

  const std::vector<host::Ref<SVRigidbody>>& Links() const { return rigidBodies; }
  // The vertical force on the last link at a given angle (simulated seconds).
  float ShakeForce(float at) const;

  void OnStart() override;
  void OnFixedStep() override;

 private:
  std::vector<host::Ref<SVRigidbody>> rigidBodies;
  float angle = 0.0f;
};

}  // namespace SV
