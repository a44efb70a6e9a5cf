/*
 * Simulates one wheel, from ground contact to tyre force, skid state and model pose. Suspension
 * finds the contact and sets grounded, hit and load, which the later steps read. BeginSpin then
 * fixes the tyre's axes and contact speeds, SpinSubstep advances spin and adds up tyre forces, and
 * ApplyTyreForce gives the body their average. UpdateSkid reads the speeds and slip left by the
 * last sub-step, so the order matters.
 */
#include "game/packages/vehicle/CarWheel.h"

#include <algorithm>
#include <cmath>

#include "game/packages/vehicle/DriftCounters.h"
#include "game/packages/vehicle/SkidMarks.h"
#include "host/math/Mathf.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace vehicle {

using host::Mathf;
using host::Vec3;

HOST_DEFINE_COMPONENT(CarWheel, "vehicle.CarWheel") {
  t.Field("radius", &CarWheel::radius);
  t.Field("inertia", &CarWheel::inertia);
  t.Field("suspensionTravel", &CarWheel::suspensionTravel);
  t.Field("spring", &CarWheel::spring);
  t.Field("damper", &CarWheel::damper);
  t.Field("steer", &CarWheel::steer);
  t.Field("drive", &CarWheel::drive);
  t.Field("handbrake", &CarWheel::handbrake);
  t.Field("brakeTorque", &CarWheel::brakeTorque);
  t.Field("handbrakeTorque", &CarWheel::handbrakeTorque);
  t.Field("tyre", &CarWheel::tyre);
  t.Field("skidThreshold", &CarWheel::skidThreshold);
  t.Field("visual", &CarWheel::visual);
}

namespace {
constexpr float kGravity = 9.81f;
}  // namespace

// The floors keep bad settings workable; inertia, for one, is a divisor in SpinSubstep. The
// model's rest rotation is taken only here, so visual must be set before the start.
void CarWheel::OnStart() {
  radius = std::max(radius, 0.05f);
  inertia = std::max(inertia, 0.05f);
  suspensionTravel = std::max(suspensionTravel, 0.01f);
  hits_.reserve(8);
  if (host::SceneObject* v = visual.get()) {
    // The model's own turn relative to the car, kept under steer and spin.
    host::Transform* car = transform().parent();
    host::Quat carRot = car ? car->rotation() : host::Quat::identity();
    restRotation_ = host::Quat::Inverse(carRot) * v->transform().rotation();
  }
}

Vec3 CarWheel::WheelCentre() const {
  return transform().position() + transform().up() * compression;
}

void CarWheel::Suspension(host::HostBody& body, float dt) {
  const host::Transform& t = transform();
  Vec3 up = t.up();
  // The ray starts at the wheel centre's highest position and reaches the bottom of a fully
  // extended wheel. With travel 0.25 and radius 0.34 it is 0.59 m long, and a hit at 0.50 m means
  // 0.09 m of compression.
  Vec3 origin = t.position() + up * suspensionTravel;
  float length = suspensionTravel + radius;
  float previous = compression;
  grounded = false;
  int n = host::Physics::RaycastAll(origin, -up, length, host::PhysicsLayers::AllLayers, hits_,
                                    host::TriggerHits::Ignore);
  // The first hit on another body is taken as the ground, so this relies on the hits being listed
  // nearest first.
  for (int i = 0; i < n; ++i) {
    if (hits_[std::size_t(i)].body == &body) continue;  // the car's own volumes
    hit = hits_[std::size_t(i)];
    grounded = true;
    break;
  }
  if (!grounded) {
    // Starting again from zero makes the damper see the whole compression of a landing as travel
    // within one step.
    compression = 0.0f;
    load = 0.0f;
    return;
  }
  float raw = length - hit.distance;
  compression = std::clamp(raw, 0.0f, suspensionTravel);
  float speed = dt > 0.0f ? (compression - previous) / dt : 0.0f;
  float f = spring * compression + damper * speed;
  // Past full compression the bump stop takes over, ten times stiffer.
  if (raw > suspensionTravel) f += spring * 10.0f * (raw - suspensionTravel);
  // While the spring extends quickly the damper term can outweigh it; the floor stops the ground
  // from pulling the car down.
  load = std::max(0.0f, f);
  body.AddForceAtPosition(up * load, hit.point);
}

