#pragma once
// The on-screen driving controls ("vehicle.ControlsCanvas"): touch-style
// buttons for steering left and right, the throttle, the brake and the
// handbrake, held with a finger or the mouse. Put it on the canvas object
// that holds the buttons; hiding that object (pause, result) silences them.
#include "host/scene/Component.h"
#include "host/ui/Selectable.h"

namespace vehicle {

class ControlsCanvas : public host::Component {
  HOST_COMPONENT(ControlsCanvas)

 public:
  // --- settings
  host::Ref<host::Selectable> SteerLeft;
  host::Ref<host::Selectable> SteerRight;
  host::Ref<host::Selectable> Accelerate;
  host::Ref<host::Selectable> Brake;
  host::Ref<host::Selectable> Handbrake;

  // What the buttons ask for now; all zero while hidden.
  float steer() const;
  float throttle() const;
  float brake() const;
  bool handbrake() const;

 private:
  bool Held(const host::Ref<host::Selectable>& button) const;
};

}  // namespace vehicle
