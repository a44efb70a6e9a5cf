#include "host/app/HostTypes.h"

namespace host {

void RegisterMediaTypes() {}

}  // namespace host
