/*
 * Simulates a car in fixed steps, from the body's current motion to the tyre forces pushed back
 * into it. OnFixedStep sets the order, and each stage leaves its results in members for the next:
 * ChooseGear may swap throttle and brake before RunDrivetrain reads them, and the suspension runs
 * before the anti-roll bars compare compressions. The wheel list is sorted front to rear, with
 * driven_ as a subset, and wheels() rebuilds both when a wheel is lost. OnFrame only updates the
 * wheels' visuals.
 */
#include "game/packages/vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "game/packages/vehicle/CarWheel.h"
#include "game/packages/vehicle/SkidMarks.h"
#include "host/math/Mathf.h"
#include "host/physics/HostBody.h"
#include "host/physics/Physics.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace vehicle {

using host::Mathf;
using host::Vec3;

HOST_DEFINE_COMPONENT(CarController, "vehicle.CarController") {
  t.Field("mass", &CarController::mass);
  t.Field("centerOfMass", &CarController::centerOfMass);
  t.Field("inertiaBox", &CarController::inertiaBox);
  t.Field("dragCoefficient", &CarController::dragCoefficient);
  t.Field("rollingResistance", &CarController::rollingResistance);
  t.Field("antiRollFront", &CarController::antiRollFront);
  t.Field("antiRollRear", &CarController::antiRollRear);
  t.Field("maxTorque", &CarController::maxTorque);
  t.Field("torqueCurve", &CarController::torqueCurve);
  t.Field("idleRpm", &CarController::idleRpm);
  t.Field("redlineRpm", &CarController::redlineRpm);
  t.Field("engineInertia", &CarController::engineInertia);
  t.Field("engineBraking", &CarController::engineBraking);
  t.Field("gearRatios", &CarController::gearRatios);
  t.Field("reverseRatio", &CarController::reverseRatio);
  t.Field("finalDrive", &CarController::finalDrive);
  t.Field("drivetrainEfficiency", &CarController::drivetrainEfficiency);
  t.Field("upshiftRpm", &CarController::upshiftRpm);
  t.Field("downshiftRpm", &CarController::downshiftRpm);
  t.Field("shiftTime", &CarController::shiftTime);
  t.Field("maxSteerAngle", &CarController::maxSteerAngle);
  t.Field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle);
  t.Field("steerFalloffSpeed", &CarController::steerFalloffSpeed);
  t.Field("steerSpeed", &CarController::steerSpeed);
  t.Field("counterSteerAssist", &CarController::counterSteerAssist);
  t.Field("spinGuardAngle", &CarController::spinGuardAngle);
  t.Field("spinGuardStrength", &CarController::spinGuardStrength);
  t.Field("driftBoost", &CarController::driftBoost);
  t.Field("launchSlip", &CarController::launchSlip);
  t.Field("absSlip", &CarController::absSlip);
  t.Field("substeps", &CarController::substeps);
  t.Field("controllable", &CarController::controllable);
  // The wheels run in the controller's step; they must be set up before it.
  t.Order(10);
}

namespace {
// Converts wheel or engine speed: 100 rad/s is about 955 rpm.
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);
constexpr float kGravity = 9.81f;

// Eases from 0 at a to 1 at b with no slope at either end, so effects scaled by it start without a
// jolt; a quarter of the way gives about 0.16.
float Smoothstep(float a, float b, float x) {
  float t = Mathf::InverseLerp(a, b, x);
  return t * t * (3.0f - 2.0f * t);
}
}  // namespace

host::HostBody* CarController::body() const { return sceneObject().GetComponent<host::HostBody>(); }

void CarController::OnStart() {
  mass = std::max(mass, 1.0f);
  // RunDrivetrain divides the step by this number, so it must be at least 1.
  substeps = std::clamp(substeps, 1, 32);
  // Gear lookups clamp to 1 through the list's size and then index it, which needs at least one
  // entry.
  if (gearRatios.empty()) gearRatios = {1.0f};
  for (float& g : gearRatios) g = std::max(g, 0.05f);
  // RunDrivetrain clamps the engine speed between idle and just above the redline, so the two
  // bounds must stay in order.
  redlineRpm = std::max(redlineRpm, idleRpm + 500.0f);
  engineRpm = idleRpm;
  ApplyBodySettings();
  FindWheels();
}

