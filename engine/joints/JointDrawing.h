#pragma once
// Debug lines of a joint for the physics view: its anchor, its axes and,
// where a limit is set, its stops (arcs for angles, marks for lengths) with
// the current coordinate between them. Lines last one frame.
namespace SV {

class SVJoint;

void DrawJoint(SVJoint& joint);

}  // namespace SV
