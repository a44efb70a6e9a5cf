#include "engine/joints/SVJoint.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/math/QuaternionExtension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_RECORD(JointFeedback) {
  r.Field("f1", &JointFeedback::f1);
  r.Field("t1", &JointFeedback::t1);
  r.Field("f2", &JointFeedback::f2);
  r.Field("t2", &JointFeedback::t2);
}

// Abstract: registered for its fields, never created by the scene loader.
const host::ComponentType& SVJoint::StaticType() {
  static const host::ComponentType type = [] {
    host::ComponentType ct;
    ct.name = "SV.SVJoint";
    ct.create = nullptr;
    ct.fields.push_back(host::MakeField("body0", &SVJoint::body0));
    ct.fields.push_back(host::MakeField("body1", &SVJoint::body1));
    ct.fields.push_back(host::MakeField("erp", &SVJoint::erp));
    ct.fields.push_back(host::MakeField("cfm", &SVJoint::cfm));
    ct.fields.push_back(host::MakeField("feedback", &SVJoint::feedback));
    return ct;
  }();
  return type;
}

SVJoint::SVJoint() {
  node1_.joint = this;
  node0_.joint = this;
}

SVJoint::~SVJoint() = default;

// ---- Attachment ---------------------------------------------------------------

void SVJoint::AttachBodies(SVRigidbody* first, SVRigidbody* second) {
  // The rows need a first body; a joint given only its other body ties that
  // one to the world instead.
  if (!first) std::swap(first, second);
  if (SVEngine* world = SVEngine::Instance()) world->RegisterJoint(this);
  node1_.body = first;
  node0_.body = second;
  if (second) second->jointNodes.push_back(node1_);
  first->jointNodes.push_back(node0_);
  attached = true;
}

void SVJoint::Attach() {
  if (attached || (!body0 && !body1)) return;
  AttachBodies(body1.get(), body0.get());
}

void SVJoint::Attach2() {
  if (attached || (!body0 && !body1)) return;
  AttachBodies(body0.get(), body1.get());
}

void SVJoint::Detach() {
  // Only the attached state decides, not body0/body1: with both cleared after
  // attaching, returning early would leave the joint in the world's list and
  // its nodes on the bodies after it is disabled or destroyed. The nodes name
  // the bodies it was attached to.
  if (!attached) return;
  if (SVEngine* world = SVEngine::Instance()) world->UnregisterJoint(this);
  auto removeOne = [](std::vector<JointNode>& list, const JointNode& node) {
    auto it = std::find(list.begin(), list.end(), node);
    if (it != list.end()) list.erase(it);
  };
  if (node1_.body) removeOne(node1_.body->jointNodes, node0_);
  if (node0_.body) removeOne(node0_.body->jointNodes, node1_);
  // The bodies may go away while the joint waits detached.
  node1_.body = nullptr;
  node0_.body = nullptr;
  attached = false;
}

// ---- Hooks --------------------------------------------------------------------

void SVJoint::OnCreate() {
  node1_.joint = this;
  node0_.joint = this;
}

void SVJoint::OnStart() { Attach(); }
void SVJoint::OnEnable() { Attach(); }
void SVJoint::OnDisable() { Detach(); }
void SVJoint::OnDestroy() {}

Quat SVJoint::SecondRotation() const {
  return node0_.body ? node0_.body->transform().rotation() : transform().rotation();
}

// ---- Angle measurement ---------------------------------------------------------

float SVJoint::getHingeAngle(const SVRigidbody* body1_, const SVRigidbody* body0_, const Vec3& axis,
                             const Quat& q_initial) const {
  Quat q1 = body1_->transform().rotation();
  Quat q0 = body0_ ? body0_->transform().rotation() : transform().rotation();
  Quat qrel = QuaternionExtension::transpose(q1) * q0 * QuaternionExtension::transpose(q_initial);
  return getHingeAngleFromRelativeQuat(qrel, axis);
}

float SVJoint::getHingeAngleFromRelativeQuat(const Quat& qrel, const Vec3& axis) {
  Vec3 v{qrel.x, qrel.y, qrel.z};
  float s = v.magnitude();
  float d = Vec3::Dot(v, axis);
  // Keeps the direction from flipping when the sign of the quaternion alternates over a turn.
  float w = d >= 0.0f ? qrel.w : -qrel.w;
  float theta = 2.0f * std::atan2(s, w);
  if (theta > 3.1415927f) theta -= 6.2831855f;
  return -theta;
}

}  // namespace SV
