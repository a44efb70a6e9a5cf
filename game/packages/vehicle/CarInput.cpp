/*
 * Merges device input and on-screen buttons into one DriveInput per fixed step and hands it to the
 * CarController on the same object. OnStart looks up once which configured names have bindings,
 * and OnFixedStep trusts those flags from then on. The result replaces the controller's whole
 * input, so a value another script wrote there earlier is lost.
 */
#include "game/packages/vehicle/CarInput.h"

#include <algorithm>
#include <cmath>

#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/ControlsCanvas.h"
#include "host/input/Input.h"
#include "host/math/Mathf.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace vehicle {

HOST_DEFINE_COMPONENT(CarInput, "vehicle.CarInput") {
  t.Field("steerAxis", &CarInput::steerAxis);
  t.Field("pedalAxis", &CarInput::pedalAxis);
  t.Field("throttleAxis", &CarInput::throttleAxis);
  t.Field("brakeAxis", &CarInput::brakeAxis);
  t.Field("handbrakeButton", &CarInput::handbrakeButton);
  t.Field("touchSteerSpeed", &CarInput::touchSteerSpeed);
  t.Field("controls", &CarInput::controls);
  t.Field("useDevices", &CarInput::useDevices);
  t.Order(0);  // before the controller (10)
}

namespace {
// The value of larger size, keeping its sign.
float Stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

bool CarInput::Bound(const std::string& name) const {
  if (name.empty()) return false;
  for (const host::AxisBinding& b : host::Input::settings().axes)
    if (b.name == name) return true;
  return false;
}

// The answers are cached, so an axis renamed or bound after the start goes unnoticed until OnStart
// runs again.
void CarInput::OnStart() {
  steerBound_ = Bound(steerAxis);
  pedalBound_ = Bound(pedalAxis);
  throttleBound_ = Bound(throttleAxis);
  brakeBound_ = Bound(brakeAxis);
  handbrakeBound_ = Bound(handbrakeButton);
}

void CarInput::OnFixedStep() {
  CarController* car = sceneObject().GetComponent<CarController>();
  if (!car) return;
  DriveInput in;
  if (useDevices) {
    using host::Input;
    in.steer = steerBound_ ? Input::GetAxis(steerAxis) : 0.0f;
    float pedal = pedalBound_ ? Input::GetAxis(pedalAxis) : 0.0f;
    // One signed axis serves both pedals: -0.6 gives throttle 0 and brake 0.6.
    in.throttle = std::max(0.0f, pedal);
    in.brake = std::max(0.0f, -pedal);
    if (throttleBound_) in.throttle = std::max(in.throttle, Input::GetAxis(throttleAxis));
    if (brakeBound_) in.brake = std::max(in.brake, Input::GetAxis(brakeAxis));
    // Without a "Handbrake" binding, Space still pulls it.
    in.handbrake = handbrakeBound_ ? Input::GetButton(handbrakeButton) : Input::GetKey(host::KeyCode::Space);
  }
  if (const ControlsCanvas* c = controls.get()) {
    float dt = host::Time::deltaTime();
    float target = c->steer();
    // A held button turns in gradually, like a key; letting go centres faster.
    float rate = touchSteerSpeed * (target == 0.0f ? 1.5f : 1.0f);
    // At the default speed of 4 and a 0.02 s step, a held button adds 0.08 a step and reaches full
    // lock in 0.25 s. Release runs at 6 per second, about 0.17 s back to centre.
    touchSteer_ = host::Mathf::MoveTowards(touchSteer_, target, rate * dt);
    // Steering is signed, so the larger size wins, not the larger value: 0.3 against -0.8 gives
    // -0.8.
    in.steer = Stronger(in.steer, touchSteer_);
    in.throttle = std::max(in.throttle, c->throttle());
    in.brake = std::max(in.brake, c->brake());
    in.handbrake = in.handbrake || c->handbrake();
  }
  in.steer = std::clamp(in.steer, -1.0f, 1.0f);
  in.throttle = host::Mathf::Clamp01(in.throttle);
  in.brake = host::Mathf::Clamp01(in.brake);
  car->input = in;
}

}  // namespace vehicle