// Needs this step's Suspension result, and must run before the first sub-step because it clears
// the force sums.
void CarWheel::BeginSpin(host::HostBody& body) {
  longitudinalSum_ = lateralSum_ = 0.0f;
  const host::Transform& t = transform();
  Vec3 up = t.up();
  Vec3 n = grounded ? hit.normal : up;
  host::Quat steerRot = host::Quat::AngleAxis(steerAngle, up);
  Vec3 fwd = steerRot * t.forward();
  heading_ = Vec3::ProjectOnPlane(fwd, n).normalized();
  // If the wheel points straight along the ground normal, the projection has no usable direction
  // and the unprojected heading stands in.
  if (heading_.sqrMagnitude() < 0.5f) heading_ = fwd;
  side_ = Vec3::Cross(n, heading_).normalized();
  if (!grounded) {
    forwardSpeed_ = sideSpeed_ = 0.0f;
    return;
  }
  Vec3 v = body.GetPointVelocity(hit.point);
  forwardSpeed_ = Vec3::Dot(v, heading_);
  sideSpeed_ = Vec3::Dot(v, side_);
}

void CarWheel::SpinSubstep(float h, float driveTorque, float brake, float extraInertia) {
  float inertiaTotal = inertia + std::max(0.0f, extraInertia);
  if (!grounded || load <= 0.0f) {
    // In the air only drive and brake turn the wheel.
    spin += h * driveTorque / inertiaTotal;
    spin = Mathf::MoveTowards(spin, 0.0f, h * brake / inertiaTotal);
    force = {};
    return;
  }
  // Ground and wheel as one linearised system in the slip speed u = spin r - vx:
  //   m dvx/dt = Fx,   I dspin/dt = T - Fx r,   Fx ~ Fx0 + k (u - u0)
  //   =>  u1 = u0 + h (r T / I - Fx0 c) / (1 + h k c),   c = r^2 / I + 1 / m
  // with m the share of the car's mass this wheel carries.
  float m = std::max(load / kGravity, 1.0f);
  // This is how readily the slip speed yields to tyre force. A load of 3066 N gives m = 312 kg,
  // and with r = 0.34 and I = 1.2 the sum is 0.096 + 0.003, so the wheel's spin reacts far more
  // than the car's speed.
  float c = radius * radius / inertiaTotal + 1.0f / m;
  float u0 = spin * radius - forwardSpeed_;
  TyreSlip s0 = TyreModel::Slip(forwardSpeed_, sideSpeed_, spin * radius, tyre);
  TyreForce f0 = TyreModel::Force(s0, load, tyre);
  constexpr float du = 0.05f;
  TyreForce f1 = TyreModel::Force(TyreModel::Slip(forwardSpeed_, sideSpeed_, spin * radius + du, tyre), load, tyre);
  // The slope is measured over a 0.05 m/s change in wheel speed. Past the grip peak it can turn
  // negative, which would shrink the divisor below and destabilise the step, so it stops at zero.
  float k = std::max(0.0f, (f1.longitudinal - f0.longitudinal) / du);
  float u1 = u0 + h * (radius * driveTorque / inertiaTotal - f0.longitudinal * c) / (1.0f + h * k * c);
  float fx = f0.longitudinal + k * (u1 - u0);
  float freeSpin = spin + h * (driveTorque - fx * radius) / inertiaTotal;
  // The brake slows the wheel to a stop, never past it.
  spin = Mathf::MoveTowards(freeSpin, 0.0f, h * brake / inertiaTotal);
  // Braking has changed the spin since fx was found, so the force is taken again from the slip
  // speed that really results.
  fx = f0.longitudinal + k * (spin * radius - forwardSpeed_ - u0);

  slip = TyreModel::Slip(forwardSpeed_, sideSpeed_, spin * radius, tyre);
  force = TyreModel::Force(slip, load, tyre);
  // The straight-line estimate can overshoot the tyre's curve, so it is held to the peak grip for
  // this load.
  force.longitudinal = std::clamp(fx, -tyre.peakGrip * load, tyre.peakGrip * load);
  longitudinalSum_ += force.longitudinal;
  lateralSum_ += force.lateral;
  // The ground under the wheel answers within the step as well.
  forwardSpeed_ += h * force.longitudinal / m;
  // Only the wheel's own estimate of the contact speed moves here; the body feels nothing until
  // ApplyTyreForce.
  sideSpeed_ += h * force.lateral / m;
}

