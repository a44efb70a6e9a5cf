#pragma once
// Mass properties of a body or a shape: total mass, centre of mass, inertia
// tensor about the frame's origin and the cached inverses the solver reads.
// The inertia lives in the upper-left 3x3 block of I; I[3,3] is 1.
#include "host/math/Mat4.h"
#include "host/scene/FieldInfo.h"

namespace SV {

using host::Mat4;
using host::Vec3;

class SVMass {
 public:
  float mass = 0.0f;
  Vec3 cog;                     // centre of mass, in the record's frame
  Mat4 I = ZeroInertia();       // inertia about the frame's origin
  Mat4 invI;                    // inverse of I (all zero for a new record)
  float invMass = 0.0f;         // 1 / mass

  // Symmetry axis of the shape formulas, as a matrix index.
  static constexpr int X = 0, Y = 1, Z = 2;

  void SetZero();
  // mass > 0 and every diagonal element of I, including I[3,3], > 0.
  bool IsValid() const;
  void ComputeInverse();
  void Set(const SVMass& other);

  void SetBox(float density, const Vec3& size);
  void SetBoxTotal(float total_mass, const Vec3& size);
  void SetSphere(float density, float radius);
  void SetSphereTotal(float total_mass, float radius);
  void SetCylinder(float density, int direction, float radius, float length);
  void SetCylinderTotal(float total_mass, int direction, float radius, float length);
  // length is the cylindrical part, without the two caps.
  void SetCapsule(float density, int direction, float radius, float length);
  void SetCapsuleTotal(float total_mass, int direction, float radius, float length);
  // r: radius of the centre circle, s: radius of the tube.
  void SetTorus(float density, int direction, float r, float s);
  void SetTorusTotal(float total_mass, int direction, float r, float s);

  // Scales the mass and the inertia to newmass.
  void Adjust(float newmass);
  // Moves the matter by trans within the frame (parallel-axis shift of I).
  void Translate(const Vec3& trans);
  // Rotates the matter by the 3x3 block of R.
  void Rotate(const Mat4& R);
  // Adds a mass expressed in the same frame, about the same point.
  void Add(const SVMass& other);

  static Mat4 ZeroInertia() {
    Mat4 m;
    m(3, 3) = 1.0f;
    return m;
  }
};
// Scene files set mass, cog and I; the inverses follow from them.
HOST_RECORD(SVMass);

}  // namespace SV
