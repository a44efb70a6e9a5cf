#pragma once
// Registers every component type of the engine with the host's type registry.
namespace SV {

void RegisterEngineTypes();     // all of the engine's types, including the below
void RegisterCollisionTypes();  // engine/collision

}  // namespace SV
