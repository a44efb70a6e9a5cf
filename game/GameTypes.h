#pragma once
// Registers every component type of the game with the host's type registry
// and the car models with the mesh library.
namespace game {

void RegisterGameTypes();

}  // namespace game
