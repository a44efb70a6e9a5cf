/*
 * Enters the engine's component types in the host's shared type registry with a single call. Each
 * class is passed as a template argument, and the collision types follow through a function of
 * their own. A static flag lets only the first call do the work.
 */
#include "engine/EngineTypes.h"

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/bodies/SVResetScale.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/bodies/SVTimeSettings.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/DrawSVDistance.h"
#include "engine/debug/FileLogger.h"
#include "engine/debug/Logo.h"
#include "engine/debug/SVDebugOverlay.h"
#include "engine/debug/SVDrawDirection.h"
#include "engine/debug/SVDrawPosition.h"
#include "engine/debug/SVGUI.h"
#include "engine/debug/SVProfiler.h"
#include "engine/debug/ShowAutodisabled.h"
#include "engine/debug/ShowHostSleeping.h"
#include "engine/joints/SVBall.h"
#include "engine/joints/SVDistance.h"
#include "engine/joints/SVFixed.h"
#include "engine/joints/SVHinge.h"
#include "engine/joints/SVHinge2.h"
#include "engine/joints/SVHinge3.h"
#include "engine/joints/SVSlider.h"
#include "engine/joints/SVUniversal.h"
#include "engine/joints/SVWheelJoint.h"
#include "host/scene/ComponentType.h"

namespace SV {

void RegisterEngineTypes() {
  static bool done = false;
  if (done) return;
  // The flag goes up before the first Add, so a call made from within the registration also
  // returns at once.
  done = true;
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  r.Add<SVEngine>();
  r.Add<SVMassBehaviour>();
  r.Add<SVRigidbody>();
  r.Add<SVResetScale>();
  r.Add<SVTimeSettings>();
  r.Add<SVJoint>();
  r.Add<SVBall>();
  r.Add<SVFixed>();
  r.Add<SVHinge>();
  r.Add<SVSlider>();
  r.Add<SVWheelJoint>();
  r.Add<SVHinge2>();
  r.Add<SVHinge3>();
  r.Add<SVUniversal>();
  r.Add<SVDistance>();
  r.Add<SVGUI>();
  r.Add<SVProfiler>();
  r.Add<FileLogger>();
  r.Add<LogoGUI>();
  r.Add<SVDrawDirection>();
  r.Add<SVDrawPosition>();
  r.Add<ShowAutodisabled>();
  r.Add<ShowHostSleeping>();
  r.Add<SVDebugOverlay>();
  r.Add<DrawSVDistance>();
  // The flag is local to this function, so calling RegisterCollisionTypes directly is not covered
  // by it.
  RegisterCollisionTypes();
}

}  // namespace SV