void CarController::ApplyBodySettings() {
  host::HostBody* b = body();
  if (!b) return;
  b->mass = mass;
  b->SetCenterOfMass(centerOfMass);
  Vec3 s = inertiaBox;
  // The inertia of a solid box, mass / 12 times the sum of the two other sides squared: 1200 kg
  // and sides 2, 1, 4 give 1700, 2000 and 500.
  b->SetInertiaTensor(Vec3{s.y * s.y + s.z * s.z, s.x * s.x + s.z * s.z, s.x * s.x + s.y * s.y} * (mass / 12.0f));
  b->SetInertiaTensorRotation(host::Quat::identity());
}

const std::vector<CarWheel*>& CarController::wheels() {
  bool lost = false;
  // wheelRefs_ exists to notice wheels that have gone, since the raw pointers in wheels_ cannot
  // tell. It keeps the order of discovery, so its indexes do not match the sorted list.
  for (auto& r : wheelRefs_) lost = lost || !r.get();
  if (wheelsDirty_ || lost) FindWheels();
  return wheels_;
}

void CarController::FindWheels() {
  wheelsDirty_ = false;
  wheelRefs_.clear();
  wheels_.clear();
  driven_.clear();
  for (CarWheel* w : sceneObject().GetComponentsInChildren<CarWheel>(true)) {
    wheelRefs_.emplace_back(w);
    wheels_.push_back(w);
  }
  // Front first, so the steering and the readouts see them in a fixed order.
  std::stable_sort(wheels_.begin(), wheels_.end(), [&](CarWheel* a, CarWheel* b) {
    return transform().InverseTransformPoint(a->transform().position()).z >
           transform().InverseTransformPoint(b->transform().position()).z;
  });
  for (CarWheel* w : wheels_)
    if (w->drive) driven_.push_back(w);
}

// Interpolates between curve points, where x is the engine speed and y a share of maxTorque, and
// holds the end values outside them. Points must ascend in x. Between (1000, 0.6) and (3000, 1.0),
// 2000 rpm gives 0.8 * maxTorque.
float CarController::EngineTorque(float rpm) const {
  if (torqueCurve.empty()) return maxTorque;
  if (rpm <= torqueCurve.front().x) return maxTorque * torqueCurve.front().y;
  for (std::size_t i = 1; i < torqueCurve.size(); ++i) {
    const host::Vec2& a = torqueCurve[i - 1];
    const host::Vec2& b = torqueCurve[i];
    if (rpm <= b.x) return maxTorque * Mathf::Lerp(a.y, b.y, Mathf::InverseLerp(a.x, b.x, rpm));
  }
  return maxTorque * torqueCurve.back().y;
}

// Gives maxSteerAngle at rest, the midpoint at the falloff speed, and approaches
// highSpeedSteerAngle beyond it. With 40, 10 and a falloff of 20, a speed of 20 allows 25 degrees.
float CarController::SteerLimit(float v) const {
  float falloff = std::max(steerFalloffSpeed, 0.1f);
  return highSpeedSteerAngle + (maxSteerAngle - highSpeedSteerAngle) / (1.0f + std::fabs(v) / falloff);
}

// Clears the wheel, gear and engine state held here; the body's own velocity is left to the
// caller.
void CarController::ResetMotion() {
  for (CarWheel* w : wheels()) {
    w->spin = 0.0f;
    w->compression = 0.0f;
    w->steerAngle = 0.0f;
  }
  gear = 1;
  steerAngle = 0.0f;
  engineRpm = idleRpm;
  shiftTimer_ = 0.0f;
}

