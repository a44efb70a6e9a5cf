#pragma once
// The driver's controls for a CarController on the same object
// ("vehicle.CarInput"): the host's named axes and buttons (keyboard arrows
// and WASD, Space for the handbrake; a game controller's left stick,
// triggers and buttons) and the on-screen ControlsCanvas, the strongest of
// them winning. Runs before the controller in every fixed step.
#include <string>

#include "host/scene/Component.h"

namespace vehicle {

class CarController;
class ControlsCanvas;

class CarInput : public host::Component {
  HOST_COMPONENT(CarInput)

 public:
  // --- settings
  std::string steerAxis = "Horizontal";
  std::string pedalAxis = "Vertical";       // up drives, down brakes (and reverses)
  std::string throttleAxis = "Throttle";    // controller trigger, 0..1; empty for none
  std::string brakeAxis = "Brake";          // controller trigger, 0..1; empty for none
  std::string handbrakeButton = "Handbrake";
  float touchSteerSpeed = 4.0f;             // per second, how fast a held steering button turns in
  host::Ref<ControlsCanvas> controls;       // on-screen controls, optional
  bool useDevices = true;                   // false: only the on-screen controls (and scripts) drive

  void OnStart() override;
  void OnFixedStep() override;

 private:
  // The names the host's bindings know (an unset one is skipped, not an error per step).
  bool Bound(const std::string& name) const;
  bool steerBound_ = false, pedalBound_ = false, throttleBound_ = false, brakeBound_ = false, handbrakeBound_ = false;
  float touchSteer_ = 0.0f;
};

}  // namespace vehicle
