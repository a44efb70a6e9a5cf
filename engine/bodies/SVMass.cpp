#include "engine/bodies/SVMass.h"

#include "engine/math/Matrix4x4Extension.h"

namespace SV {

namespace {
constexpr float PI = 3.1415927f;
constexpr float FOUR_THIRDS_PI = 4.1887903f;
constexpr float ONE_TWELFTH = 0.083333336f;

// Copies the upper triangle over the lower one, so rounding in the matrix products cannot leave
// the tensor asymmetric.
void Symmetrize(Mat4& I) {
  I(1, 0) = I(0, 1);
  I(2, 0) = I(0, 2);
  I(2, 1) = I(1, 2);
}
}  // namespace

HOST_DEFINE_RECORD(SVMass) {
  r.Field("mass", &SVMass::mass);
  r.Field("cog", &SVMass::cog);
  r.Field("I", &SVMass::I);
}

void SVMass::SetZero() {
  mass = 0.0f;
  cog = Vec3{};
  I = ZeroInertia();
  invI = Mat4{};
  invMass = 0.0f;
}

// A NaN in a tested value fails its comparison and so counts as invalid. The inverses are not
// looked at and may still be stale.
bool SVMass::IsValid() const {
  return mass > 0.0f && I(0, 0) > 0.0f && I(1, 1) > 0.0f && I(2, 2) > 0.0f && I(3, 3) > 0.0f;
}

// Needs a non-zero mass and an invertible I. The 1 in I(3,3) matters here: with a zero there the
// 4x4 matrix would be singular.
void SVMass::ComputeInverse() {
  invI = I.inverse();
  invMass = 1.0f / mass;
}

void SVMass::Set(const SVMass& other) {
  mass = other.mass;
  cog = other.cog;
  I = other.I;
  invI = other.invI;
  invMass = other.invMass;
}

void SVMass::SetBox(float density, const Vec3& size) {
  SetBoxTotal(size.x * size.y * size.z * density, size);
}

// For mass 12 and size (1, 2, 3) the diagonal becomes 13, 10, 5: each axis uses the two edges
// across it.
void SVMass::SetBoxTotal(float total_mass, const Vec3& size) {
  SetZero();
  mass = total_mass;
  I(0, 0) = total_mass * ONE_TWELFTH * (size.y * size.y + size.z * size.z);
  I(1, 1) = total_mass * ONE_TWELFTH * (size.x * size.x + size.z * size.z);
  I(2, 2) = total_mass * ONE_TWELFTH * (size.x * size.x + size.y * size.y);
  I(3, 3) = 1.0f;
  ComputeInverse();
}

void SVMass::SetSphere(float density, float radius) {
  SetSphereTotal(FOUR_THIRDS_PI * radius * radius * radius * density, radius);
}

void SVMass::SetSphereTotal(float total_mass, float radius) {
  SetZero();
  mass = total_mass;
  float i = 0.4f * total_mass * radius * radius;
  I(0, 0) = I(1, 1) = I(2, 2) = i;
  I(3, 3) = 1.0f;
  ComputeInverse();
}

void SVMass::SetCylinder(float density, int direction, float radius, float length) {
  SetCylinderTotal(PI * radius * radius * length * density, direction, radius, length);
}

void SVMass::SetCylinderTotal(float total_mass, int direction, float radius, float length) {
  SetZero();
  mass = total_mass;
  float i = total_mass * (0.25f * radius * radius + length * length * ONE_TWELFTH);
  I(0, 0) = I(1, 1) = I(2, 2) = i;
  // Overwrites one of the three equal entries with the value about the symmetry axis, so it must
  // come after them; direction has to be 0, 1 or 2.
  I(direction, direction) = 0.5f * total_mass * radius * radius;
  I(3, 3) = 1.0f;
  ComputeInverse();
}

void SVMass::SetCapsule(float density, int direction, float radius, float length) {
  SetZero();
  float M1 = PI * radius * radius * length * density;            // cylinder
  float M2 = FOUR_THIRDS_PI * radius * radius * radius * density;  // both caps
  mass = M1 + M2;
  // The M2 terms shift the caps out to the cylinder's ends; at length 0 they leave 0.4 M2 r^2, a
  // plain sphere.
  float Ia = M1 * (0.25f * radius * radius + length * length * ONE_TWELFTH) +
             M2 * (0.4f * radius * radius + 0.375f * radius * length + 0.25f * length * length);
  I(0, 0) = I(1, 1) = I(2, 2) = Ia;
  I(direction, direction) = (0.5f * M1 + 0.4f * M2) * radius * radius;
  I(3, 3) = 1.0f;
  ComputeInverse();
}

void SVMass::SetCapsuleTotal(float total_mass, int direction, float radius, float length) {
  // The split between cylinder and caps depends on the shape alone, so any density works before
  // the rescale. The volume must not be zero, since Adjust divides by the mass.
  SetCapsule(1.0f, direction, radius, length);
  Adjust(total_mass);
}

void SVMass::SetTorus(float density, int direction, float r, float s) {
  SetTorusTotal((2.0f * PI * r) * (PI * s * s) * density, direction, r, s);
}

void SVMass::SetTorusTotal(float total_mass, int direction, float r, float s) {
  SetZero();
  mass = total_mass;
  float i = total_mass / 8.0f * (4.0f * r * r + 5.0f * s * s);
  I(0, 0) = I(1, 1) = I(2, 2) = i;
  I(direction, direction) = total_mass / 4.0f * (4.0f * r * r + 3.0f * s * s);
  I(3, 3) = 1.0f;
  ComputeInverse();
}

void SVMass::Adjust(float newmass) {
  float k = newmass / mass;
  mass = newmass;
  // Only the 3x3 block is scaled, which keeps I(3,3) at 1. Going from mass 2 to 6 triples each
  // entry.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) I(i, j) *= k;
  ComputeInverse();
}

void SVMass::Translate(const Vec3& trans) {
  Mat4 C = Matrix4x4Extension::SetCrossMatrixPlus(cog);
  Mat4 A = Matrix4x4Extension::SetCrossMatrixPlus(cog + trans);
  Mat4 CC = Matrix4x4Extension::Multiply3x3(C, C);
  Mat4 AA = Matrix4x4Extension::Multiply3x3(A, A);
  // Adding mass * CC takes the inertia back to the centre of mass, and subtracting mass * AA moves
  // it out to the new offset. Mass 2 moved from the origin to (3, 0, 0) adds 18 to I(1,1) and
  // I(2,2) and nothing to I(0,0).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) I(i, j) = I(i, j) + mass * (CC(i, j) - AA(i, j));
  Symmetrize(I);
  cog = cog + trans;
  ComputeInverse();
}

// Forms R I R^T, which is a turned tensor only if the 3x3 block of R is a pure rotation; scale in
// it would change the inertia.
void SVMass::Rotate(const Mat4& R) {
  I = Matrix4x4Extension::Multiply3x3(R, Matrix4x4Extension::Multiply3x3(I, R.transpose()));
  Symmetrize(I);
  cog = R.MultiplyVector(cog);
  ComputeInverse();
}

void SVMass::Add(const SVMass& other) {
  // Uses the old mass as its weight, so it must run before the masses are summed: 1 at x = 0 and 3
  // at x = 4 give x = 3. The two masses must not add up to zero.
  cog = (cog * mass + other.cog * other.mass) / (mass + other.mass);
  mass = mass + other.mass;
  I = Matrix4x4Extension::Add4x3(I, other.I);
  I(3, 3) = 1.0f;
  ComputeInverse();
}

}  // namespace SV
