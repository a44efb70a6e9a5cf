#include "engine/EngineTypes.h"

namespace SV {

void RegisterEngineTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCollisionTypes();
}

}  // namespace SV
