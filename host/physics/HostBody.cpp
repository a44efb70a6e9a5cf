/*
 * Keeps a body's settings and its state outside Bullet, and passes between that state and the
 * physics world. Getters flush first, so that a pending rebuild is settled, then read the Bullet
 * body if there is one and the fields kept here otherwise. Velocity setters write to both. Forces
 * only add up in fields, while changes to the mass distribution are stored and reported to the
 * world.
 */
#include "host/physics/HostBody.h"

#include "host/physics/BulletWorld.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/VolumeGeometry.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

HOST_DEFINE_COMPONENT(HostBody, "host.HostBody") {
  t.Field("mass", &HostBody::mass);
  t.Field("drag", &HostBody::drag);
  t.Field("angularDrag", &HostBody::angularDrag);
  t.Field("useGravity", &HostBody::useGravity);
  t.Field("isKinematic", &HostBody::isKinematic);
}

// The world's entries point at the body, so one still registered must be taken out before its
// memory goes.
HostBody::~HostBody() {
  if (world_) world_->RemoveBody(*this, false);
}

// Lets const getters settle pending changes, hence the cast. A flush is where a dirty body's
// Bullet body is rebuilt, so read rb_ after this call, not before.
void HostBody::Flush(bool syncVolumes) const {
  if (world_) world_->FlushBody(*const_cast<HostBody*>(this), syncVolumes);
}

void HostBody::OnEnable() { sceneObject().scene().physics().AddBody(*this); }

void HostBody::OnDisable() {
  if (world_) world_->RemoveBody(*this);
}

void HostBody::OnDestroy() {
  if (world_) world_->RemoveBody(*this);
}

// --- velocities

Vec3 HostBody::velocity() const {
  Flush();
  // Without a Bullet body a kinematic body reports zero, even if velocity_ still holds a value set
  // earlier.
  return rb_ ? FromBt(rb_->getLinearVelocity()) : (isKinematic ? Vec3{} : velocity_);
}

void HostBody::SetVelocity(const Vec3& v) {
  Flush();
  velocity_ = v;
  if (rb_ && !rb_->isKinematicObject()) {
    rb_->setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body, so a new velocity has to wake it. Setting zero leaves
    // a sleeper asleep.
    if (v != Vec3{}) rb_->activate(true);
  }
}

Vec3 HostBody::angularVelocity() const {
  Flush();
  return rb_ ? FromBt(rb_->getAngularVelocity()) : (isKinematic ? Vec3{} : angularVelocity_);
}

void HostBody::SetAngularVelocity(const Vec3& w) {
  Flush();
  angularVelocity_ = w;
  if (rb_ && !rb_->isKinematicObject()) {
    rb_->setAngularVelocity(ToBt(w));
    if (w != Vec3{}) rb_->activate(true);
  }
}

// Adds the turning part, w x r, with r taken from the centre of mass: w = (0, 0, 2) and r = (3, 0,
// 0) add (0, 6, 0).
Vec3 HostBody::GetPointVelocity(const Vec3& worldPoint) const {
  return velocity() + Vec3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

// --- forces

void HostBody::AddForce(const Vec3& f, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: force_ += f; break;
    // Uses the mass at the time of the call: 3 on a mass of 2 gathers 6, and a later change of
    // mass does not rescale it.
    case ForceMode::Acceleration: force_ += f * mass; break;
    case ForceMode::Impulse: impulse_ += f; break;
    case ForceMode::VelocityChange: velocityChange_ += f; break;
  }
}

// The vector is turned to world space now, so it keeps that direction even if the object rotates
// before the step.
void HostBody::AddRelativeForce(const Vec3& f, ForceMode mode) { AddForce(transform().rotation() * f, mode); }

void HostBody::AddTorque(const Vec3& t, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: torque_ += t; break;
    // Kept apart rather than folded into torque_, because the factor would be the inertia tensor,
    // not the mass.
    case ForceMode::Acceleration: angularAcceleration_ += t; break;
    case ForceMode::Impulse: angularImpulse_ += t; break;
    case ForceMode::VelocityChange: angularVelocityChange_ += t; break;
  }
}

