#pragma once
// Base of every constraint between two bodies: the articulated joints and the
// contact joint. A joint ties its first body to its second body, or to the
// fixed world when the second is absent. Each pass the solver asks it how many
// rows it needs (getInfo1) and then to fill them (getInfo2).
//
// First and second body: the solver and the row builders only look at the
// body of node1_ (first; row terms J1l, J1a, island index b1) and of node0_
// (second; J2l, J2a, b2). Attach() makes body1 the first body and body0 the
// second; Attach2() the reverse.
#include <cfloat>
#include <memory>
#include <span>

#include "engine/core/StepContext.h"
#include "host/math/Mat4.h"
#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/Ref.h"

namespace SV {

using host::Mat4;
using host::Quat;
using host::Vec3;

class SVJoint;
class SVRigidbody;

// One entry of a body's joint or contact list: the joint and the body at its
// other end (null for the world). The joint detaches itself before it goes
// away, and a body detaches its joints when it is destroyed and lets go of
// its contacts when it is disabled, so both pointers stay valid while the
// node sits in a list, and a detached joint names no body.
struct JointNode {
  SVJoint* joint = nullptr;
  SVRigidbody* body = nullptr;
  bool operator==(const JointNode&) const = default;
};

// Row count of one joint in one pass and the index of its first row.
struct Info1 {
  int m = 0;
  int ofs = 0;
};

// Unscaled Jacobian (kept before the solver rescales the rows) and the
// friction coefficient of a friction row.
struct ConstraintCopy {
  Vec3 J1l, J1a, J2l, J2a;
  float hi = 0.0f;
};

// Inverse mass times Jacobian.
struct ConstraintiMJ {
  Vec3 J1l, J1a, J2l, J2a;
};

// One scalar velocity constraint on the first and second body.
struct Constraint {
  static constexpr float UNBOUNDED = FLT_MAX;  // 3.4028235e38

  Vec3 J1l, J1a, J2l, J2a;   // Jacobian, written by the joint
  float c = 0.0f;            // target of J.v: error correction, motor or bounce speed
  float cfm = 0.0f;          // softness; the solver scales it by the pass's fps
  float lo = -UNBOUNDED;     // multiplier bounds; for a friction row hi is mu
  float hi = UNBOUNDED;
  int findex = -1;           // row whose multiplier bounds this one, relative to the joint's first row
  float rhs = 0.0f;          // solver state from here on
  float lambda = 0.0f;
  int b1 = 0;                // island index of the first body
  int b2 = 0;                // island index of the second body, -1 for the world
  ConstraintCopy Copy;
  ConstraintiMJ iMJ;
  float Ad = 0.0f;
  int order = 0;             // index of the row to relax k-th (not the position of this row)

  // The state the solver hands rows to a joint in: all zero, unbounded, no friction index.
  void Reset() { *this = Constraint{}; }
  void CopyJ() {
    Copy.J1l = J1l;
    Copy.J1a = J1a;
    Copy.J2l = J2l;
    Copy.J2a = J2a;
  }
};

// The rows of one joint inside the island's row array; index 0 is the joint's first row.
using ConstraintRows = std::span<Constraint>;

// Force and torque a joint applied to each of its bodies in the last solve.
// A joint carries one when a scene gives it "feedback": {} or code sets it.
struct JointFeedback {
  Vec3 f1, t1;  // first body
  Vec3 f2, t2;  // second body
};
HOST_RECORD(JointFeedback);

class SVJoint : public host::Component {
  HOST_COMPONENT(SVJoint)

 public:
  static constexpr float DEFAULT_ERP = 0.2f;
  static constexpr float DEFAULT_CFM = 1e-5f;
  static constexpr float DEFAULT_LIMOT_STOP_CFM = 1e-4f;

  // Settings
  host::Ref<SVRigidbody> body0;  // one connected body
  host::Ref<SVRigidbody> body1;  // the other connected body
  float erp = DEFAULT_ERP;       // fraction of the position error corrected per step
  float cfm = DEFAULT_CFM;       // softness of this joint's rows

  // Run-time state
  JointNode node1_;  // carries the first body; stored in the second body's list
  JointNode node0_;  // carries the second body (or none); stored in the first body's list
  std::shared_ptr<JointFeedback> feedback;  // optional; filled after every solve
  int tag = 0;  // scratch mark of the island search

  SVJoint();
  ~SVJoint() override;

  SVRigidbody* FirstBody() const { return node1_.body; }
  SVRigidbody* SecondBody() const { return node0_.body; }
  bool IsAttached() const { return attached; }

  // The solver's two questions: how many rows, then fill rows 0 .. m-1 of J
  // for the pass described by step (step.fps turns errors into velocities).
  virtual void getInfo1(Info1& info) = 0;
  virtual void getInfo2(ConstraintRows J, const StepContext& step) = 0;

  // Joins the bodies' joint lists and the world's registry; first body = body1.
  virtual void Attach();
  // The same with first body = body0 (hinge-2 and hinge-3).
  void Attach2();
  void Detach();

  // One-time set-up after scale baking and mass set-up: anchors, axes,
  // relative rotations.
  virtual void InitAfterResetScales() = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The shared row builders live in PointRows, AngularAxisRows,
  // LinearAxisRows and SVJointLimitMotor.
  // Angle in radians, in (-pi, pi], of the second body relative to the first
  // about axis, measured from q_initial.
  float getHingeAngle(const SVRigidbody* body1_, const SVRigidbody* body0_, const Vec3& axis,
                      const Quat& q_initial) const;
  static float getHingeAngleFromRelativeQuat(const Quat& qrel, const Vec3& axis);

  // World rotation of the second body, or of the joint's own object without one.
  Quat SecondRotation() const;

 protected:
  bool attached = false;

 private:
  void AttachBodies(SVRigidbody* first, SVRigidbody* second);
};

}  // namespace SV
