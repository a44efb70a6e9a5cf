#pragma once
// A joint's own getters by name, for tools that print or show them
// (solvane-sim --joints, the viewer): "angle", "angleRate", "position", ...,
// each in its getter's units (angles in degrees, rates of angles in radians
// per second, lengths in world units).
#include <array>
#include <span>

namespace SV {

class SVJoint;

struct JointReading {
  const char* name;
  float value;
};

using JointReadings = std::array<JointReading, 6>;

// Fills `out` with the readings of the joint's type; none for a type without
// getters (ball, fixed, contacts).
std::span<const JointReading> ReadJoint(SVJoint& joint, JointReadings& out);

}  // namespace SV
