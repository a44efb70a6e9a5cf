/*
 * Adds the package's component types to the host's type registry, once per process.
 */
#include "game/packages/vehicle/VehicleTypes.h"

#include "game/packages/vehicle/CarAudio.h"
#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarInput.h"
#include "game/packages/vehicle/CarWheel.h"
#include "game/packages/vehicle/ControlsCanvas.h"
#include "game/packages/vehicle/SkidMarks.h"
#include "game/packages/vehicle/TyreSmoke.h"
#include "host/scene/ComponentType.h"

namespace vehicle {

void RegisterVehicleTypes() {
  // Repeated calls return here, so each caller that needs the types may call this without checking
  // whether another already did. A new component type of the package needs its own Add below.
  static bool done = false;
  if (done) return;
  done = true;
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  r.Add<CarController>();
  r.Add<CarWheel>();
  r.Add<CarInput>();
  r.Add<ControlsCanvas>();
  r.Add<SkidMarks>();
  r.Add<TyreSmoke>();
  r.Add<CarAudio>();
}

}  // namespace vehicle
