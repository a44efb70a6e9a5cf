#include "engine/joints/SVFixed.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/joints/AngularAxisRows.h"
#include "engine/math/QuaternionExtension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVFixed, "SV.SVFixed") { t.Inherits<SVJoint>(); }

SVFixed::SVFixed() {
  erp = 0.2f;
  cfm = 1e-5f;
}

// The second body, or the joint object when there is none.
const host::Transform& SVFixed::Reference() const {
  return SecondBody() ? SecondBody()->transform() : transform();
}

void SVFixed::InitAfterResetScales() {
  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  const host::Transform& ref = Reference();
  offset = ref.InverseTransformPoint(b1->transform().position());
  qrel = QuaternionExtension::transpose(b1->transform().rotation()) * ref.rotation();
}

void SVFixed::getInfo1(Info1& info) { info.m = 6; }

// Position rows: the first body's position p1 stays on the point p = offset
// carried by the reference.
//   C = p - p1 = 0, per world axis i: J1l = e_i, J2l = -e_i
//   With a second body at p2 the lever ofs = p - p2 sits on the first body's
//   angular terms: J1a = [ofs]x row i (the orientation rows keep both angular
//   velocities equal, so this constrains the same motion as -[ofs]x on J2a).
//   c = erp * fps * C_i
void SVFixed::getInfo2(ConstraintRows J, const StepContext& step) {
  setFixedOrientation(*this, J, step, qrel, 3);

  J[0].J1l = Vec3{1, 0, 0};
  J[1].J1l = Vec3{0, 1, 0};
  J[2].J1l = Vec3{0, 0, 1};
  for (int i = 0; i < 3; ++i) J[i].cfm = cfm;

  const SVRigidbody* b1 = FirstBody();
  if (!b1) return;
  float k = step.fps * erp;
  Vec3 p1 = b1->transform().position();

  if (const SVRigidbody* b2 = SecondBody()) {
    Vec3 p = b2->transform().TransformPoint(offset);
    Vec3 ofs = p - b2->transform().position();
    J[0].J1a = Vec3{0, -ofs.z, ofs.y};
    J[1].J1a = Vec3{ofs.z, 0, -ofs.x};
    J[2].J1a = Vec3{-ofs.y, ofs.x, 0};
    J[0].J2l = Vec3{-1, 0, 0};
    J[1].J2l = Vec3{0, -1, 0};
    J[2].J2l = Vec3{0, 0, -1};
    Vec3 err = p - p1;
    for (int i = 0; i < 3; ++i) J[i].c = k * err[i];
  } else {
    Vec3 p = transform().TransformPoint(offset);
    Vec3 err = p - p1;
    for (int i = 0; i < 3; ++i) J[i].c = k * err[i];
  }
}

}  // namespace SV
