#pragma once
// A simulated rigid body. Its pose is its scene object's transform: after mass
// set-up the position is the world centre of mass and the rotation the frame
// the inertia tensor is expressed in. The world sets up its mass, the solver
// writes its velocities and FixedStep() moves it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/bodies/SVMass.h"
#include "engine/core/StepContext.h"
#include "engine/joints/SVJoint.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace SV {

class SVCollider;
class SVCollision;

struct Velocity {
  Vec3 linear;   // world units per second
  Vec3 angular;  // radians per second, world axes
  void Zero() { linear = Vec3{}; angular = Vec3{}; }
};
HOST_RECORD(Velocity);

struct Velocities {
  Velocity current;    // the state integrated each pass
  Velocity average;    // exponential average with weight 1 / average_samples (auto-disable)
  Velocity average10;  // exponential average with weight 0.1 (inspection)
  void Zero() { current.Zero(); average.Zero(); average10.Zero(); }
};
HOST_RECORD(Velocities);

// When a body touching something may be disabled.
struct AutoDisable {
  bool enabled = true;
  float idle_time = 0.0f;                  // seconds of rest needed, besides idle_steps
  int idle_steps = 10;                     // passes of rest needed
  float linear_average_threshold = 1e-4f;  // against the squared average linear speed
  float angular_average_threshold = 1e-4f; // against the squared average angular speed
  std::uint32_t average_samples = 1;       // 1 / weight of the velocity average
};
HOST_RECORD(AutoDisable);

using CollisionEventHandler = std::function<void(SVCollision&)>;

class SVRigidbody : public host::Component {
  HOST_COMPONENT(SVRigidbody)

 public:
  // Settings
  SVMass mass;                       // replaced by the mass set-up
  Velocities velocities;
  AutoDisable autoDisable;
  // Largest speed a scene may give a body (world units or radians per second).
  static constexpr float MAX_SPEED = 1e5f;
  float linearDamping = 0.0f;        // fraction of linear velocity removed every pass
  bool noGravity = false;
  bool massFromAttachedMassBehaviours = true;

  // Run-time state
  Vec3 previousPosition;             // pose at the start of the current pass
  Quat previousRotation;
  int depthInHierarchy = 1;          // root = 1; sort key
  float autoDisable_timeleft = 0.0f;
  int autoDisable_stepsleft = 0;
  std::vector<JointNode> jointNodes;    // (joint, body at the other end or none)
  std::vector<JointNode> contactNodes;  // the contacts of the current pass
  int tag = 0;                       // island search mark, island index during a solve
  Vec3 facc;                         // world force accumulated since the last solve
  Vec3 tacc;                         // world torque accumulated since the last solve
  Vec3 cforcel;                      // constraint accelerations of the last solve
  Vec3 cforcea;
  // The flags sit together (and beside the awake flag below) so that a body
  // carries no padding between them.
  bool inWorld = false;              // registered with the world instance
  // Asleep when the last overlap pass ran: on the static layer, so not paired
  // with static shapes or other sleeping bodies. Woken in the next pass, it
  // is solved without the contacts that carry it: it starts that pass from
  // rest, and its weight counts as carried by them, as while it slept.
  bool pairedAsleep = false;
  // Set when FixedStep met a pose or velocity that is not finite: the body was
  // put back, stopped, and is to be disabled by the world after the pass.
  bool stoppedNonFinite = false;

  SVRigidbody();
  ~SVRigidbody() override;

  // Forces, in world units; each wakes the body.
  void AddForce(const Vec3& force);
  void AddTorque(const Vec3& torque);
  void AddForceAtPosition(const Vec3& force, const Vec3& pos);
  void AddRelativeForce(const Vec3& force);
  void AddRelativeTorque(const Vec3& torque);

  // World velocity of the body point at wpos.
  Vec3 GetPointVel(const Vec3& wpos) const;
  // The body's colliders: its own object's first collider, then its children's
  // in child order, skipping subtrees that carry their own body.
  std::vector<SVCollider*> Colliders() const;
  void CollectColliders(std::vector<SVCollider*>& out) const;
  // A joint (not a contact) joins this body to body1.
  bool IsConnectedTo(const SVRigidbody* body1) const;
  static bool AreConnected(const SVRigidbody* body0, const SVRigidbody* body1);
  // Shallower first, then by instance id.
  int CompareTo(const SVRigidbody& other) const;

  // Awake flag; setting it moves the body and its colliders between the
  // world's dynamic and static layers.
  bool autoEnabled() const { return _autoEnabled; }
  void SetAutoEnabled(bool value);
  // Wakes the body and restarts its rest counters.
  void AutoEnable();

  // Collision events: handlers run inside the world's pair handling.
  int SubscribeCollision(CollisionEventHandler handler);  // returns a token
  void UnsubscribeCollision(int token);
  bool HasCollisionHandlers() const {
    return onCollision && (!onCollision->handlers.empty() || !onCollision->pending.empty());
  }
  void OnCollision(SVCollision& collision);

  // Called by the world.
  void SetMass();
  void FixedStep(const StepContext& step);
  void HandleAutoDisabling(const StepContext& step);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnParentChanged() override;
  void OnChildrenChanged() override;

 private:
  bool _autoEnabled = true;
  int nextHandlerToken_ = 1;
  struct Handler {
    int token;
    CollisionEventHandler fn;
  };
  struct CollisionEvent {
    std::vector<Handler> handlers;
    std::vector<Handler> pending;  // subscribed while handlers run
    int dispatching = 0;
  };
  // Made at the first subscription: few bodies have handlers, and a pile of
  // bodies would otherwise carry two empty lists each.
  std::unique_ptr<CollisionEvent> onCollision;

  void BindColliders();
  void StopNonFinite();
  void SetMassFromColliders(const std::vector<SVCollider*>& C);
};

}  // namespace SV
