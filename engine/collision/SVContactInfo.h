#pragma once
// The surface and first friction direction of one contact joint.
#include "host/math/Vec3.h"

namespace SV {

class SVSurfaceParameters;

struct SVContactInfo {
  SVSurfaceParameters* surface = nullptr;  // shared surface component; contacts only reference it
  host::Vec3 fdir1;                        // first friction direction with FDir1; zero means unset
};

}  // namespace SV
