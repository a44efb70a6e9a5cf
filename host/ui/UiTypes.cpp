#include "host/app/HostTypes.h"

namespace host {

void RegisterUiTypes() {}

}  // namespace host
