#pragma once
// Queries of the host's built-in physics, and shortcuts that reach the active
// scene's physics world.
#include <cstdint>
#include <vector>

#include "host/math/Mathf.h"
#include "host/math/Vec3.h"

namespace host {

class HostBody;
class Transform;
class Volume;

struct RaycastHit {
  Vec3 point;
  Vec3 normal;          // unit surface normal at the hit point
  float distance = 0.0f;
  Volume* volume = nullptr;
  HostBody* body = nullptr;  // the volume's host body, or null
  Transform* transform() const;  // of the volume's object
};

struct PhysicsLayers {
  static constexpr std::uint32_t AllLayers = 0xffffffffu;
};

// Whether raycasts report trigger volumes.
enum class TriggerHits { Collide, Ignore };

class Physics {
 public:
  // Nearest hit of a ray (direction need not be unit length) within
  // maxDistance on volumes whose object layer is in layerMask. A ray starting
  // inside a volume does not hit that volume.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                      RaycastHit& hit, TriggerHits triggers = TriggerHits::Collide);
  static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, std::uint32_t layerMask = PhysicsLayers::AllLayers);
  // Every hit up to maxDistance, nearest first; returns their number.
  static int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                        std::vector<RaycastHit>& hits, TriggerHits triggers = TriggerHits::Collide);
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                            float maxDistance = Mathf::Infinity,
                                            std::uint32_t layerMask = PhysicsLayers::AllLayers);

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);
};

}  // namespace host