// substeps must equal the number of SpinSubstep calls since BeginSpin, or the average is wrong:
// four forces of 3000 N sum to 12000 and must come back as 3000.
void CarWheel::ApplyTyreForce(host::HostBody& body, int substeps) {
  if (!grounded || substeps <= 0) return;
  float fx = longitudinalSum_ / float(substeps);
  float fy = lateralSum_ / float(substeps);
  force = {fx, fy};
  body.AddForceAtPosition(heading_ * fx + side_ * fy, hit.point);
}

void CarWheel::UpdateSkid(float carSpeed, float controllerSpeed, SkidMarks* marks) {
  if (grounded && load > 0.0f) {
    float vx = forwardSpeed_, vy = sideSpeed_;
    float planar = std::sqrt(vx * vx + vy * vy);
    // Forward 12 and sideways 5 m/s give 5 / 13 = 0.38, above the default threshold of 0.25. Below
    // 0.5 m/s the ratio would be mostly noise, so it reads zero.
    sidewaysSkid = planar > 0.5f ? std::fabs(vy) / planar : 0.0f;
    forwardSkid = std::min(1.0f, std::fabs(slip.slipRatio));
  } else {
    sidewaysSkid = forwardSkid = 0.0f;
  }
  bool over = sidewaysSkid > skidThreshold || forwardSkid > 2.0f * skidThreshold;
  // Speed matters for starting a drift and laying marks, not for ending one. A wheel still
  // skidding at 10 or less keeps its drift state, and leaving the ground ends it because both
  // skids become zero.
  if (over && carSpeed > 10.0f) {
    DriftCounters::drifting = true;
    isDrifting = true;
    if (marks) {
      float intensity = 0.5f * sidewaysSkid + 0.5f * forwardSkid;
      Vec3 at = hit.point + hit.normal * 0.02f;
      lastSkid = marks->AddSkidMark(at, hit.normal, intensity, lastSkid, controllerSpeed);
    }
  } else if (isDrifting && !over) {
    DriftCounters::drifting = false;
    isDrifting = false;
    // Forgetting the last section makes the next skid start a new strip instead of joining this
    // one.
    lastSkid = -1;
    if (DriftListener* l = DriftCounters::Listener()) l->AddScoresIfStopDrifting();
  }
}

void CarWheel::UpdateVisual(float dt) {
  // Wrapping keeps the angle small, so precision does not fade over a long drive.
  spinAngle = std::fmod(spinAngle + spin * dt * Mathf::Rad2Deg, 360.0f);
  host::SceneObject* v = visual.get();
  if (!v) return;
  host::Transform* car = transform().parent();
  host::Quat carRot = car ? car->rotation() : transform().rotation();
  // Rotations apply from right to left: the model's rest pose, the roll about the axle, the
  // steering, then the car's rotation. Swapping steer and roll would make a turned wheel wobble.
  host::Quat turn = host::Quat::AngleAxis(steerAngle, Vec3::up()) * host::Quat::AngleAxis(spinAngle, Vec3::right());
  v->transform().SetPositionAndRotation(WheelCentre(), carRot * turn * restRotation_);
}

}  // namespace vehicle