void CarController::ChooseGear(float dt) {
  const int top = int(gearRatios.size());
  float wheelRadius = wheels_.empty() ? 0.34f : wheels_.back()->radius;
  auto roadRpm = [&](int g) {
    float ratio = g < 0 ? reverseRatio : gearRatios[std::size_t(std::clamp(g, 1, top) - 1)];
    // Uses the size of the velocity, so a sideways slide still counts as road speed. At 20 m/s,
    // radius 0.34, ratio 1.5 and final drive 4, this is about 3370 rpm.
    return speed / wheelRadius * ratio * finalDrive * kRadPerSecToRpm;
  };
  // Direction: the brake pedal reverses once the car has stopped, and the
  // throttle takes it forwards again.
  if (gear >= 1 && brake > 0.1f && throttle <= 0.0f && forwardSpeed < 0.8f) {
    gear = -1;
  } else if (gear < 0 && throttle > 0.1f && forwardSpeed > -0.8f) {
    gear = 1;
  }
  if (gear < 0) {
    // OnFixedStep reloads both pedals from the input every step, so the swap must be repeated each
    // time. The direction tests above therefore see the pedals as pressed.
    std::swap(throttle, brake);  // in reverse the lower pedal drives
    return;
  }
  // No further shift starts until the timer runs out, and RunDrivetrain cuts the engine torque
  // meanwhile.
  if (shiftTimer_ > 0.0f) {
    shiftTimer_ -= dt;
    return;
  }
  // Gears follow the road speed, not spinning wheels, so a drift on the
  // limiter keeps its gear.
  if (gear < top && roadRpm(gear) > upshiftRpm) {
    ++gear;
    shiftTimer_ = shiftTime;
  } else if (gear > 1 && roadRpm(gear) < downshiftRpm && roadRpm(gear - 1) < upshiftRpm * 0.9f) {
    // The 0.9 margin keeps the lower gear from shifting straight back up: with upshiftRpm at 6000
    // it must turn below 5400.
    --gear;
    shiftTimer_ = shiftTime * 0.5f;
  }
}

void CarController::Steer(float dt) {
  float target = std::clamp(input.steer, -1.0f, 1.0f) * SteerLimit(speed);
  if (forwardSpeed > 3.0f) target += counterSteerAssist * driftAngle;
  // The assist may push the target past SteerLimit, but not past the full steering angle.
  target = std::clamp(target, -maxSteerAngle, maxSteerAngle);
  steerAngle = Mathf::MoveTowards(steerAngle, target, steerSpeed * dt);
  for (CarWheel* w : wheels_)
    if (w->steer) w->steerAngle = steerAngle;
}

