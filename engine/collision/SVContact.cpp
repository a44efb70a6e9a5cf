#include "engine/collision/SVContact.h"

#include <cassert>
#include <cfloat>
#include <cmath>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/math/SVMath.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Transform.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVContact, "SV.SVContact") { t.Inherits<SVJoint>(); }

using Mode = SVSurfaceParameters::Mode;

SVContact::SVContact() {
  erp = CONTACT_ERP;
  cfm = CONTACT_CFM;
}

void SVContact::OnCreate() { SVJoint::OnCreate(); }

SVSurfaceParameters& SVContact::surface() {
  SVSurfaceParameters* s = contactInfo.surface.get();
  return s ? *s : SVSurfaceParameters::Fallback();
}

void SVContact::AttachContact() { AttachContact(body0.get(), body1.get()); }

namespace {
// Re-pointing a handle copies its life token (two atomic counts); a pooled
// contact often serves the same bodies pass after pass.
template <class T>
void Repoint(host::Ref<T>& ref, T* target) {
  if (ref.get() != target) ref.reset(target);
}
}  // namespace

void SVContact::AttachContact(SVRigidbody* first, SVRigidbody* second) {
  reverse = false;
  node1_.body = nullptr;
  node0_.body = nullptr;
  if (!first) {
    first = second;
    second = nullptr;
    reverse = first != nullptr;
  }
  Repoint(body0, first);
  Repoint(body1, second);
  if (!first) return;
  node1_.body = first;
  node0_.body = second;
  // The nodes as just written, built from the values at hand rather than
  // read back from the stores made this instant.
  first->contactNodes.push_back(JointNode{node0_.joint, second});
  if (second) second->contactNodes.push_back(JointNode{node1_.joint, first});
}

void SVContact::DetachContact() {
  auto remove = [](std::vector<JointNode>& list, const JointNode& node) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == node) {
        list.erase(it);
        return;
      }
  };
  SVRigidbody* first = node1_.body;
  SVRigidbody* second = node0_.body;
  if (!first && !second) return;
  if (first) remove(first->contactNodes, node0_);
  if (second) remove(second->contactNodes, node1_);
  node1_.body = nullptr;
  node0_.body = nullptr;
}

void SVContact::getInfo1(Info1& info) {
  SVSurfaceParameters& s = surface();
  s.mu = SVMath::Fmax(s.mu, 0.0f);
  const bool axisDependant = s.Has(Mode::AxisDependant);
  int rows = 1;
  if (s.mu > 0.0f) ++rows;
  if ((axisDependant ? s.mu2 : s.mu) > 0.0f) ++rows;
  if (s.Has(Mode::Rolling)) {
    if (s.rho > 0.0f) ++rows;
    if ((axisDependant ? s.rho2 : s.rho) > 0.0f) ++rows;
    if ((axisDependant ? s.rhoN : s.rho) > 0.0f) ++rows;
  }
  m = rows;
  info.m = rows;
}

