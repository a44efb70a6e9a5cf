#pragma once
// Tyre forces from slip. The tyre's grip follows one curve of the combined
// slip: it rises steeply, peaks at the peak slip ratio (forwards) and the peak
// slip angle (sideways), and falls off beyond towards the sliding grip. Past
// the peak the tyre gives less the more it slides, which is what lets the
// rear break loose under power or the handbrake and lets a drift be held.
//
//   normalised slips  sx = slip ratio / peak ratio,  sy = tan(slip angle) / tan(peak angle)
//   combined slip     s  = |(sx, sy)|
//   grip              g(s) = s (2 - s)                                  for s <= 1
//                     g(s) = slide + (1 - slide) / (1 + (falloff (s - 1))^2)   beyond
//   forces            (Fx, Fy) = -mu N g(s) (sx, sy) / s   (Fx with the sign of the slip ratio)
//
// Units: newtons, metres, seconds, radians.
#include "host/scene/FieldInfo.h"

namespace vehicle {

struct TyreSettings {
  float peakGrip = 1.05f;       // friction coefficient at the peak of the curve
  float slideGrip = 0.72f;      // fraction of the peak left when sliding fully
  float peakSlipRatio = 0.11f;  // longitudinal slip at the peak
  float peakSlipAngle = 7.5f;   // degrees, lateral slip at the peak
  float falloff = 0.9f;         // how fast grip falls past the peak (per unit of normalised slip)
  float lowSpeed = 2.0f;        // m/s: below it slips are measured against this speed
};
HOST_RECORD(TyreSettings);

struct TyreSlip {
  float slipRatio = 0.0f;  // (wheel surface speed - ground speed) / ground speed
  float slipAngle = 0.0f;  // radians, positive when the contact moves to the tyre's right
  float combined = 0.0f;   // normalised combined slip s (1 = at the peak)
};

struct TyreForce {
  float longitudinal = 0.0f;  // along the tyre's heading, newtons
  float lateral = 0.0f;       // along the tyre's right, newtons
};

class TyreModel {
 public:
  // Grip fraction g(s) of the peak for a normalised combined slip.
  static float GripCurve(float combinedSlip, const TyreSettings& t);
  // Slips of a tyre whose contact moves at (forwardSpeed, sideSpeed) over the
  // ground while its surface turns at surfaceSpeed (wheel spin times radius).
  static TyreSlip Slip(float forwardSpeed, float sideSpeed, float surfaceSpeed, const TyreSettings& t);
  // Forces of the ground on the tyre for a given slip and load (newtons).
  static TyreForce Force(const TyreSlip& slip, float load, const TyreSettings& t);
};

}  // namespace vehicle
