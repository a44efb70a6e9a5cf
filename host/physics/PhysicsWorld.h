#pragma once
// The host's built-in physics of one scene (Bullet behind this interface).
//
// Volumes and host bodies register themselves while enabled. Each Step:
//   1. brings the Bullet side up to date with the volumes and bodies that
//      moved or changed (size, centre, trigger flag, layer, mass, kinematic);
//   2. advances the dynamics of the host bodies and writes the poses of the
//      dynamic ones back to their objects;
//   3. reports, to the components of both objects, every pair of overlapping
//      volumes that involves a trigger (begin on the first step of a pair,
//      stay while it lasts, end when it stops) and the first contact of every
//      pair of touching solid volumes (OnHostCollision).
// Pairs of two triggers are found from their world boxes alone; a pair with a
// solid volume is tested on the exact shapes. Only layer pairs allowed by the
// project settings are reported or collide.
#include <cstdint>
#include <memory>
#include <vector>

#include "host/math/Vec3.h"
#include "host/physics/Physics.h"
#include "host/scene/SceneSystem.h"

namespace host {

class Scene;
class Volume;
class HostBody;

class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One host physics step: moves host bodies, then delivers overlap and
  // collision reports to the components involved.
  void Step(float dt);
  void FixedStep(float dt) override { Step(dt); }

  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
               RaycastHit& hit, TriggerHits triggers = TriggerHits::Collide);
  int RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                 std::vector<RaycastHit>& hits, TriggerHits triggers = TriggerHits::Collide);

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);

  Scene& scene() const { return scene_; }
  int volumeCount() const;
  int bodyCount() const;

  struct Impl;

 private:
  friend class Volume;
  friend class HostBody;
  void AddVolume(Volume& v);
  void RemoveVolume(Volume& v);
  void VolumeMoved(Volume& v);  // its hierarchy changed: find its body again
  void AddBody(HostBody& b);
  // reattach: hand its volumes to the next body up (not while objects are being freed).
  void RemoveBody(HostBody& b, bool reattach = true);
  // Applies pending structural changes of one body; with syncVolumes, first
  // takes in changed settings of its volumes (as a step would).
  void FlushBody(HostBody& b, bool syncVolumes = false);
  void BodyChanged(HostBody& b);  // its mass distribution was set by hand
  float SolidVolumeOf(HostBody& b);

  Scene& scene_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
