#pragma once
// White-box access to the world's pools, pending lists and solver arrays, for
// the tests that check them. Tools use the world's read-only view instead.
#include <memory>
#include <vector>

#include "engine/core/SVEngine.h"

namespace SV::testing {

struct WorldAccess {
  static const QuickStepperStruct2& p2(const SVEngine& w) { return w.p2; }
  static std::vector<SVCollision*>& collisions(SVEngine& w) { return w.collisions; }
  static std::vector<SVContact*>& contactsPool(SVEngine& w) { return w.contactsPool; }
  static std::vector<std::unique_ptr<SVCollision>>& collisionsPool(SVEngine& w) { return w.collisionsPool; }
  static int& maxNumContacts(SVEngine& w) { return w.maxNumContacts; }
  static int& maxNumCollisions(SVEngine& w) { return w.maxNumCollisions; }
  static int currentCollision(const SVEngine& w) { return w.currentCollision; }
  static auto& resetScales(SVEngine& w) { return w.resetScales; }
  static auto& collidersToInitAfterResetScales(SVEngine& w) { return w.collidersToInitAfterResetScales; }
  static auto& rigidbodiesToSetMassOn(SVEngine& w) { return w.rigidbodiesToSetMassOn; }
  static auto& jointsToInitAfterResetScales(SVEngine& w) { return w.jointsToInitAfterResetScales; }
  static QuickStepParameters& qs(SVEngine& w) { return w.qs; }
};

}  // namespace SV::testing
