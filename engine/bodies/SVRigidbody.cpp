#include "engine/bodies/SVRigidbody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVCollision.h"
#include "engine/core/SVEngine.h"
#include "engine/math/QuaternionExtension.h"
#include "engine/math/TransformExtension.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "engine/math/SceneObjectExtension.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {

namespace {
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
std::string ToString(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
  return buf;
}
}  // namespace

HOST_DEFINE_RECORD(Velocity) {
  r.Field("linear", &Velocity::linear, host::MagnitudeUpTo(SVRigidbody::MAX_SPEED));
  r.Field("angular", &Velocity::angular, host::MagnitudeUpTo(SVRigidbody::MAX_SPEED));
}

HOST_DEFINE_RECORD(Velocities) {
  r.Field("current", &Velocities::current);
  r.Field("average", &Velocities::average);
  r.Field("average10", &Velocities::average10);
}

HOST_DEFINE_RECORD(AutoDisable) {
  r.Field("enabled", &AutoDisable::enabled);
  r.Field("idle_time", &AutoDisable::idle_time, host::InRange(0, 1e9));
  r.Field("idle_steps", &AutoDisable::idle_steps);
  r.Field("linear_average_threshold", &AutoDisable::linear_average_threshold);
  r.Field("angular_average_threshold", &AutoDisable::angular_average_threshold);
  r.Field("average_samples", &AutoDisable::average_samples);
}

HOST_DEFINE_COMPONENT(SVRigidbody, "SV.SVRigidbody") {
  t.Field("mass", &SVRigidbody::mass);
  t.Field("noGravity", &SVRigidbody::noGravity);
  t.Field("velocities", &SVRigidbody::velocities);
  t.Field("autoDisable", &SVRigidbody::autoDisable);
  // The fraction of velocity removed per pass: above 1 it reverses the motion.
  t.Field("linearDamping", &SVRigidbody::linearDamping, host::InRange(0, 1));
  t.Field("massFromAttachedMassBehaviours", &SVRigidbody::massFromAttachedMassBehaviours);
}

SVRigidbody::SVRigidbody() = default;
SVRigidbody::~SVRigidbody() = default;

// ---- Forces -------------------------------------------------------------------

void SVRigidbody::AddForce(const Vec3& force) {
  facc += force;
  AutoEnable();
}

void SVRigidbody::AddTorque(const Vec3& torque) {
  tacc += torque;
  AutoEnable();
}

void SVRigidbody::AddForceAtPosition(const Vec3& force, const Vec3& pos) {
  facc += force;
  tacc += Vec3::Cross(pos - transform().position(), force);
  AutoEnable();
}

void SVRigidbody::AddRelativeForce(const Vec3& force) {
  facc += transform().TransformVector(force);
  AutoEnable();
}

void SVRigidbody::AddRelativeTorque(const Vec3& torque) {
  tacc += transform().TransformVector(torque);
  AutoEnable();
}

// ---- Queries ------------------------------------------------------------------

Vec3 SVRigidbody::GetPointVel(const Vec3& wpos) const {
  return velocities.current.linear + Vec3::Cross(velocities.current.angular, wpos - transform().position());
}

namespace {
void CollectFrom(const host::Transform& t, std::vector<SVCollider*>& out) {
  if (SVCollider* c = t.sceneObject().GetComponent<SVCollider>()) out.push_back(c);
  for (const host::Transform* child : t.children()) {
    if (child->sceneObject().GetComponent<SVRigidbody>()) continue;  // a body of its own
    CollectFrom(*child, out);
  }
}
}  // namespace

void SVRigidbody::CollectColliders(std::vector<SVCollider*>& out) const {
  out.clear();
  CollectFrom(transform(), out);
}

std::vector<SVCollider*> SVRigidbody::Colliders() const {
  std::vector<SVCollider*> out;
  CollectFrom(transform(), out);
  return out;
}

bool SVRigidbody::IsConnectedTo(const SVRigidbody* body1) const {
  for (const JointNode& n : jointNodes)
    if (n.body == body1) return true;
  return false;
}

bool SVRigidbody::AreConnected(const SVRigidbody* body0, const SVRigidbody* body1) {
  if (!body0 && !body1) return false;
  if (!body0) std::swap(body0, body1);
  if (!body1) return false;
  return body0->IsConnectedTo(body1);
}

