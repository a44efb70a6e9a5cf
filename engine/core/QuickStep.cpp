#include "engine/core/QuickStep.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cmath>
#include <utility>

namespace SV {

namespace {
// J . x for one row's Jacobian half (linear and angular part).
inline float Dot6(const Vec3& jl, const Vec3& ja, const Vec3& xl, const Vec3& xa) {
  return Vec3::Dot(jl, xl) + Vec3::Dot(ja, xa);
}

// lambda + delta clamped to lo .. hi: below lo gives lo, else above hi gives
// hi; a clamped row's delta becomes the step to the bound. Both forms do the
// same arithmetic and give the same bits, and both say whether they clamped.
// The plain form branches; the select form uses SSE masks instead.
inline bool ClampLambdaPlain(float& lambda, float& delta, float lo, float hi) {
  float newLambda = lambda + delta;
  bool clamped = true;
  if (newLambda < lo) {
    newLambda = lo;
    delta = lo - lambda;
  } else if (newLambda > hi) {
    newLambda = hi;
    delta = hi - lambda;
  } else {
    clamped = false;
  }
  lambda = newLambda;
  return clamped;
}

inline bool ClampLambdaSelect(float& lambda, float& delta, float lo, float hi) {
#if defined(__SSE2__)
  const __m128 l = _mm_set_ss(lambda), d = _mm_set_ss(delta);
  const __m128 vlo = _mm_set_ss(lo), vhi = _mm_set_ss(hi);
  const __m128 sum = _mm_add_ss(l, d);
  const __m128 below = _mm_cmplt_ss(sum, vlo);
  const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ss(sum, vhi));
  const __m128 clamped = _mm_or_ps(below, above);
  const __m128 bound = _mm_or_ps(_mm_and_ps(below, vlo), _mm_andnot_ps(below, vhi));
  const __m128 toBound = _mm_sub_ss(bound, l);
  delta = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(clamped, toBound), _mm_andnot_ps(clamped, d)));
  lambda = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(clamped, bound), _mm_andnot_ps(clamped, sum)));
  return (_mm_movemask_ps(clamped) & 1) != 0;
#else
  return ClampLambdaPlain(lambda, delta, lo, hi);
#endif
}

// One sweep over the rows in order; returns how many rows it held at a bound.
template <bool kSelect>
int RelaxRows(int m, SweepRow* rows, SweepBody* bodies, const int* order) {
  // How many rows ahead the next rows and their bodies are fetched.
  constexpr int kAhead = 6;
  int clampedRows = 0;
  for (int kk = 0; kk < m; ++kk) {
    if (kk + kAhead < m) {
      const SweepRow* ahead = rows + order[kk + kAhead];
      __builtin_prefetch(ahead, 1);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64, 1);
    }
    SweepRow& r = rows[order[kk]];
    float lo = r.lo;
    float hi = r.hi;
    if (r.findex >= 0) {
      // lo holds the friction coefficient; the bound follows the normal row.
      hi = std::fabs(lo * rows[r.findex].lambda);
      lo = -hi;
      r.hi = hi;
    }
    SweepBody& a = bodies[r.b1];
    float delta = r.rhs - r.lambda * r.Adcfm - Dot6(r.J1l, r.J1a, a.l, a.a);
    SweepBody* b = r.b2 >= 0 ? &bodies[r.b2] : nullptr;
    if (b) delta -= Dot6(r.J2l, r.J2a, b->l, b->a);

    if constexpr (kSelect) {
      clampedRows += ClampLambdaSelect(r.lambda, delta, lo, hi) ? 1 : 0;
    } else {
      clampedRows += ClampLambdaPlain(r.lambda, delta, lo, hi) ? 1 : 0;
    }

    a.l += r.iMJ1l * delta;
    a.a += r.iMJ1a * delta;
    if (b) {
      b->l += r.iMJ2l * delta;
      b->a += r.iMJ2a * delta;
    }
  }
  return clampedRows;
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
                     const QuickStepParameters& qs, SweepWork& work, StepGenerator generator) {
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

  // Pack what the sweeps read, row by row in island order.
  EnsureLength(work.rows, std::size_t(m));
  EnsureLength(work.bodies, std::size_t(nb));
  EnsureLength(work.order, std::size_t(m));
  SweepRow* const rows = work.rows.data();
  SweepBody* const bodies = work.bodies.data();
  int* const order = work.order.data();
  for (int i = 0; i < m; ++i) {
    const Constraint& r = J[i];
    SweepRow& p = rows[i];
    p.J1l = r.J1l;
    p.J1a = r.J1a;
    p.J2l = r.J2l;
    p.J2a = r.J2a;
    p.iMJ1l = r.iMJ.J1l;
    p.iMJ1a = r.iMJ.J1a;
    p.iMJ2l = r.iMJ.J2l;
    p.iMJ2a = r.iMJ.J2a;
    p.rhs = r.rhs;
    p.Adcfm = r.Ad;
    p.lambda = r.lambda;
    p.lo = r.findex >= 0 ? r.Copy.hi : r.lo;
    p.hi = r.hi;
    p.findex = r.findex;
    p.b1 = r.b1;
    p.b2 = r.b2;
  }
  for (int i = 0; i < nb; ++i) {
    bodies[i].l = binfo[i].cforcel;
    bodies[i].a = binfo[i].cforcea;
  }

  // Unbounded rows first, then the friction rows whose bounds depend on them.
  int k = 0;
  for (int i = 0; i < m; ++i)
    if (J[i].findex < 0) order[k++] = i;
  for (int i = 0; i < m; ++i)
    if (J[i].findex >= 0) order[k++] = i;

  // Each sweep picks its clamp from the share of rows the sweep before held at
  // a bound: above one in kSelectShare the bounds are hit too often to predict
  // (boxes in a pile: about half) and the select form is faster; below, the
  // plain form's branches are cheaper (resting spheres: about a sixth). The
  // first sweep has no count yet and runs the plain form.
  constexpr int kSelectShare = 4;
  bool select = false;
  for (int iteration = 0; iteration < qs.num_iterations; ++iteration) {
    if (iteration % 8 == 0) {  // DrawRowShuffles takes the same draws in advance
      for (int j = 1; j < m; ++j) {
        int r = generator(0, j + 1);
        std::swap(order[j], order[r]);
      }
    }
    int clampedRows = select ? RelaxRows<true>(m, rows, bodies, order) : RelaxRows<false>(m, rows, bodies, order);
    select = clampedRows * kSelectShare > m;
  }

  // Write the results back: multipliers, the friction rows' last bounds, the
  // final order and the constraint accelerations.
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    const SweepRow& p = rows[i];
    r.lambda = p.lambda;
    if (r.findex >= 0 && qs.num_iterations > 0) {
      r.hi = p.hi;
      r.lo = -p.hi;
    }
    J[i].order = order[i];
  }
  for (int i = 0; i < nb; ++i) {
    binfo[i].cforcel = bodies[i].l;
    binfo[i].cforcea = bodies[i].a;
  }
}

// Keep in step with the shuffle in SOR_LCP_Managed: every eighth sweep, one
// draw in [0, j] for each row j >= 1.
void DrawRowShuffles(int m, const QuickStepParameters& qs, StepGenerator generator, std::vector<int>& out) {
  for (int iteration = 0; iteration < qs.num_iterations; iteration += 8)
    for (int j = 1; j < m; ++j) out.push_back(generator(0, j + 1));
}

void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs, StepGenerator generator) {
  SweepWork work;
  SOR_LCP_Managed(m, J, nb, binfo, qs, work, generator);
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
