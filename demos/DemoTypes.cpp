#include "demos/DemoTypes.h"

#include "demos/Buggy1.h"
#include "demos/FollowBuggy.h"
#include "demos/demo_chain.h"
#include "demos/demo_friction.h"
#include "engine/EngineTypes.h"
#include "host/scene/ComponentType.h"

namespace SV {

namespace {
int g_demoControls = 0;
}  // namespace

void ClaimDemoControls(bool on) { g_demoControls += on ? 1 : -1; }
int DemoControlsActive() { return g_demoControls; }

void RegisterDemoTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterEngineTypes();
  host::TypeRegistry& r = host::TypeRegistry::Instance();
  r.Add<Buggy1>();
  r.Add<FollowBuggy>();
  r.Add<demo_chain>();
  r.Add<demo_friction>();
}

}  // namespace SV
