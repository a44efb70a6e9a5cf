#pragma once
// What a component is told when a solid volume of its object starts touching
// another solid volume (OnHostCollision). One report per pair of volumes, on
// the first host step of their contact, to the objects of both volumes (and to
// the object of each one's host body when that is another object).
#include <vector>

#include "host/math/Vec3.h"

namespace host {

class HostBody;
class SceneObject;
class Volume;

struct HostContactPoint {
  Vec3 point;                 // world position, midway between the two surfaces
  Vec3 normal;                // unit, from the other volume towards this one
  float separation = 0.0f;    // distance between the surfaces; negative when they interpenetrate
  Volume* thisVolume = nullptr;
  Volume* otherVolume = nullptr;
};

struct HostCollision {
  SceneObject* sceneObject = nullptr;  // the object of the other volume
  Volume* volume = nullptr;            // the other volume
  HostBody* body = nullptr;            // the other volume's host body, null for a static volume
  Volume* thisVolume = nullptr;        // the receiving side's volume
  HostBody* thisBody = nullptr;        // the receiving side's host body, null for a static volume
  // Velocity of the receiving side minus that of the other side, both taken
  // before the step in which they met (static sides count as still).
  Vec3 relativeVelocity;
  // Sum of the impulses the solver applied at the contacts, along the normals.
  Vec3 impulse;
  std::vector<HostContactPoint> contacts;
};

}  // namespace host
