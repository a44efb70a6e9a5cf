#pragma once
// Shape geometry of host volumes without Bullet: world boxes, ray tests and
// mass distribution. Internal to host/physics.
#include <span>

#include "host/math/Quat.h"
#include "host/physics/Volume.h"

namespace host::geom {

// Half-size of the world-axis box around a shape turned by rot.
Vec3 AabbExtents(const ShapeDims& d, const Quat& rot);

// Ray against a shape centred at the origin of its own frame (origin and
// direction in that frame, direction unit length). Hits at 0 <= t <= maxT
// entering the shape from outside; a ray starting inside reports nothing.
bool RayShape(const ShapeDims& d, const Vec3& origin, const Vec3& dir, float maxT, float& t, Vec3& normal);

// Size (volume) of a shape and its inertia per unit mass about its centre,
// along its own axes.
float ShapeVolume(const ShapeDims& d);
Vec3 UnitInertia(const ShapeDims& d);

// One solid part of a body, posed in the body's frame.
struct MassPart {
  ShapeDims dims;
  Vec3 position;
  Quat rotation;
};

struct MassDistribution {
  Vec3 centerOfMass;
  Vec3 inertia;   // principal moments
  Quat rotation;  // principal axes in the body's frame
};

// Mass spread over the parts in proportion to their size. Without parts (or
// with parts of no size) the mass sits at the origin with the inertia of a
// unit cube. With a given centre of mass, the inertia is taken about it.
MassDistribution Distribute(std::span<const MassPart> parts, float mass, const Vec3* centerOfMass = nullptr);

// Eigen-decomposition of a symmetric 3x3 matrix a (row-major): a = R diag(e) R^T.
void SymmetricEigen(const float a[3][3], Vec3& eigenvalues, Quat& rotation);

}  // namespace host::geom
