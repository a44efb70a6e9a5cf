/*
 * Runs the media, physics and UI type registrations once per process.
 */
#include "host/app/HostTypes.h"

namespace host {

void RegisterHostTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterMediaTypes();
  RegisterPhysicsTypes();
  RegisterUiTypes();
}

}  // namespace host
