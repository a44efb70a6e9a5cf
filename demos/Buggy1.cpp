/*
 * Turns key presses into motor, steering and suspension values on the buggy's hinge-2 joints.
 * OnStart collects the joints and hooks a contact callback onto the wheel colliders, so it has to
 * run before the suspension loop in OnFixedStep has anything to work on. After that the per-frame
 * code handles camera switching and the reset, while the fixed step writes joint parameters for
 * the solver.
 */
#include "demos/Buggy1.h"

#include <algorithm>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "demos/DemoHelp.h"
#include "demos/DemoTypes.h"
#include "engine/collision/SVContact.h"
#include "host/input/Input.h"
#include "host/render/Camera.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(Buggy1, "SV.Buggy1") {
  t.Field("cameras", &Buggy1::cameras);
  t.Field("chassis", &Buggy1::chassis);
  t.Field("steeringWheels", &Buggy1::steeringWheels);
  t.Field("drivingWheels", &Buggy1::drivingWheels);
  t.Field("maxVel", &Buggy1::maxVel);
  t.Field("fForward", &Buggy1::fForward, host::InRange(0, 1e6f));
  t.Field("fNeutral", &Buggy1::fNeutral, host::InRange(0, 1e6f));
  t.Field("fReverse", &Buggy1::fReverse, host::InRange(0, 1e6f));
  t.Field("spring", &Buggy1::spring, host::InRange(0, 1e9f));
  t.Field("damping", &Buggy1::damping, host::InRange(0, 1e9f));
}

void Buggy1::OnEnable() { ClaimDemoControls(true); }
void Buggy1::OnDisable() { ClaimDemoControls(false); }

void Buggy1::OnStart() {
  allHinges_ = sceneObject().GetComponentsInChildren<SVHinge2>();
  // A hinge without a body or collider gets no contact callback but stays in allHinges_, so its
  // suspension is still updated.
  for (SVHinge2* hinge : allHinges_) {
    SVRigidbody* wheel = hinge->body1.get();
    if (!wheel) continue;
    SVCollider* collider = wheel->sceneObject().GetComponent<SVCollider>();
    if (!collider) continue;
    collider->contactSetup.push_back([this](SVCollider& c, SVContact& contact) { contactSetup(c, contact); });
  }
  EnableOnly(cameraId);
}

void Buggy1::EnableOnly(int id) {
  // Switching everything off first leaves at most one listed camera on. An id outside the list,
  // such as 0 with no cameras, leaves them all off.
  for (auto& cam : cameras)
    if (host::Camera* c = cam.get()) c->SetEnabled(false);
  if (id >= 0 && id < int(cameras.size()))
    if (host::Camera* c = cameras[id].get()) c->SetEnabled(true);
}

// The part of the wheel's up axis lying in the contact plane: along the
// ground, perpendicular to the axle, i.e. the rolling direction.
void Buggy1::contactSetup(SVCollider& collider, SVContact& contact) {
  // The double cross product equals u minus its part along n. With n = (0, 1, 0) and u = (0.6,
  // 0.8, 0) it gives (0.6, 0, 0), normalized to (1, 0, 0). Flipping n changes nothing.
  const Vec3 n = contact.contactGeom.normal;
  const Vec3 u = collider.transform().up();
  contact.contactInfo.fdir1 = Vec3::Cross(Vec3::Cross(n, u), n).normalized();
}

void Buggy1::OnFrame() {
  // The empty check protects both the index and the modulo below. With three cameras, id 2 wraps
  // to 0.
  if (host::Input::GetKeyDown(host::KeyCode::Tab) && !cameras.empty()) {
    if (host::Camera* c = cameras[cameraId].get()) c->SetEnabled(false);
    cameraId = (cameraId + 1) % int(cameras.size());
    if (host::Camera* c = cameras[cameraId].get()) c->SetEnabled(true);
  }
  if (host::Input::GetKey(host::KeyCode::Space)) ResetChassis();
}

void Buggy1::ResetChassis() {
  SVRigidbody* body = chassis.get();
  if (!body) return;
  body->velocities.Zero();
  host::Transform& t = body->transform();
  Vec3 p = t.position();
  p.y = RESET_HEIGHT;
  t.SetPosition(p);
  // Keeps the heading but drops pitch and roll: a forward of (0.6, 0.8, 0) becomes (1, 0, 0).
  Vec3 h = t.forward();
  h.y = 0.0f;
  h = h.normalized();
  if (h.sqrMagnitude() == 0.0f) h = Vec3::forward();  // nose straight up or down: any heading
  t.LookAt(p + h, Vec3::up());
}

void Buggy1::OnFixedStep() {
  using host::Input;
  using host::KeyCode;
  // With no drive key the motor aims for speed 0 under the neutral limit, which slows the wheels.
  // Forward is the negative spin direction, and Up wins if both keys are held.
  float v = 0.0f, f = fNeutral;
  if (Input::GetKey(KeyCode::UpArrow)) {
    v = -maxVel;
    f = fForward;
  } else if (Input::GetKey(KeyCode::DownArrow)) {
    v = maxVel;
    f = fReverse;
  }
  for (auto& ref : drivingWheels) {
    if (SVHinge2* j = ref.get()) {
      j->limot1->vel = v;
      j->limot1->fmax = f;
    }
  }

  // Left alone gives 30, right alone -30, and both together cancel to 0.
  float target = Input::GetKey(KeyCode::LeftArrow) ? STEER_TARGET : 0.0f;
  if (Input::GetKey(KeyCode::RightArrow)) target -= STEER_TARGET;
  for (auto& ref : steeringWheels) {
    SVHinge2* j = ref.get();
    if (!j) continue;
    const float a = j->MeasureHinge2Angle();
    // The clamp caps the motor at 600 deg/s. With target 30 and a measured 0, the error 30 is cut
    // to 6; at 27 the error is 3 and the speed 300, so steering slows as it nears the target.
    j->limot0->vel = std::clamp(target - a, -STEER_ERROR_CLAMP, STEER_ERROR_CLAMP) * STEER_GAIN;
    j->limot0->fmax = STEER_FMAX;
    j->limot0->lostop = -STEER_STOP;
    j->limot0->histop = STEER_STOP;
    j->limot0->fudge_factor = STEER_FUDGE;
  }

  // Spring k and damping d at step t: erp = t k / (t k + d), cfm = 1 / (t k + d).
  const float tk = host::Time::fixedDeltaTime() * spring;
  // Recomputed every step, so changed settings take effect at once. Spring 1, damping 1 and a 0.02
  // s step give erp of about 0.0196 and cfm of about 0.98.
  for (SVHinge2* j : allHinges_) {
    j->susp_erp = tk / (tk + damping);
    j->susp_cfm = 1.0f / (tk + damping);
  }
}

void Buggy1::OnGui() { DrawDemoHelp(HELP_TEXT); }

}  // namespace SV
