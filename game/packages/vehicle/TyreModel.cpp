/*
 * Turns wheel and ground speeds into slips, and slips with a load into ground forces. The
 * functions keep no state: Slip's result feeds Force, which scales both axes by one shared
 * GripCurve value.
 */
#include "game/packages/vehicle/TyreModel.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {
constexpr float kDeg2Rad = 0.017453292f;
}

HOST_DEFINE_RECORD(TyreSettings) {
  r.Field("peakGrip", &TyreSettings::peakGrip);
  r.Field("slideGrip", &TyreSettings::slideGrip);
  r.Field("peakSlipRatio", &TyreSettings::peakSlipRatio);
  r.Field("peakSlipAngle", &TyreSettings::peakSlipAngle);
  r.Field("falloff", &TyreSettings::falloff);
  r.Field("lowSpeed", &TyreSettings::lowSpeed);
}

// Both branches give 1 at s = 1. With the default settings s = 0.5 gives 0.75, and s = 2 gives
// 0.72 + 0.28 / 1.81, about 0.87.
float TyreModel::GripCurve(float s, const TyreSettings& t) {
  s = std::fabs(s);
  if (s <= 1.0f) return s * (2.0f - s);
  float d = t.falloff * (s - 1.0f);
  float slide = std::clamp(t.slideGrip, 0.0f, 1.0f);
  return slide + (1.0f - slide) / (1.0f + d * d);
}

TyreSlip TyreModel::Slip(float forwardSpeed, float sideSpeed, float surfaceSpeed, const TyreSettings& t) {
  TyreSlip s;
  // The floor keeps slips finite at standstill: at 0.5 m/s with lowSpeed 2, slips are divided by
  // 2.
  float ground = std::max(std::fabs(forwardSpeed), std::max(t.lowSpeed, 0.1f));
  s.slipRatio = (surfaceSpeed - forwardSpeed) / ground;
  s.slipAngle = std::atan2(sideSpeed, ground);
  float sx = s.slipRatio / std::max(t.peakSlipRatio, 1e-3f);
  float sy = (sideSpeed / ground) / std::tan(std::max(t.peakSlipAngle, 0.1f) * kDeg2Rad);
  s.combined = std::sqrt(sx * sx + sy * sy);
  return s;
}

TyreForce TyreModel::Force(const TyreSlip& slip, float load, const TyreSettings& t) {
  TyreForce f;
  // Written negated so that a NaN load also yields zero force.
  if (!(load > 0.0f)) return f;
  float sx = slip.slipRatio / std::max(t.peakSlipRatio, 1e-3f);
  // The tangent undoes Slip's atan2, giving sideSpeed / ground again.
  float sy = std::tan(slip.slipAngle) / std::tan(std::max(t.peakSlipAngle, 0.1f) * kDeg2Rad);
  float s = std::sqrt(sx * sx + sy * sy);
  // g(s) / s stays finite at s = 0, where it tends to 2.
  float perSlip = s > 1e-6f ? GripCurve(s, t) / s : 2.0f;
  float scale = t.peakGrip * load * perSlip;
  f.longitudinal = scale * sx;
  f.lateral = -scale * sy;
  return f;
}

}  // namespace vehicle
