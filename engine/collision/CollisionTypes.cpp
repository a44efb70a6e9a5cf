/*
 * Enters the collision components in the type registry and makes sure the mesh library has a mesh
 * under the name StretchCapsule.
 */
#include <memory>

#include "engine/EngineTypes.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVCapsuleCollider.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/media/MeshJson.h"
#include "host/media/Primitives.h"
#include "host/scene/ComponentType.h"

namespace SV {

// The mesh is built only when the library finds none under that name, so one registered earlier,
// or by a previous call, stays in place.
void RegisterCollisionTypes() {
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  // The base goes in ahead of the colliders; SVBoxCollider, for one, inherits from it in its
  // component definition.
  r.Add<SVCollider>();
  r.Add<SVSphereCollider>();
  r.Add<SVPlaneCollider>();
  r.Add<SVBoxCollider>();
  r.Add<SVCapsuleCollider>();
  r.Add<CapsuleHelper>();
  r.Add<SVRayCollider>();
  r.Add<SVTrimeshCollider>();
  r.Add<SVWheelCollider>();
  r.Add<SVTerrainCollider>();
  r.Add<SVContact>();
  r.Add<SVSurfaceParameters>();
  // The stretchable display mesh the capsule collider sizes (scene files name it).
  if (!host::MeshLibrary::Find("StretchCapsule"))
    host::MeshLibrary::Register("StretchCapsule", std::make_shared<host::Mesh>(host::Primitives::StretchCapsule()));
}

}  // namespace SV
