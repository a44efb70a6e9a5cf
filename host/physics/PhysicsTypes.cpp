#include "host/app/HostTypes.h"

namespace host {

void RegisterPhysicsTypes() {}

}  // namespace host
