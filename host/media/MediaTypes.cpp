/*
 * Adds MeshDisplay to the type registry when RegisterMediaTypes is called.
 */
#include "host/app/HostTypes.h"
#include "host/media/MeshDisplay.h"

namespace host {

void RegisterMediaTypes() { TypeRegistry::Instance().Add<MeshDisplay>(); }

}  // namespace host
