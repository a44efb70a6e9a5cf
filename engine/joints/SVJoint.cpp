#include "engine/joints/SVJoint.h"

#include <algorithm>
#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/math/QuaternionExtension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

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

// ---- Row builders -------------------------------------------------------------

// Ball socket: the anchor a1 on the first body (at p1) stays on the anchor a2
// on the second body (at p2), or on the world point pj.
//   C = (p2 + a2) - (p1 + a1) = 0, one row per world axis i:
//   J1l = e_i, J1a = -[a1]x row i, J2l = -e_i, J2a = [a2]x row i
//   J v = velocity of the first anchor minus velocity of the second
//   c = erp * fps * C_i  (with the world: C = pj - (p1 + a1))
void SVJoint::setBall(ConstraintRows J, const StepContext& step, const Vec3& _anchor1, const Vec3& _anchor0) const {
  const SVRigidbody* b1 = FirstBody();
  const SVRigidbody* b2 = SecondBody();
  float k = step.fps * erp;
  for (int i = 0; i < 3; ++i) J[i].cfm = cfm;

  J[0].J1l = Vec3{1, 0, 0};
  J[1].J1l = Vec3{0, 1, 0};
  J[2].J1l = Vec3{0, 0, 1};

  Vec3 p1 = b1->transform().position();
  Vec3 a1 = b1->transform().rotation() * _anchor1;
  J[0].J1a = Vec3{0, a1.z, -a1.y};
  J[1].J1a = Vec3{-a1.z, 0, a1.x};
  J[2].J1a = Vec3{a1.y, -a1.x, 0};

  Vec3 target;
  if (b2) {
    J[0].J2l = Vec3{-1, 0, 0};
    J[1].J2l = Vec3{0, -1, 0};
    J[2].J2l = Vec3{0, 0, -1};
    Vec3 p2 = b2->transform().position();
    Vec3 a2 = b2->transform().rotation() * _anchor0;
    J[0].J2a = Vec3{0, -a2.z, a2.y};
    J[1].J2a = Vec3{a2.z, 0, -a2.x};
    J[2].J2a = Vec3{-a2.y, a2.x, 0};
    target = a2 + p2;
  } else {
    target = transform().position();
  }
  Vec3 err = target - a1 - p1;
  for (int i = 0; i < 3; ++i) {
    J[i].c = k * err[i];
    J[i].lo = -Constraint::UNBOUNDED;
    J[i].hi = Constraint::UNBOUNDED;
  }
}

// Fixed orientation: the relative rotation conj(q1) q2 stays qrel.
//   qerr = conj(q1) q2 conj(qrel), taken along the shorter way (w >= 0);
//   its vector part e, turned to world by q1, is half the rotation error.
//   J1a = e_i, J2a = -e_i; J w = relative angular velocity about axis i
//   c = 2 e_i * fps * erp
void SVJoint::setFixedOrientation(ConstraintRows J, const StepContext& step, const Quat& qrel,
                                  int start_index) const {
  const SVRigidbody* b1 = FirstBody();
  const SVRigidbody* b2 = SecondBody();
  int s = start_index;
  J[s + 0].J1a = Vec3{1, 0, 0};
  J[s + 1].J1a = Vec3{0, 1, 0};
  J[s + 2].J1a = Vec3{0, 0, 1};
  if (b2) {
    J[s + 0].J2a = Vec3{-1, 0, 0};
    J[s + 1].J2a = Vec3{0, -1, 0};
    J[s + 2].J2a = Vec3{0, 0, -1};
  }
  Quat q1 = b1->transform().rotation();
  Quat q2 = SecondRotation();
  Quat qerr = QuaternionExtension::transpose(q1) * q2 * QuaternionExtension::transpose(qrel);
  if (qerr.w < 0.0f) QuaternionExtension::invert_xyz(qerr);
  Vec3 e = q1 * QuaternionExtension::xyz(qerr);
  float k = 2.0f * step.fps * erp;
  for (int i = 0; i < 3; ++i) {
    J[s + i].c = k * e[i];
    J[s + i].cfm = cfm;
  }
}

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