void CarController::RunDrivetrain(float dt) {
  const int n = substeps;
  const float h = dt / float(n);
  // The negative reverse ratio turns positive throttle into backward wheel torque, and backward
  // wheel spin into a positive engine speed.
  const float ratio = gear < 0 ? -reverseRatio : gearRatios[std::size_t(std::clamp(gear, 1, int(gearRatios.size())) - 1)];
  const float overall = ratio * finalDrive;
  const bool shifting = shiftTimer_ > 0.0f;
  // At least 1, so a car without driven wheels does not divide by zero.
  const float nDriven = float(std::max<std::size_t>(driven_.size(), 1));
  // Going straight the engine may only spin the wheels a little past their
  // peak (a launch, not a burnout); steering or sliding lifts the limit, so
  // power still breaks the rear loose in a corner.
  const float straightness = (1.0f - Mathf::InverseLerp(0.15f, 0.5f, std::fabs(input.steer))) *
                             (1.0f - Mathf::InverseLerp(4.0f, 12.0f, std::fabs(driftAngle)));
  for (int i = 0; i < n; ++i) {
    float wheelSpin = 0.0f;
    for (CarWheel* w : driven_) wheelSpin += w->spin;
    wheelSpin /= nDriven;
    float wheelRpm = wheelSpin * overall * kRadPerSecToRpm;
    // Below idle the clutch slips and the engine runs on its own.
    bool engaged = !shifting && !handbrake && wheelRpm >= idleRpm;
    // With the clutch open the throttle alone sets the speed: idle 900 and redline 7000 give 3850
    // rpm at full throttle.
    float rpm = engaged ? wheelRpm : idleRpm + throttle * (0.55f * redlineRpm - idleRpm);
    float engine = 0.0f;
    if (!shifting && !handbrake) {
      // Acts as the rev limiter: at or above the redline the throttle adds no torque.
      if (rpm < redlineRpm) engine = throttle * EngineTorque(rpm);
      if (engaged && throttle <= 0.0f) engine -= engineBraking * Mathf::Clamp01(rpm / redlineRpm);
    }
    float driveTorque = engine * overall * drivetrainEfficiency / nDriven;
    // The product is positive only when torque pushes in the gear's own direction, so engine
    // braking is not reduced here.
    if (straightness > 0.0f && driveTorque * overall > 0.0f && launchSlip > 0.0f) {
      float worst = 0.0f, direction = overall > 0.0f ? 1.0f : -1.0f;
      for (CarWheel* w : driven_) worst = std::max(worst, w->slip.slipRatio * direction);
      // With launchSlip 0.1, a slip of 0.15 gives 0.5 and halves the torque on a straight; from
      // 0.2 upwards it is cut completely.
      float over = (worst - launchSlip) / launchSlip;
      driveTorque *= 1.0f - straightness * Mathf::Clamp01(over);
    }
    // The engine feels heavier to the wheels by the square of the gearing: 0.2 at an overall ratio
    // of 12, shared by two wheels, adds 14.4 to each. An open clutch adds nothing.
    float reflected = engaged ? engineInertia * overall * overall / nDriven : 0.0f;
    for (CarWheel* w : wheels_) {
      // The foot brake keeps each wheel near its peak (no lock-ups); the
      // handbrake locks the rear on purpose.
      float foot = brake * w->brakeTorque;
      if (absSlip > 0.0f && w->slip.slipRatio < -absSlip) foot *= 0.25f;
      // Added after the slip reduction, so the handbrake keeps its full torque and can lock the
      // wheel.
      float b = foot + (handbrake && w->handbrake ? w->handbrakeTorque : 0.0f);
      w->SpinSubstep(h, w->drive ? driveTorque : 0.0f, b, w->drive ? reflected : 0.0f);
    }
    // Locked differential: the driven wheels share one speed, momentum kept.
    if (driven_.size() > 1) {
      float sum = 0.0f, inertia = 0.0f;
      for (CarWheel* w : driven_) {
        sum += w->spin * w->inertia;
        inertia += w->inertia;
      }
      // The mean is weighted by inertia: equal wheels spinning at 100 and 60 both leave at 80.
      for (CarWheel* w : driven_) w->spin = sum / inertia;
    }
    // The engine's speed eases towards what the clutch gives it.
    engineRpm = Mathf::Lerp(engineRpm, std::clamp(rpm, idleRpm, redlineRpm * 1.02f), 1.0f - std::exp(-h * 18.0f));
  }
}

void CarController::Help(host::HostBody& b) {
  Vec3 v = b.velocity();
  Vec3 up = transform().up();
  // Air drag and rolling resistance.
  b.AddForce(-v * (dragCoefficient * speed));
  bool anyGround = false;
  for (CarWheel* w : wheels_) anyGround = anyGround || w->grounded;
  // Below 1 m/s the resistance fades with speed, so it does not push a nearly stopped car back and
  // forth.
  if (anyGround && speed > 0.05f) b.AddForce(-v.normalized() * (rollingResistance * mass * kGravity * Mathf::Clamp01(speed)));
  if (!anyGround || speed < 4.0f) return;
  float slide = std::fabs(driftAngle);
  // Spin guard: past the angle, damp the yaw that turns the car further
  // round and pull the nose back towards the travel.
  if (slide > spinGuardAngle) {
    float yawRate = Vec3::Dot(b.angularVelocity(), up);
    // Opposite signs mean the nose is turning further from the travel; a yaw that already closes
    // the angle is not damped.
    bool widening = (driftAngle > 0.0f) == (yawRate < 0.0f);
    float over = Smoothstep(spinGuardAngle, spinGuardAngle + 25.0f, slide);
    // A spring on the excess angle with stiffness strength²/4. Together with damping equal to the
    // strength, that is critical damping once the fade reaches 1, so the nose returns without
    // swinging past.
    float accel = (driftAngle > 0.0f ? 1.0f : -1.0f) * spinGuardStrength * spinGuardStrength * 0.25f * over *
                  (slide - spinGuardAngle) * Mathf::Deg2Rad;
    if (widening) accel -= yawRate * spinGuardStrength * over;
    b.AddTorque(up * accel, host::ForceMode::Acceleration);
  }
  // A little push along the travel while sliding under throttle, so a held
  // drift does not bleed all its speed.
  if (throttle > 0.0f && forwardSpeed > 0.0f) {
    // Zero up to 8 degrees of slide and full from 25. driftBoost is an acceleration, hence the
    // factor of mass when the force is applied.
    float k = driftBoost * throttle * Smoothstep(8.0f, 25.0f, slide);
    Vec3 travel = Vec3::ProjectOnPlane(v, up).normalized();
    b.AddForce(travel * (k * mass));
  }
}

