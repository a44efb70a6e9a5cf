/*
 * Registers the demo components with the host and counts the controllers that currently claim the
 * keyboard. Engine types are registered first, then the demo types.
 */
#include "demos/DemoTypes.h"

#include "demos/Buggy1.h"
#include "demos/DemoCameras.h"
#include "demos/DemoTools.h"
#include "demos/FollowBuggy.h"
#include "demos/Hand.h"
#include "demos/PhysicsHand.h"
#include "demos/demo_basket.h"
#include "demos/demo_boxstack.h"
#include "demos/demo_chain.h"
#include "demos/demo_friction.h"
#include "engine/EngineTypes.h"
#include "host/scene/ComponentType.h"

namespace SV {

namespace {
// A count rather than a flag, so that with two controllers enabled, disabling one leaves the claim
// of the other standing.
int g_demoControls = 0;
}  // namespace

// Calls must come in pairs, as from OnEnable and OnDisable, or the count drifts from the number of
// enabled controllers.
void ClaimDemoControls(bool on) { g_demoControls += on ? 1 : -1; }
int DemoControlsActive() { return g_demoControls; }

void RegisterDemoTypes() {
  static bool done = false;
  if (done) return;
  // Set before registering, so a nested call returns at once.
  done = true;
  RegisterEngineTypes();
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  r.Add<Buggy1>();
  r.Add<FollowBuggy>();
  r.Add<demo_basket>();
  r.Add<demo_boxstack>();
  r.Add<demo_chain>();
  r.Add<demo_friction>();
  // The mouse hand, the cameras and the small tools the demo scenes carry.
  r.Add<PhysicsHand>();
  r.Add<Hand>();
  r.Add<MouseCameraControl>();
  r.Add<RTSCamera>();
  r.Add<MTPCamera>();
  r.Add<FlyCamera2D>();
  r.Add<SetJointSpringAndDamping>();
  r.Add<testrbody>();
  r.Add<DemoSceneSwitcher>();
  r.Add<Destruct>();
  r.Add<CameraSavePosRot>();
}

}  // namespace SV
