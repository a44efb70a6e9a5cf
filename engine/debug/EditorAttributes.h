#pragma once
// Markers for a property editor, with no run-time behaviour. A field table
// may name them next to a field to ask an editor for a special display.
namespace SV {

// Shows a flags enumeration as a multi-selection (SVSurfaceParameters::mode).
struct EnumFlagsFieldAttribute {};

// Shows a 4 x 4 matrix as its upper-left 3 x 3 block (the inertia of SVMass).
struct Matrix3x3Attribute {};

// Marks a bounds field to be drawn as a box in the editor's scene view.
struct BoundsDrawAttribute {};

}  // namespace SV
