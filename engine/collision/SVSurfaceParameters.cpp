/*
 * Registers the surface settings with the host, with a limit on each number, hands out one shared
 * default surface, and logs the active flags when a component starts. The limits belong to the
 * field registration, so values assigned directly in code do not pass through them.
 */
#include "engine/collision/SVSurfaceParameters.h"

#include <cstdio>

#include "host/scene/ComponentType.h"
#include "host/services/Log.h"

namespace SV {

// Coefficients keep their formulas; values beyond their meaning (a bounce
// above 1 adds energy, 1e30 overflows the rows) are refused on load.
namespace {
constexpr double kMaxCoefficient = 1e6;
}

HOST_DEFINE_COMPONENT(SVSurfaceParameters, "SV.SVSurfaceParameters") {
  t.Field("mode", &SVSurfaceParameters::mode);
  t.Field("mu", &SVSurfaceParameters::mu, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("mu2", &SVSurfaceParameters::mu2, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("rho", &SVSurfaceParameters::rho, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("rho2", &SVSurfaceParameters::rho2, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("rhoN", &SVSurfaceParameters::rhoN, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("bounce", &SVSurfaceParameters::bounce, host::InRange(0, 1));
  // Limited by magnitude rather than to a range from 0, because a negative speed is the way to
  // switch bouncing off.
  t.Field("bounce_vel", &SVSurfaceParameters::bounce_vel, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("soft_erp", &SVSurfaceParameters::soft_erp, host::InRange(0, 1));
  t.Field("soft_cfm", &SVSurfaceParameters::soft_cfm, host::InRange(0, kMaxCoefficient));
  t.Field("motion1", &SVSurfaceParameters::motion1, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("motion2", &SVSurfaceParameters::motion2, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("motionN", &SVSurfaceParameters::motionN, host::MagnitudeUpTo(kMaxCoefficient));
  t.Field("slip1", &SVSurfaceParameters::slip1, host::InRange(0, kMaxCoefficient));
  t.Field("slip2", &SVSurfaceParameters::slip2, host::InRange(0, kMaxCoefficient));
  t.Field("min_depth", &SVSurfaceParameters::min_depth, host::InRange(0, kMaxCoefficient));
}

// Built on the first call with bounce and softness on and friction 0. Callers share the one
// object, so a change made through the reference reaches them all.
SVSurfaceParameters& SVSurfaceParameters::Fallback() {
  // Never destroyed: contacts may still point at it while the program exits.
  static SVSurfaceParameters* fallback = new SVSurfaceParameters();
  return *fallback;
}

void SVSurfaceParameters::OnStart() {
  char hex[9];
  // Eight hex digits and the terminating zero fill the buffer exactly. The default mode, 4 + 16 =
  // 20, prints as 00000014.
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(mode));
  host::Log::Info(std::string("SVSurfaceParameters Start, Mode ") + hex);
}

}  // namespace SV
