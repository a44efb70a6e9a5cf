#pragma once
// Pair record: the two colliders of one reported overlap and the contact
// points their test found, valid from the overlap report until the world's
// next pass clears it. Pooled and reused by the world.
#include "engine/collision/CollisionSwitch.h"
#include "engine/collision/SVContactGeom.h"

namespace SV {

class SVCollider;
class SVEngine;

class SVCollision {
 public:
  static constexpr int NUMC_MASK = 65535;  // kept for compatibility; contacts are not capped
  // Points a new record has room for: a box pair's most. Records are pooled
  // and handed to any pair, so most pairs never grow their list.
  static constexpr int RESERVED_POINTS = 4;

  SVCollision() { contactGeoms.reserve(RESERVED_POINTS); }

  // Cleared by the world when a collider of the pair leaves it before the next pass.
  SVCollider* col0 = nullptr;    // first collider: the one whose pair test ran
  SVCollider* col1 = nullptr;    // second collider
  ContactGeomList contactGeoms;  // contact points of this pair, normals from col1 towards col0

  void Set(SVCollider* c0, SVCollider* c1);
  void Clear();
  // Runs col0's pair test, or col1's after swapping the two when only col1
  // can handle the pair; returns the number of points found.
  int GenerateContactGeoms_Managed();
  // Direct query outside the world step; the caller owns and clears the record.
  int Collide(SVCollider* c0, SVCollider* c1);
  // Turns every contact point into a pooled contact joint attached to the bodies.
  void SetupContact(SVEngine& world);
  // Linear velocity of col0's body minus that of col1's body (zero without one).
  Vec3 RelativeVelocity() const;
};

}  // namespace SV
