#pragma once
// Collision volumes of the host's built-in physics: a box, a sphere or a
// capsule on a scene object. A solid volume takes part in the host's rigid-body
// simulation; a trigger volume (isTrigger) only reports overlaps and never
// pushes anything. Sizes and the centre are in the object's local space and
// follow its world (lossy) scale; they may be changed at any time and take
// effect at the next host physics step.
#include <cstdint>

#include "host/math/Bounds.h"
#include "host/math/Quat.h"
#include "host/scene/Component.h"

namespace host {

class HostBody;
class PhysicsWorld;

enum class VolumeShape : std::uint8_t { Box, Sphere, Capsule };

// Size of a volume in world units, in the frame of its object's rotation.
struct ShapeDims {
  VolumeShape kind = VolumeShape::Box;
  Vec3 halfExtents{};     // box
  float radius = 0.0f;    // sphere and capsule
  float halfHeight = 0.0f;  // capsule: half its full length along the axis, never below radius
  int axis = 1;           // capsule: 0 x, 1 y, 2 z

  bool operator==(const ShapeDims& o) const {
    return kind == o.kind && halfExtents == o.halfExtents && radius == o.radius && halfHeight == o.halfHeight &&
           axis == o.axis;
  }
};

class Volume : public Component {
 public:
  // Largest size or radius a scene may give a volume, in world units.
  static constexpr float kMaxSize = 1e5f;

  // --- settings
  Vec3 center{};           // offset of the shape from the object's origin, local space
  bool isTrigger = false;  // overlap reports only, no collision response

  // --- run-time state
  // An object of another layer bound to this volume (an engine collider binds
  // itself), so that the one who receives a report about this volume finds it
  // without searching components. userTag says what userData points at.
  void* userData = nullptr;
  const void* userTag = nullptr;

  ~Volume() override;

  virtual VolumeShape shape() const = 0;
  // World-space box around the volume, from its object's current transform.
  Bounds bounds() const;
  // World size of the volume for the given absolute world scale of its object.
  virtual ShapeDims DimsForScale(const Vec3& absScale) const = 0;
  // World size of the volume with its object's current scale.
  ShapeDims worldDims() const;
  // World position of the centre and world rotation of the volume.
  Vec3 worldCenter() const;
  Quat worldRotation() const;

  // The host body this volume belongs to: the nearest enabled body on its
  // object or an ancestor, or null for a static volume.
  HostBody* attachedBody() const;
  // True while the volume is registered with its scene's physics world.
  bool isRegistered() const { return world_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnParentChanged() override;

  // Absolute scale per axis taken from a local-to-world matrix (lengths of its
  // first three columns).
  static Vec3 AbsScaleOf(const Mat4& localToWorld);

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;
  HostBody* body_ = nullptr;  // resolved attachment while registered
};

class BoxVolume : public Volume {
  HOST_COMPONENT(BoxVolume)

 public:
  // --- settings
  Vec3 size{1, 1, 1};  // full edge lengths, local space

  VolumeShape shape() const override { return VolumeShape::Box; }
  ShapeDims DimsForScale(const Vec3& absScale) const override;
};

class SphereVolume : public Volume {
  HOST_COMPONENT(SphereVolume)

 public:
  // --- settings
  float radius = 0.5f;  // scaled by the largest axis of the world scale

  VolumeShape shape() const override { return VolumeShape::Sphere; }
  ShapeDims DimsForScale(const Vec3& absScale) const override;
};

class CapsuleVolume : public Volume {
  HOST_COMPONENT(CapsuleVolume)

 public:
  // --- settings
  float radius = 0.5f;  // scaled by the larger of the two cross axes
  float height = 2.0f;  // full length including both caps, scaled along the axis
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z

  VolumeShape shape() const override { return VolumeShape::Capsule; }
  ShapeDims DimsForScale(const Vec3& absScale) const override;
};

}  // namespace host
