#pragma once

namespace SV {

// Registers the demo scenes' components (and the engine's and host's) with
// the host; safe to call more than once.
void RegisterDemoTypes();

// Demo controllers that read the keyboard themselves (the buggy, ...) count
// themselves here while enabled, so that a viewer leaves their keys and the
// scene's own cameras to them.
void ClaimDemoControls(bool on);
int DemoControlsActive();

}  // namespace SV
