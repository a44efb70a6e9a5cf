#pragma once
// Registers the car-controller package's component types with the host.
namespace vehicle {

void RegisterVehicleTypes();

}  // namespace vehicle
