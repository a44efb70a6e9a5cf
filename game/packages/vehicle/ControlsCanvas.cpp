/*
 * Turns the held state of the on-screen buttons into driving values, read afresh on every call
 * with nothing stored between calls.
 */
#include "game/packages/vehicle/ControlsCanvas.h"

#include "host/scene/ComponentType.h"

namespace vehicle {

HOST_DEFINE_COMPONENT(ControlsCanvas, "vehicle.ControlsCanvas") {
  t.Field("SteerLeft", &ControlsCanvas::SteerLeft);
  t.Field("SteerRight", &ControlsCanvas::SteerRight);
  t.Field("Accelerate", &ControlsCanvas::Accelerate);
  t.Field("Brake", &ControlsCanvas::Brake);
  t.Field("Handbrake", &ControlsCanvas::Handbrake);
}

// An unassigned button counts as released, and so does one that is disabled or whose canvas is.
bool ControlsCanvas::Held(const host::Ref<host::Selectable>& button) const {
  const host::Selectable* s = button.get();
  return isActiveAndEnabled() && s && s->isActiveAndEnabled() && s->pressed;
}

// Holding both sides cancels out to 0.
float ControlsCanvas::steer() const { return (Held(SteerRight) ? 1.0f : 0.0f) - (Held(SteerLeft) ? 1.0f : 0.0f); }
float ControlsCanvas::throttle() const { return Held(Accelerate) ? 1.0f : 0.0f; }
float ControlsCanvas::brake() const { return Held(Brake) ? 1.0f : 0.0f; }
bool ControlsCanvas::handbrake() const { return Held(Handbrake); }

}  // namespace vehicle
