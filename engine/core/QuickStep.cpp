#include "engine/core/QuickStep.h"

#include <cmath>
#include <utility>

#include "host/services/Random.h"

namespace SV {

namespace {
// J . x for one row's Jacobian half (linear and angular part).
inline float Dot6(const Vec3& jl, const Vec3& ja, const Vec3& xl, const Vec3& xa) {
  return Vec3::Dot(jl, xl) + Vec3::Dot(ja, xa);
}
}  // namespace

void multiply_J(int m, std::span<Constraint> J, std::span<const BodyInfo> binfo) {
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    const BodyInfo& a = binfo[r.b1];
    float sum = Dot6(r.J1l, r.J1a, a.tmp1l, a.tmp1a);
    if (r.b2 >= 0) {
      const BodyInfo& b = binfo[r.b2];
      sum += Dot6(r.J2l, r.J2a, b.tmp1l, b.tmp1a);
    }
    r.rhs = sum;
  }
}

void compute_invM_JT(int m, std::span<Constraint> J, int, std::span<const BodyInfo> binfo) {
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    const BodyInfo& a = binfo[r.b1];
    r.iMJ.J1l = r.J1l * a.invMass;
    r.iMJ.J1a = a.invI.MultiplyVector(r.J1a);
    if (r.b2 >= 0) {
      const BodyInfo& b = binfo[r.b2];
      r.iMJ.J2l = r.J2l * b.invMass;
      r.iMJ.J2a = b.invI.MultiplyVector(r.J2a);
    }
  }
}

void multiply_invM_JT(int m, std::span<const Constraint> J, int nb, std::span<BodyInfo> binfo) {
  for (int i = 0; i < nb; ++i) {
    binfo[i].cforcel = Vec3{};
    binfo[i].cforcea = Vec3{};
  }
  for (int i = 0; i < m; ++i) {
    const Constraint& r = J[i];
    BodyInfo& a = binfo[r.b1];
    a.cforcel += r.iMJ.J1l * r.lambda;
    a.cforcea += r.iMJ.J1a * r.lambda;
    if (r.b2 >= 0) {
      BodyInfo& b = binfo[r.b2];
      b.cforcel += r.iMJ.J2l * r.lambda;
      b.cforcea += r.iMJ.J2a * r.lambda;
    }
  }
}

// Projected Gauss-Seidel with over-relaxation. Each row is rescaled by its
// relaxation factor Ad = w / (J M^-1 J^T + cfm)_ii, so one update reads
//   lambda += w (rhs - (J M^-1 J^T + cfm) lambda)_i / (J M^-1 J^T + cfm)_ii
// with M^-1 J^T lambda kept incrementally in cforce, then clamped to [lo, hi].
// A friction row's bound follows its normal row's current multiplier.
void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs) {
  for (int i = 0; i < m; ++i) {
    J[i].lambda *= 0.9f;
    J[i].Copy.hi = J[i].hi;
    J[i].CopyJ();  // unscaled Jacobian, for feedback
  }

  compute_invM_JT(m, J, nb, binfo);
  multiply_invM_JT(m, J, nb, binfo);

  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    float s = Vec3::Dot(r.J1l, r.iMJ.J1l) + Vec3::Dot(r.J1a, r.iMJ.J1a);
    if (r.b2 >= 0) s += Vec3::Dot(r.J2l, r.iMJ.J2l) + Vec3::Dot(r.J2a, r.iMJ.J2a);
    r.Ad = qs.w / (s + r.cfm);
  }
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    r.J1l *= r.Ad;
    r.J1a *= r.Ad;
    r.J2l *= r.Ad;
    r.J2a *= r.Ad;
    r.rhs *= r.Ad;
  }
  for (int i = 0; i < m; ++i) J[i].Ad *= J[i].cfm;

  // Unbounded rows first, then the friction rows whose bounds depend on them.
  int k = 0;
  for (int i = 0; i < m; ++i)
    if (J[i].findex < 0) J[k++].order = i;
  for (int i = 0; i < m; ++i)
    if (J[i].findex >= 0) J[k++].order = i;

  for (int iteration = 0; iteration < qs.num_iterations; ++iteration) {
    if (iteration % 8 == 0) {
      for (int j = 1; j < m; ++j) {
        int r = host::Random::Range(0, j + 1);
        std::swap(J[j].order, J[r].order);
      }
    }
    for (int kk = 0; kk < m; ++kk) {
      Constraint& r = J[J[kk].order];
      if (r.findex >= 0) {
        r.hi = std::fabs(r.Copy.hi * J[r.findex].lambda);
        r.lo = -r.hi;
      }
      BodyInfo& a = binfo[r.b1];
      float delta = r.rhs - r.lambda * r.Ad - Dot6(r.J1l, r.J1a, a.cforcel, a.cforcea);
      BodyInfo* b = r.b2 >= 0 ? &binfo[r.b2] : nullptr;
      if (b) delta -= Dot6(r.J2l, r.J2a, b->cforcel, b->cforcea);

      float newLambda = r.lambda + delta;
      if (newLambda < r.lo) {
        newLambda = r.lo;
        delta = r.lo - r.lambda;
      } else if (newLambda > r.hi) {
        newLambda = r.hi;
        delta = r.hi - r.lambda;
      }
      r.lambda = newLambda;

      a.cforcel += r.iMJ.J1l * delta;
      a.cforcea += r.iMJ.J1a * delta;
      if (b) {
        b->cforcel += r.iMJ.J2l * delta;
        b->cforcea += r.iMJ.J2a * delta;
      }
    }
  }
}

void Multiply1_12q11(std::span<const Constraint> rows, Vec3& force, Vec3& torque) {
  force = Vec3{};
  torque = Vec3{};
  for (const Constraint& r : rows) {
    force += r.Copy.J1l * r.lambda;
    torque += r.Copy.J1a * r.lambda;
  }
}

void Multiply1_12q12(std::span<const Constraint> rows, Vec3& force, Vec3& torque) {
  force = Vec3{};
  torque = Vec3{};
  for (const Constraint& r : rows) {
    force += r.Copy.J2l * r.lambda;
    torque += r.Copy.J2a * r.lambda;
  }
}

}  // namespace SV