void CarController::OnFixedStep() {
  host::HostBody* b = body();
  if (!b) return;
  // This call also refreshes wheels_ and driven_, so the stages below can loop over them directly.
  if (wheels().empty()) return;
  float dt = host::Time::deltaTime();
  if (!(dt > 0.0f)) return;
  // The scene is searched only once; if no SkidMarks is found, the wheels are handed null from
  // then on.
  if (!marksSearched_) {
    marks_.reset(host::SceneObject::FindObjectOfType<SkidMarks>());
    marksSearched_ = true;
  }

  Vec3 v = b->velocity();
  Vec3 fwd = transform().forward(), right = transform().right();
  speed = v.magnitude();
  forwardSpeed = Vec3::Dot(v, fwd);
  float sideSpeed = Vec3::Dot(v, right);
  // The absolute forward speed keeps the angle within 90 degrees either way, so reversing straight
  // reads 0 and not 180. Equal forward and sideways speeds give 45; below 1 m/s the direction is
  // too uncertain to use.
  driftAngle = speed > 1.0f ? std::atan2(sideSpeed, std::fabs(forwardSpeed)) * Mathf::Rad2Deg : 0.0f;

  DriveInput in = controllable ? input : DriveInput{};
  throttle = Mathf::Clamp01(in.throttle);
  brake = Mathf::Clamp01(in.brake);
  handbrake = in.handbrake;
  ChooseGear(dt);
  // Standing still with no pedal: hold the car.
  if (throttle <= 0.0f && brake <= 0.0f && speed < 0.5f) brake = 0.3f;
  Steer(dt);

  for (CarWheel* w : wheels_) w->Suspension(*b, dt);
  // Anti-roll bars: each axle's pair of wheels (front two, rear two).
  if (wheels_.size() >= 4) {
    auto bar = [&](CarWheel* l, CarWheel* r, float k) {
      // The more compressed side is pushed up and the other down, which resists roll: compressions
      // of 0.08 and 0.03 with a stiffness of 20000 give 1000 N.
      float d = (l->compression - r->compression) * k;
      Vec3 up = transform().up();
      if (l->grounded) b->AddForceAtPosition(up * d, l->hit.point);
      if (r->grounded) b->AddForceAtPosition(up * -d, r->hit.point);
    };
    // Relies on the front-to-rear sort: the first two entries form the front axle and the last two
    // the rear.
    bar(wheels_[0], wheels_[1], antiRollFront);
    bar(wheels_[wheels_.size() - 2], wheels_[wheels_.size() - 1], antiRollRear);
  }
  for (CarWheel* w : wheels_) w->BeginSpin(*b);
  RunDrivetrain(dt);
  // Gets the same substep count that RunDrivetrain has just looped over, so the two must stay
  // equal.
  for (CarWheel* w : wheels_) w->ApplyTyreForce(*b, substeps);
  Help(*b);
  for (CarWheel* w : wheels_) w->UpdateSkid(speed, speed, marks_.get());
}

void CarController::OnFrame() {
  float dt = host::Time::deltaTime();
  // Goes through wheels() and not wheels_, because a frame may come before the next fixed step has
  // noticed a lost wheel.
  for (CarWheel* w : wheels()) w->UpdateVisual(dt);
}

}  // namespace vehicle