// Rows of a contact between the first body B1 and the second body B2 (or the
// world) at point p with normal n (from B2 towards B1), ri = p - xi:
//
//   non-penetration   J = [ n, r1 x n, -n, -(r2 x n) ],   J.v >= erp fps (depth - min_depth) + vN,
//                     lambda in [0, inf); with Bounce the target is raised to
//                     vN - bounce (u - vN) when the approach speed -(u - vN) exceeds bounce_vel,
//                     u = J.v before the step;
//   friction along ti J = [ ti, r1 x ti, -ti, -(r2 x ti) ],  J.v = motion_i,
//                     |lambda| <= mu_i / contacts, or with Approx1_i mu_i times this
//                     point's normal force;
//   rolling about ai  J = [ 0, ai, 0, -ai ],  J.v = 0,
//                     |lambda| <= rho_i |w . ai| / contacts (with Approx1 times the
//                     normal force, not shared), w = w1 - w2.
// A plain bound is a force limit of the whole pair, shared out among its
// points. A bound that scales with the normal force is not shared again: each
// point's normal force already is its part of the load, so the pair holds
// mu m g however many points its test found.
void SVContact::getInfo2(ConstraintRows J, const StepContext& step) {
  SVSurfaceParameters& s = surface();
  SVRigidbody* B1 = FirstBody();
  SVRigidbody* B2 = SecondBody();
  assert(B1 && "a contact is solved only once attached to a body");
  assert(int(J.size()) >= m);

  const Vec3 n = reverse ? -contactGeom.normal : contactGeom.normal;
  const Vec3 p = contactGeom.pos;
  const Vec3 r1 = p - B1->transform().position();
  const Vec3 r2 = B2 ? p - B2->transform().position() : Vec3{};
  const float fps = step.fps;
  const bool axisDependant = s.Has(Mode::AxisDependant);

  // Row 0: non-penetration.
  Constraint& r0 = J[0];
  r0.J1l = n;
  r0.J1a = Vec3::Cross(r1, n);
  if (B2) {
    r0.J2l = -n;
    r0.J2a = -Vec3::Cross(r2, n);
  }
  const float rowErp = s.Has(Mode::SoftERP) ? s.soft_erp : erp;
  const float rowCfm = s.Has(Mode::SoftCFM) ? s.soft_cfm : cfm;
  const float d = SVMath::Fmax(contactGeom.depth - s.min_depth, 0.0f);
  const float vN = s.Has(Mode::MotionN) ? s.motionN : 0.0f;
  r0.cfm = rowCfm;
  // Deep overlaps (bodies spawned inside each other) separate at a bounded speed.
  r0.c = SVMath::Fmin(rowErp * fps * d, step.maxDepenetrationSpeed) + vN;
  if (s.Has(Mode::Bounce)) {
    float u = Vec3::Dot(r0.J1l, B1->velocities.current.linear) + Vec3::Dot(r0.J1a, B1->velocities.current.angular);
    if (B2)
      u += Vec3::Dot(r0.J2l, B2->velocities.current.linear) + Vec3::Dot(r0.J2a, B2->velocities.current.angular);
    if (s.bounce_vel >= 0.0f && s.bounce_vel < -(u - vN)) {
      float target = vN - s.bounce * (u - vN);
      if (target > r0.c) r0.c = target;
    }
  }
  r0.lo = 0.0f;
  r0.hi = FLT_MAX;
  if (m == 1) return;

  Vec3 t1, t2;
  if (s.Has(Mode::FDir1) && contactInfo.fdir1 != Vec3{}) {
    t1 = contactInfo.fdir1;
    t2 = Vec3::Cross(n, contactInfo.fdir1);
  } else {
    Vector3Extension::PlaneSpace(n, t1, t2);
  }

  int k = 1;
  auto frictionRow = [&](const Vec3& t, float mu, bool motion, float speed, bool approx, bool slip, float slipCfm) {
    Constraint& r = J[k];
    r.cfm = cfm;
    r.J1l = t;
    r.J1a = Vec3::Cross(r1, t);
    if (B2) {
      r.J2l = -t;
      r.J2a = -Vec3::Cross(r2, t);
    }
    if (motion) r.c = speed;
    const float bound = approx ? mu : mu * oneOverNumContacts;
    r.lo = -bound;
    r.hi = bound;
    if (approx) r.findex = 0;
    if (slip) r.cfm = slipCfm;
    ++k;
  };
  if (s.mu > 0.0f)
    frictionRow(t1, s.mu, s.Has(Mode::Motion1), s.motion1, s.Has(Mode::Approx1_1), s.Has(Mode::Slip1), s.slip1);
  const float mu2 = axisDependant ? s.mu2 : s.mu;
  if (mu2 > 0.0f)
    frictionRow(t2, mu2, s.Has(Mode::Motion2), s.motion2, s.Has(Mode::Approx1_2), s.Has(Mode::Slip2), s.slip2);

  if (s.Has(Mode::Rolling)) {
    const Vec3 axes[3] = {t1, t2, n};
    const float rhos[3] = {s.rho, axisDependant ? s.rho2 : s.rho, axisDependant ? s.rhoN : s.rho};
    const bool approx[3] = {s.Has(Mode::Approx1_1), s.Has(Mode::Approx1_2), s.Has(Mode::Approx1_N)};
    Vec3 w = B1->velocities.current.angular;
    if (B2) w -= B2->velocities.current.angular;
    for (int j = 0; j < 3; ++j) {
      if (!(rhos[j] > 0.0f)) continue;
      Constraint& r = J[k];
      r.cfm = cfm;
      r.J1a = axes[j];
      if (B2) r.J2a = -axes[j];
      const float bound = std::fabs(Vec3::Dot(w, axes[j])) * rhos[j] * (approx[j] ? 1.0f : oneOverNumContacts);
      r.lo = -bound;
      r.hi = bound;
      if (approx[j]) r.findex = 0;
      ++k;
    }
  }
  assert(k == m);
}

}  // namespace SV
