#pragma once
// The surface and first friction direction of one contact joint.
#include "host/math/Vec3.h"
#include "host/scene/Ref.h"

namespace SV {

class SVSurfaceParameters;

struct SVContactInfo {
  // Shared surface component; contacts only reference it, and one destroyed
  // while a contact still names it reads as none (the fallback surface).
  host::Ref<SVSurfaceParameters> surface;
  host::Vec3 fdir1;                        // first friction direction with FDir1; zero means unset
};

}  // namespace SV