int SVRigidbody::CompareTo(const SVRigidbody& other) const {
  if (depthInHierarchy != other.depthInHierarchy) return depthInHierarchy < other.depthInHierarchy ? -1 : 1;
  host::InstanceId a = GetInstanceID(), b = other.GetInstanceID();
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- Awake state --------------------------------------------------------------

void SVRigidbody::SetAutoEnabled(bool value) {
  _autoEnabled = value;
  SVEngine* world = SVEngine::Instance();
  if (!world) return;
  int target = value ? world->LAYER_DYNAMIC : world->LAYER_STATIC;
  if (sceneObject().layer == target) return;
  sceneObject().layer = target;
  // Bodies sleep and wake every pass in a busy scene: reuse one list.
  static std::vector<SVCollider*> scratch;
  CollectColliders(scratch);
  for (SVCollider* c : scratch) c->sceneObject().layer = target;
}

void SVRigidbody::AutoEnable() {
  SetAutoEnabled(true);
  autoDisable_stepsleft = autoDisable.idle_steps;
  autoDisable_timeleft = autoDisable.idle_time;
}

// ---- Collision events ---------------------------------------------------------

int SVRigidbody::SubscribeCollision(CollisionEventHandler handler) {
  int token = nextHandlerToken_++;
  if (!onCollision) onCollision = std::make_unique<CollisionEvent>();
  CollisionEvent& e = *onCollision;
  // While handlers run, the list must not move: newcomers wait.
  (e.dispatching > 0 ? e.pending : e.handlers).push_back({token, std::move(handler)});
  return token;
}

void SVRigidbody::UnsubscribeCollision(int token) {
  if (!onCollision) return;
  CollisionEvent& e = *onCollision;
  auto match = [token](const Handler& h) { return h.token == token; };
  if (e.dispatching > 0) {
    // A handler may be removing itself: mark now, erase after the dispatch.
    for (Handler& h : e.handlers)
      if (match(h)) h.token = 0;
  } else {
    std::erase_if(e.handlers, match);
  }
  std::erase_if(e.pending, match);
}

void SVRigidbody::OnCollision(SVCollision& collision) {
  if (!onCollision) return;
  CollisionEvent& e = *onCollision;
  e.dispatching += 1;
  for (std::size_t i = 0, n = e.handlers.size(); i < n; ++i)
    if (e.handlers[i].token != 0) e.handlers[i].fn(collision);
  e.dispatching -= 1;
  if (e.dispatching == 0) {
    std::erase_if(e.handlers, [](const Handler& h) { return h.token == 0; });
    for (Handler& h : e.pending) e.handlers.push_back(std::move(h));
    e.pending.clear();
  }
}

// ---- Mass set-up --------------------------------------------------------------

void SVRigidbody::SetMass() {
  if (massFromAttachedMassBehaviours) {
    std::vector<SVCollider*> C;
    for (SVCollider* c : Colliders())
      if (c->sceneObject().GetComponent<SVMassBehaviour>()) C.push_back(c);

    if (C.size() == 1 && &C[0]->transform() == &transform()) {
      mass.Set(C[0]->sceneObject().GetComponent<SVMassBehaviour>()->mass);
    } else {
      SetMassFromColliders(C);
    }
  } else if (mass.IsValid()) {
    // A mass given in the scene carries no inverses of its own.
    mass.ComputeInverse();
  }
  if (!mass.IsValid()) mass.SetBoxTotal(0.8888f, Vec3{1, 1, 1});
}

// Sums the collider masses in world-aligned axes about the body position,
// then moves the body onto the centre of mass with identity rotation while
// its children stay where they are in the world.
void SVRigidbody::SetMassFromColliders(const std::vector<SVCollider*>& C) {
  mass.SetZero();
  host::Transform& t = transform();
  Vec3 bodyPos = t.position();
  for (SVCollider* c : C) {
    SVMass m;
    m.Set(c->sceneObject().GetComponent<SVMassBehaviour>()->mass);
    // A massless collider would make the sum's centre of mass 0 / 0.
    if (!(m.mass > 0.0f)) continue;
    m.Rotate(c->transform().localToWorldMatrix());
    m.Translate(c->transform().position() - bodyPos);
    mass.Add(m);
  }

  struct Saved {
    host::Transform* t;
    Vec3 pos;
    Quat rot;
  };
  std::vector<Saved> children;
  children.reserve(t.children().size());
  for (host::Transform* child : t.children()) children.push_back({child, child->position(), child->rotation()});

  Vec3 g = mass.cog;
  t.SetPositionAndRotation(bodyPos + g, Quat::identity());
  for (const Saved& s : children) s.t->SetPositionAndRotation(s.pos, s.rot);

  mass.Translate(-g);
}

// ---- Integration --------------------------------------------------------------

void SVRigidbody::FixedStep(const StepContext& step) {
  host::Transform& t = transform();
  if (!_autoEnabled) {
    t.SetPositionAndRotation(previousPosition, previousRotation);
    return;
  }
  const float h = step.h;
  Vec3& v = velocities.current.linear;
  const Vec3& w = velocities.current.angular;
  if (linearDamping != 0.0f) v = v * (1.0f - linearDamping);

  Vec3 pos = previousPosition + v * h;
  Quat q0 = previousRotation;
  Quat dq = Vector3Extension::DQfromW(w, q0);
  Quat q = q0.normalized();
  QuaternionExtension::MultiplyAdd(q, dq, h);
  q = q.normalized();
  if (!IsFinite(pos) || !IsFinite(q) || !IsFinite(v) || !IsFinite(w)) {
    StopNonFinite();
    return;
  }
  t.SetPositionAndRotation(pos, q);

  // With no samples the weight is unbounded; the average then follows the velocity.
  float k = autoDisable.average_samples > 0 ? 1.0f / float(autoDisable.average_samples) : 1.0f;
  velocities.average.linear = velocities.average.linear * (1.0f - k) + v * k;
  velocities.average.angular = velocities.average.angular * (1.0f - k) + w * k;
  velocities.average10.linear = velocities.average10.linear * 0.9f + v * 0.1f;
  velocities.average10.angular = velocities.average10.angular * 0.9f + w * 0.1f;
}

// Last line of defence: a body whose motion overflowed is held where it last
// was and taken out of the simulation, so the value never reaches its island,
// the transforms or any output.
void SVRigidbody::StopNonFinite() {
  bool finitePose = IsFinite(previousPosition) && IsFinite(previousRotation);
  transform().SetPositionAndRotation(finitePose ? previousPosition : Vec3{},
                                     finitePose ? previousRotation : Quat::identity());
  const Velocity& v = velocities.current;
  host::Log::Warning("SVRigidbody \"" + SceneObjectExtension::FullPath(sceneObject()) +
                     "\": its pose or velocity is not a finite number (velocity " + ToString(v.linear) +
                     ", angular " + ToString(v.angular) + "); the body is stopped and disabled");
  velocities.Zero();
  facc = Vec3{};
  tacc = Vec3{};
  _autoEnabled = false;
  stoppedNonFinite = true;
}

void SVRigidbody::HandleAutoDisabling(const StepContext& step) {
  if ((jointNodes.empty() && contactNodes.empty()) || !autoDisable.enabled || autoDisable.average_samples == 0)
    return;
  bool moving = velocities.average.linear.sqrMagnitude() > autoDisable.linear_average_threshold ||
                velocities.average.angular.sqrMagnitude() > autoDisable.angular_average_threshold;
  if (moving) {
    autoDisable_stepsleft = autoDisable.idle_steps;
    autoDisable_timeleft = autoDisable.idle_time;
  } else {
    autoDisable_stepsleft -= 1;
    autoDisable_timeleft -= step.h;
  }
  if (autoDisable_stepsleft <= 0 && autoDisable_timeleft <= 0.0f) {
    SetAutoEnabled(false);
    // It goes to sleep at rest: what is left of its velocity is noise below
    // the thresholds, and would lift it off what it rests on in the pass it
    // wakes in, before its contacts are back. A velocity given to it while it
    // sleeps is kept.
    velocities.current.Zero();
  }
}

// ---- Hooks --------------------------------------------------------------------

void SVRigidbody::BindColliders() {
  for (SVCollider* c : Colliders()) c->SetSVRigidbody(this);
}

void SVRigidbody::OnCreate() { BindColliders(); }

void SVRigidbody::OnEnable() {
  contactNodes.clear();  // contacts made while the body was disabled are stale
  depthInHierarchy = TransformExtension::GetDepthInHierarchy(transform());
  if (SVEngine* world = SVEngine::Instance()) world->RegisterRigidbody(this);
  autoDisable_stepsleft = autoDisable.idle_steps;
  autoDisable_timeleft = autoDisable.idle_time;
  SetAutoEnabled(true);
  pairedAsleep = false;  // awake on the dynamic layer when the next pairing runs
}

void SVRigidbody::OnDisable() {
  if (SVEngine* world = SVEngine::Instance()) world->UnregisterRigidbody(this);
  // The contacts of this pass forget the body at both ends: the other
  // body's list and the contact itself stop naming it.
  for (const JointNode& n : contactNodes) {
    if (n.joint) {
      if (n.joint->node1_.body == this) n.joint->node1_.body = nullptr;
      if (n.joint->node0_.body == this) n.joint->node0_.body = nullptr;
    }
    if (!n.body || n.body == this) continue;
    std::erase_if(n.body->contactNodes, [this](const JointNode& o) { return o.body == this; });
  }
  contactNodes.clear();
  velocities.current.Zero();
}

void SVRigidbody::OnDestroy() {
  // Joints still naming this body would otherwise keep a dangling node in the
  // other body's list; they stop acting until attached again.
  std::vector<JointNode> nodes = jointNodes;
  for (const JointNode& n : nodes)
    if (n.joint) n.joint->Detach();
  jointNodes.clear();
}

void SVRigidbody::OnParentChanged() {
  if (SVEngine* world = SVEngine::Instance()) world->HierarchyHasChanged();
}

void SVRigidbody::OnChildrenChanged() {
  if (SVEngine* world = SVEngine::Instance()) world->HierarchyHasChanged();
  BindColliders();
}

}  // namespace SV
