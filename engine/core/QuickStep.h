#pragma once
// The quick-step solver: projected Gauss-Seidel sweeps with over-relaxation
// over the constraint rows of one island. All work arrays live in the world
// and are reused from island to island; they only ever grow.
#include <span>
#include <vector>

#include "engine/joints/SVJoint.h"

namespace SV {

struct QuickStepParameters {
  int num_iterations = 64;  // sweeps per solve
  float w = 1.3f;           // relaxation factor
};

// Per body of the island being solved, by island index.
struct BodyInfo {
  Mat4 invI;        // inverse inertia in world axes (3x3 block used)
  float invMass = 0.0f;
  Vec3 tmp1l;       // v / h + invMass * force
  Vec3 tmp1a;       // w / h + invI * torque
  Vec3 cforcel;     // linear acceleration produced by the constraints
  Vec3 cforcea;     // angular acceleration produced by the constraints
};

struct QuickStepperStruct2 {
  std::vector<SVJoint*> joint;    // the island's joints with at least one row
  std::vector<Info1> jinfo;       // entry n belongs to joint[n]
  std::vector<BodyInfo> binfo;
  std::vector<Constraint> J;      // the island's rows, joint after joint
};

// Grows a work array to at least n entries; never shrinks it.
template <class T>
void EnsureLength(std::vector<T>& v, std::size_t n) {
  if (v.size() < n) v.resize(n);
}

// rhs = J . tmp1 for rows 0 .. m-1.
void multiply_J(int m, std::span<Constraint> J, std::span<const BodyInfo> binfo);
// iMJ = M^-1 J^T per row.
void compute_invM_JT(int m, std::span<Constraint> J, int nb, std::span<const BodyInfo> binfo);
// cforce = sum of lambda * iMJ over the rows, per body.
void multiply_invM_JT(int m, std::span<const Constraint> J, int nb, std::span<BodyInfo> binfo);
// The iterative solve of rows 0 .. m-1; leaves the multipliers in lambda and
// the constraint accelerations in binfo.
void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs);
// Feedback sums of a joint's rows: sum of lambda times the unscaled Jacobian.
void Multiply1_12q11(std::span<const Constraint> rows, Vec3& force, Vec3& torque);
void Multiply1_12q12(std::span<const Constraint> rows, Vec3& force, Vec3& torque);

}  // namespace SV