void HostBody::AddRelativeTorque(const Vec3& t, ForceMode mode) { AddTorque(transform().rotation() * t, mode); }

void HostBody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  // Mass-independent modes become their mass-dependent kind, so the lever
  // arm acts on the body's real inertia.
  bool instant = mode == ForceMode::Impulse || mode == ForceMode::VelocityChange;
  // With mass 2, a VelocityChange of 3 becomes an Impulse of 6; at a lever arm of 0.5 across it,
  // the angular impulse is 3.
  Vec3 push = (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) ? f * mass : f;
  ForceMode kind = instant ? ForceMode::Impulse : ForceMode::Force;
  AddForce(push, kind);
  AddTorque(Vec3::Cross(p - worldCenterOfMass(), push), kind);
}

// --- mass distribution

Vec3 HostBody::centerOfMass() const {
  // Volumes are synced as well, since a computed centre depends on where they are.
  Flush(true);
  return centerOfMass_;
}

void HostBody::SetCenterOfMass(const Vec3& local) {
  customCenterOfMass_ = true;
  centerOfMass_ = local;
  if (world_) world_->BodyChanged(*this);
}

void HostBody::ResetCenterOfMass() {
  // centerOfMass_ keeps the old value for now; the getter flushes before it reads the field.
  customCenterOfMass_ = false;
  if (world_) world_->BodyChanged(*this);
}

Vec3 HostBody::worldCenterOfMass() const {
  Flush();
  if (rb_) return FromBt(rb_->getCenterOfMassPosition());
  // Rotation and position only: the local centre is unscaled, so the object's scale must not be
  // applied.
  return transform().position() + transform().rotation() * centerOfMass_;
}

Vec3 HostBody::inertiaTensor() const {
  Flush(true);
  return inertia_;
}

Quat HostBody::inertiaTensorRotation() const {
  Flush(true);
  return inertiaRotation_;
}

void HostBody::SetInertiaTensor(const Vec3& moments) {
  customInertia_ = true;
  inertia_ = moments;
  if (world_) world_->BodyChanged(*this);
}

void HostBody::SetInertiaTensorRotation(const Quat& rotation) {
  customInertiaRotation_ = true;
  // Only a unit quaternion is a pure rotation. The axes have a flag of their own, so they can be
  // set by hand while the moments stay computed.
  inertiaRotation_ = rotation.normalized();
  if (world_) world_->BodyChanged(*this);
}

void HostBody::ResetInertiaTensor() {
  customInertia_ = false;
  customInertiaRotation_ = false;
  if (world_) world_->BodyChanged(*this);
}

void HostBody::SetDensity(float density) {
  float total = 0.0f;
  if (world_) {
    total = world_->SolidVolumeOf(*this);
  } else {
    // Not registered: the solid volumes below that would belong to it.
    for (Volume* v : sceneObject().GetComponentsInChildren<Volume>(true))
      if (!v->isTrigger && v->attachedBody() == this) total += geom::ShapeVolume(v->worldDims());
  }
  // A solid 1 x 2 x 3 box at density 2 gives a mass of 12.
  mass = density * total;
  if (world_) world_->BodyChanged(*this);
}

// --- sleeping

bool HostBody::IsSleeping() const {
  Flush();
  // Only ISLAND_SLEEPING counts: a body that Bullet merely wants to deactivate is still awake.
  if (rb_ && !rb_->isKinematicObject()) return rb_->getActivationState() == ISLAND_SLEEPING;
  return !isKinematic && sleeping_;
}

void HostBody::Sleep() {
  Flush();
  sleeping_ = true;
  // Cleared here and in Bullet, so that the old motion does not come back on waking or with a new
  // Bullet body.
  velocity_ = angularVelocity_ = Vec3{};
  if (rb_ && !rb_->isKinematicObject()) {
    rb_->setLinearVelocity(btVector3(0, 0, 0));
    rb_->setAngularVelocity(btVector3(0, 0, 0));
    rb_->setActivationState(ISLAND_SLEEPING);
  }
}

void HostBody::WakeUp() {
  Flush();
  sleeping_ = false;
  if (rb_) rb_->activate(true);
}

}  // namespace host
