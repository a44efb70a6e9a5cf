#include "engine/EngineTypes.h"

namespace SV {

void RegisterCollisionTypes() {}

}  // namespace SV
