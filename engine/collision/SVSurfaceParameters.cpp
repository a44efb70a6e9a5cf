#include "engine/collision/SVSurfaceParameters.h"

#include <cstdio>

#include "host/scene/ComponentType.h"
#include "host/services/Log.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVSurfaceParameters, "SV.SVSurfaceParameters") {
  t.Field("mode", &SVSurfaceParameters::mode);
  t.Field("mu", &SVSurfaceParameters::mu);
  t.Field("mu2", &SVSurfaceParameters::mu2);
  t.Field("rho", &SVSurfaceParameters::rho);
  t.Field("rho2", &SVSurfaceParameters::rho2);
  t.Field("rhoN", &SVSurfaceParameters::rhoN);
  t.Field("bounce", &SVSurfaceParameters::bounce);
  t.Field("bounce_vel", &SVSurfaceParameters::bounce_vel);
  t.Field("soft_erp", &SVSurfaceParameters::soft_erp);
  t.Field("soft_cfm", &SVSurfaceParameters::soft_cfm);
  t.Field("motion1", &SVSurfaceParameters::motion1);
  t.Field("motion2", &SVSurfaceParameters::motion2);
  t.Field("motionN", &SVSurfaceParameters::motionN);
  t.Field("slip1", &SVSurfaceParameters::slip1);
  t.Field("slip2", &SVSurfaceParameters::slip2);
  t.Field("min_depth", &SVSurfaceParameters::min_depth);
}

SVSurfaceParameters& SVSurfaceParameters::Fallback() {
  // Never destroyed: contacts may still point at it while the program exits.
  static SVSurfaceParameters* fallback = new SVSurfaceParameters();
  return *fallback;
}

void SVSurfaceParameters::OnStart() {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(mode));
  host::Log::Info(std::string("SVSurfaceParameters Start, Mode ") + hex);
}

}  // namespace SV
