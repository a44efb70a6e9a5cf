#pragma once
// Registers every component type of the host layer with the type registry.
// Each area keeps its own list; the backends (headless host, window) call them
// all once, since they sit above every area. Defined in host/headless.
namespace host {

void RegisterHostTypes();     // all of the below
void RegisterMediaTypes();    // host/media
void RegisterPhysicsTypes();  // host/physics
void RegisterUiTypes();       // host/ui

}  // namespace host
