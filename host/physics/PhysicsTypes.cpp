/*
 * Adds the three concrete volume shapes and the body component to the shared type registry; plain
 * Volume is not added.
 */
#include "host/app/HostTypes.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"

namespace host {

void RegisterPhysicsTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Add<BoxVolume>();
  r.Add<SphereVolume>();
  r.Add<CapsuleVolume>();
  r.Add<HostBody>();
}

}  // namespace host
