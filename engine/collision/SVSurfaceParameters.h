#pragma once
// How the contacts of a surface behave: friction, restitution, softness,
// surface motion, slip and rolling resistance, each switched on by a Mode flag.
// By default every contact uses the one surface on the world's object; a
// collider's contact-setup handler may give a contact another.
#include <cstdint>

#include "host/scene/Component.h"
#include "host/scene/FieldInfo.h"

namespace SV {

class SVSurfaceParameters : public host::Component {
  HOST_COMPONENT(SVSurfaceParameters)

 public:
  enum Mode : std::int32_t {
    AxisDependant = 1,  // second-direction and rolling coefficients from mu2, rho2, rhoN
    FDir1 = 2,          // first tangent from the contact's fdir1 when it is set
    Bounce = 4,         // restitution on the normal row
    SoftERP = 8,        // normal row uses soft_erp
    SoftCFM = 16,       // normal row uses soft_cfm
    Motion1 = 32,       // first friction row targets motion1
    Motion2 = 64,       // second friction row targets motion2
    MotionN = 128,      // normal row targets motionN in addition
    Slip1 = 256,        // first friction row's softness is slip1
    Slip2 = 512,        // second friction row's softness is slip2
    Rolling = 1024,     // rolling friction rows
    Approx1_1 = 2048,   // first friction (and rolling) bounds scale with the normal force
    Approx1_2 = 4096,   // the same for the second tangent
    Approx1_N = 8192,   // the same for the rolling row about the normal
  };

  // Settings
  Mode mode = Mode(Bounce | SoftCFM);  // which optional behaviours are on
  float mu = 0.0f;          // friction of the first tangent (and the second unless AxisDependant)
  float mu2 = 0.0f;         // friction of the second tangent with AxisDependant
  float rho = 0.0f;         // rolling friction about the first tangent (and the others unless AxisDependant)
  float rho2 = 0.0f;        // rolling friction about the second tangent with AxisDependant
  float rhoN = 0.0f;        // spinning friction about the normal with AxisDependant
  float bounce = 0.1f;      // restitution, 0 none, 1 full
  float bounce_vel = 0.1f;  // minimum approach speed for bouncing; negative disables it
  float soft_erp = 0.0f;    // error reduction of the normal row with SoftERP
  float soft_cfm = 0.01f;   // softness of the normal row with SoftCFM
  float motion1 = 0.0f;     // surface speed along the first tangent with Motion1
  float motion2 = 0.0f;     // surface speed along the second tangent with Motion2
  float motionN = 0.0f;     // surface speed along the normal with MotionN
  float slip1 = 0.0f;       // force-dependent slip of the first friction row with Slip1
  float slip2 = 0.0f;       // force-dependent slip of the second friction row with Slip2
  float min_depth = 0.0f;   // penetration left uncorrected by the normal row

  bool Has(Mode flag) const { return (mode & flag) != 0; }

  void SetMode(std::int32_t flags) { mode = Mode(flags); }

  // Surface used when the world's object carries none (or a handler cleared a
  // contact's surface): the defaults above. Shared, never destroyed.
  static SVSurfaceParameters& Fallback();

  void OnStart() override;
};

HOST_FLAGS(SVSurfaceParameters::Mode, AxisDependant, FDir1, Bounce, SoftERP, SoftCFM, Motion1, Motion2, MotionN,
           Slip1, Slip2, Rolling, Approx1_1, Approx1_2, Approx1_N)

}  // namespace SV
