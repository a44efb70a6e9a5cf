#pragma once
// A rigid body of the host's built-in physics. The solid volumes on its object
// and on its children (down to the next body) form its shape. A dynamic body is
// moved by the host and writes its pose back to its object after every host
// step; a kinematic one follows its transform and is never moved by the host.
#include "host/math/Quat.h"
#include "host/scene/Component.h"

class btRigidBody;

namespace host {

class PhysicsWorld;

// How AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,           // continuous, mass-dependent (newtons; newton-metres)
  Acceleration,    // continuous, mass-independent
  Impulse,         // instant, mass-dependent
  VelocityChange,  // instant, mass-independent
};

class HostBody : public Component {
  HOST_COMPONENT(HostBody)

 public:
  // --- settings
  float mass = 1.0f;          // kept at 1e-7 or more
  float drag = 0.0f;          // linear damping per second: v *= 1 / (1 + drag dt) each step
  float angularDrag = 0.05f;  // the same for the angular velocity
  bool useGravity = true;
  bool isKinematic = false;   // follows its transform, not moved by the host

  ~HostBody() override;

  // --- velocities (world space; angular in radians per second)
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  // Velocity of the body at a world point.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  // --- forces: gathered until the next host step (impulses too)
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPosition, ForceMode mode = ForceMode::Force);

  // --- mass distribution. Computed from the solid volumes (uniform density)
  // until set by hand; Reset* returns to the computed value.
  Vec3 centerOfMass() const;  // in the object's local frame, unscaled
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  Vec3 inertiaTensor() const;           // principal moments
  Quat inertiaTensorRotation() const;   // principal axes relative to the object
  void SetInertiaTensor(const Vec3& principalMoments);
  void SetInertiaTensorRotation(const Quat& rotation);
  void ResetInertiaTensor();
  // Sets the mass from a density and the total size of the solid volumes.
  void SetDensity(float density);

  // --- sleeping
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  void Flush(bool syncVolumes = false) const;

  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;
  btRigidBody* rb_ = nullptr;  // owned by the world; null while the body has no Bullet body

  // State kept while the body has no Bullet body, and handed to it once it has.
  Vec3 velocity_{};
  Vec3 angularVelocity_{};
  bool sleeping_ = false;

  // Gathered forces, world space.
  Vec3 force_{};
  Vec3 torque_{};
  Vec3 impulse_{};
  Vec3 angularImpulse_{};
  Vec3 velocityChange_{};
  Vec3 angularVelocityChange_{};
  Vec3 angularAcceleration_{};

  // Mass distribution, object frame.
  bool customCenterOfMass_ = false;
  bool customInertia_ = false;
  bool customInertiaRotation_ = false;
  Vec3 centerOfMass_{};
  Vec3 inertia_{1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
  Quat inertiaRotation_{};
};

}  // namespace host
