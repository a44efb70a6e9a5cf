#include "engine/core/QuickStep.h"

#include "engine/core/PassTimings.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
// The eight-row kernel: AVX2 in functions of their own, chosen at run time;
// the rest of the build keeps the baseline instruction set.
#define SV_EIGHT_ROWS 1
#define SV_AVX2 __attribute__((target("avx2")))
#endif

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

// ---- Preparing the rows for the sweeps. ----

namespace {
// SOR_LCP_Managed's steps before the sweeps, one row at a time: lambda scaled
// by 0.9, the unscaled Jacobian and friction coefficient kept in Copy,
// iMJ = M^-1 J^T, the constraint accelerations of the starting multipliers
// (summed in row order, as multiply_invM_JT does), the relaxation factor
//   Ad = w / (J M^-1 J^T + cfm)_ii
// and the rows rescaled by it, with Ad then times cfm. kFromJoints first does
// QuickStepper's part for rows just filled by the joints:
//   rhs = fps c - J tmp1, cfm = fps cfm, lambda = 0.
// Rows first .. first + count - 1 of the island, J[k] being island row
// first + k; StartRows comes before the first. Each prepared row is also
// packed for the sweeps: into work.rows, its links and multiplier, and its
// place in the initial order of its segment (unbounded rows first, then the
// friction rows whose bounds depend on them, each in island order; the
// friction rows are put at the back in reverse and turned round by FinishOrder).
void NextSegment(SweepWork& w) {
  w.segmentUnbounded[std::size_t(w.segment)] = w.unbounded;
  w.segmentFirst = w.segmentEnd[std::size_t(w.segment)];
  ++w.segment;
  w.unbounded = 0;
  w.bounded = 0;
}

template <bool kFromJoints>
void PrepareRows(std::span<Constraint> J, int first, std::span<BodyInfo> binfo, float fps,
                 const QuickStepParameters& qs, SweepWork& work) {
  SweepRow* const home = work.rows.data();
  // In chunks of rows, the relaxation factors' divisions after the rest of
  // each row: they do not wait on one another then.
  constexpr int kChunk = 8;
  float diagonal[kChunk], targets[kChunk], cfms[kChunk];
  const int count = int(J.size());
  for (int k0 = 0; k0 < count; k0 += kChunk) {
    const int chunk = std::min(kChunk, count - k0);
    for (int c = 0; c < chunk; ++c) {
      const int k = k0 + c;
      const int i = first + k;
      while (i >= work.segmentEnd[std::size_t(work.segment)]) NextSegment(work);
      Constraint& r = J[k];
      BodyInfo& a = binfo[r.b1];
      BodyInfo* b = r.b2 >= 0 ? &binfo[r.b2] : nullptr;
      float target = r.rhs;
      float cfm = r.cfm;
      float lambda = 0.0f;
      if constexpr (kFromJoints) {
        float sum = Dot6(r.J1l, r.J1a, a.tmp1l, a.tmp1a);
        if (b) sum += Dot6(r.J2l, r.J2a, b->tmp1l, b->tmp1a);
        target = fps * r.c - sum;
        cfm = cfm * fps;
        lambda *= 0.9f;
        // The joint's row is not written: it is rebuilt from here if needed.
        work.origins[std::size_t(i)] = RowOrigin{r.J1l, r.J1a, r.J2l, r.J2a, r.c, cfm};
      } else {
        r.lambda *= 0.9f;
        lambda = r.lambda;
        r.Copy.hi = r.hi;
        r.CopyJ();
      }
      SweepRow& p = home[i];
      ConstraintiMJ iMJ = r.iMJ;
      iMJ.J1l = r.J1l * a.invMass;
      iMJ.J1a = a.invI.MultiplyVector(r.J1a);
      float s = Vec3::Dot(r.J1l, iMJ.J1l) + Vec3::Dot(r.J1a, iMJ.J1a);
      if (b) {
        iMJ.J2l = r.J2l * b->invMass;
        iMJ.J2a = b->invI.MultiplyVector(r.J2a);
        s += Vec3::Dot(r.J2l, iMJ.J2l) + Vec3::Dot(r.J2a, iMJ.J2a);
      }
      // The starting multipliers' accelerations (from the joints, products
      // of lambda 0: signed zeros, or NaN where iMJ is not finite).
      a.cforcel += iMJ.J1l * lambda;
      a.cforcea += iMJ.J1a * lambda;
      if (b) {
        b->cforcel += iMJ.J2l * lambda;
        b->cforcea += iMJ.J2a * lambda;
      }
      diagonal[c] = s + cfm;
      targets[c] = target;
      cfms[c] = cfm;
      p.iMJ1l = iMJ.J1l;
      p.iMJ1a = iMJ.J1a;
      p.iMJ2l = iMJ.J2l;
      p.iMJ2a = iMJ.J2a;
      if constexpr (!kFromJoints) r.iMJ = iMJ;
      p.lambda = lambda;
      p.lo = r.findex >= 0 ? r.hi : r.lo;
      p.hi = r.hi;
      p.findex = r.findex;
      p.b1 = r.b1;
      p.b2 = r.b2;
      work.links[std::size_t(i)] = SweepLinks{r.b1, r.b2 >= 0 ? r.b2 : r.b1, r.findex >= 0 ? r.findex : i};
      if (r.findex < 0) {
        work.order[std::size_t(work.segmentFirst + work.unbounded++)] = i;
      } else {
        work.order[std::size_t(work.segmentEnd[std::size_t(work.segment)] - ++work.bounded)] = i;
      }
    }
    for (int c = 0; c < chunk; ++c) {
      const int k = k0 + c;
      Constraint& r = J[k];
      SweepRow& p = home[first + k];
      const float Ad = qs.w / diagonal[c];
      p.J1l = r.J1l * Ad;
      p.J1a = r.J1a * Ad;
      p.J2l = r.J2l * Ad;
      p.J2a = r.J2a * Ad;
      p.rhs = targets[c] * Ad;
      p.Adcfm = Ad * cfms[c];
      if constexpr (!kFromJoints) {
        // The row itself rescaled, as the plain solve leaves it.
        r.J1l = p.J1l;
        r.J1a = p.J1a;
        r.J2l = p.J2l;
        r.J2a = p.J2a;
        r.rhs = p.rhs;
        r.Ad = p.Adcfm;
      }
    }
  }
}

// The rows' targets again, for tmp1 changed after the rows were prepared:
// rhs = (fps c - J tmp1) Ad, Ad = w / (J iMJ + cfm) from the unscaled
// Jacobian and the packed iMJ, the arithmetic of PrepareRows.
void RedoRowTargets(int m, std::span<const BodyInfo> binfo, float fps, const QuickStepParameters& qs,
                    SweepWork& work) {
  SweepRow* const home = work.rows.data();
  for (int i = 0; i < m; ++i) {
    const RowOrigin& r = work.origins[std::size_t(i)];
    SweepRow& p = home[i];
    const BodyInfo& a = binfo[p.b1];
    float sum = Dot6(r.J1l, r.J1a, a.tmp1l, a.tmp1a);
    float s = Vec3::Dot(r.J1l, p.iMJ1l) + Vec3::Dot(r.J1a, p.iMJ1a);
    if (p.b2 >= 0) {
      const BodyInfo& b = binfo[p.b2];
      sum += Dot6(r.J2l, r.J2a, b.tmp1l, b.tmp1a);
      s += Vec3::Dot(r.J2l, p.iMJ2l) + Vec3::Dot(r.J2a, p.iMJ2a);
    }
    const float Ad = qs.w / (s + r.cfm);
    p.rhs = (fps * r.c - sum) * Ad;
  }
}

// Work arrays for an island (or several, ending at segmentEnd) of m rows and
// nb bodies, and the bodies' starting constraint accelerations cleared
// (multiply_invM_JT's first step).
void StartRows(int m, int nb, std::span<BodyInfo> binfo, SweepWork& work, std::span<const int> segmentEnd) {
  for (int i = 0; i < nb; ++i) {
    binfo[i].cforcel = Vec3{};
    binfo[i].cforcea = Vec3{};
  }
  EnsureLength(work.rows, std::size_t(m) + 1);
  EnsureLength(work.order, std::size_t(m));
  EnsureLength(work.links, std::size_t(m));
  work.segments = segmentEnd.empty() ? 1 : int(segmentEnd.size());
  EnsureLength(work.segmentEnd, std::size_t(work.segments));
  EnsureLength(work.segmentUnbounded, std::size_t(work.segments));
  if (segmentEnd.empty()) {
    work.segmentEnd[0] = m;
  } else {
    std::copy(segmentEnd.begin(), segmentEnd.end(), work.segmentEnd.begin());
  }
  work.segment = 0;
  work.segmentFirst = 0;
  work.unbounded = 0;
  work.bounded = 0;
}

// The friction rows of each segment's initial order back in island order.
void FinishOrder(SweepWork& work) {
  while (work.segment < work.segments) NextSegment(work);
  int first = 0;
  for (int k = 0; k < work.segments; ++k) {
    const int end = work.segmentEnd[std::size_t(k)];
    std::reverse(work.order.begin() + first + work.segmentUnbounded[std::size_t(k)], work.order.begin() + end);
    first = end;
  }
}

// ---- The sweeps one row at a time, on packed 128-byte rows. ----

// The shuffle with its draws taken ahead: draws[j - 1] in [0, j] for j >= 1.
void ShuffleFrom(int m, int* order, const int* draws) {
  for (int j = 1; j < m; ++j) std::swap(order[j], order[draws[j - 1]]);
}

// The draws first, in one loop (into scratch), then the swaps.
void Shuffle(int m, int* order, StepGenerator generator, std::vector<int>& scratch) {
  if (m < 2) return;
  EnsureLength(scratch, std::size_t(m) - 1);
  ShuffleDraws(generator, m - 1, scratch.data());
  ShuffleFrom(m, order, scratch.data());
}

// Before the sweeps of several islands: every shuffle's draws, island after
// island, as each would take them solved alone.
void DrawSegmentShuffles(const QuickStepParameters& qs, SweepWork& w, StepGenerator generator) {
  if (w.segments == 1) return;  // one island draws as it shuffles, with draws as its scratch
  w.draws.clear();
  int first = 0;
  for (int k = 0; k < w.segments; ++k) {
    const int end = w.segmentEnd[std::size_t(k)];
    DrawRowShuffles(end - first, qs, generator, w.draws);
    first = end;
  }
}

// Shuffle number s of the order (every eighth sweep): one island's from the
// generator, several islands' each within its own rows from its draws.
void ShuffleOrder(int s, const QuickStepParameters& qs, SweepWork& w, StepGenerator generator) {
  int* const order = w.order.data();
  if (w.segments == 1) {
    Shuffle(w.segmentEnd[0], order, generator, w.draws);  // one island keeps no draws ahead
    return;
  }
  const int shuffles = (qs.num_iterations + 7) / 8;
  const int* draws = w.draws.data();
  int first = 0;
  for (int k = 0; k < w.segments; ++k) {
    const int end = w.segmentEnd[std::size_t(k)];
    const int perShuffle = std::max(end - first - 1, 0);
    ShuffleFrom(end - first, order + first, draws + s * perShuffle);
    draws += shuffles * perShuffle;
    first = end;
  }
}

// Sweeps first .. num_iterations - 1 on the packed rows, the order already
// shuffled for the first when shuffled is set.
void SweepOneRow(int m, const QuickStepParameters& qs, SweepWork& work, StepGenerator generator, int first,
                 bool shuffled) {
  SweepRow* const rows = work.rows.data();
  SweepBody* const bodies = work.bodies.data();
  int* const order = work.order.data();
  // Each sweep picks its clamp from the share of rows the sweep before held at
  // a bound: above one in kSelectShare the bounds are hit too often to predict
  // (boxes in a pile: about half) and the select form is faster; below, the
  // plain form's branches are cheaper (resting spheres: about a sixth). The
  // first sweep has no count yet and runs the plain form.
  constexpr int kSelectShare = 4;
  bool select = false;
  for (int iteration = first; iteration < qs.num_iterations; ++iteration) {
    if (iteration % 8 == 0 && !(shuffled && iteration == first)) ShuffleOrder(iteration / 8, qs, work, generator);
    int clampedRows = select ? RelaxRows<true>(m, rows, bodies, order) : RelaxRows<false>(m, rows, bodies, order);
    select = clampedRows * kSelectShare > m;
  }
}

// ---- The sweeps eight rows at a time. ----
//
// Relaxing a row reads and writes its two bodies and its own multiplier, and
// a friction row reads its normal row's multiplier. Two rows that share no
// body, where neither reads the other's multiplier, therefore commute: either
// order gives the same bits. Each shuffle's order is cut into levels: a row
// goes one level above the last earlier row it depends on (a shared body, the
// normal row it reads, a row that read its multiplier), so every pair that
// does not commute keeps its order and the rows of one level are independent.
// Each level is packed into batches of eight and relaxed batch by batch.

// Below this many rows an island is swept one row at a time: its schedule
// would cost more than the batches save.
constexpr int kMinBatchedRows = 64;

#if defined(SV_EIGHT_ROWS)
SV_AVX2 void PackBatchesAvx2(int batches, SweepWork& w, int nb);
#endif

// The rows of laneRow into their batches from the packed rows.
void PackBatches(int batches, SweepWork& w, int nb) {
  const SweepRow* const home = w.rows.data();
  const int* const laneRow = w.laneRow.data();
  const int* const laneOf = w.readLevel.data();
  for (int p = 0; p < batches * kSweepLanes; ++p) {
    SweepBatch& B = w.batches[std::size_t(p / kSweepLanes)];
    const int lane = p % kSweepLanes;
    const int i = laneRow[p];
    const SweepRow& r = home[i];
    const float* from = &r.J1l.x;
    for (int c = 0; c < 12; ++c) B.J[c][lane] = from[c];
    for (int c = 0; c < 12; ++c) B.iMJ[c][lane] = from[12 + c];
    B.rhs[lane] = r.rhs;
    B.Adcfm[lane] = r.Adcfm;
    B.lo[lane] = r.lo;
    B.hi[lane] = r.hi;
    w.laneLambda[std::size_t(p)] = r.lambda;
    B.lambdaAt[lane] = r.findex >= 0 ? laneOf[r.findex] : -1;
    B.b1[lane] = r.b1;
    B.b2[lane] = r.b2 >= 0 ? r.b2 : nb + 1;
  }
}

// Cuts one shuffle's order into levels; returns the number of batches they
// fill, or 0 unless forced when under two thirds of the lanes would hold a
// row (a chain: the one-row kernel is faster then). Leaves each row's level
// in rowLevel and the levels' first batches in levelStart.
int ScheduleLevels(int m, int nb, const int* order, SweepWork& w, bool forced) {
  EnsureLength(w.rowLevel, std::size_t(m));
  EnsureLength(w.readLevel, std::size_t(m));
  EnsureLength(w.byLevel, std::size_t(m));
  EnsureLength(w.rank, std::size_t(m));
  EnsureLength(w.bodyLevel, std::size_t(nb));
  const SweepLinks* const links = w.links.data();
  int* const rank = w.rank.data();
  int* const rowLevel = w.rowLevel.data();
  int* const readLevel = w.readLevel.data();
  int* const bodyLevel = w.bodyLevel.data();
  std::fill_n(rowLevel, m, -1);
  std::fill_n(readLevel, m, -1);
  std::fill_n(bodyLevel, nb, -1);
  int levels = 0;
  int* const rowsAt = w.byLevel.data();  // rows per level so far
  // The rows' links are read in shuffled order, out of cache: fetched ahead.
  constexpr int kAhead = 16;
  // Without branches: which dependencies a row has is as random as the order.
  for (int k = 0; k < m; ++k) {
    if (k + kAhead < m) __builtin_prefetch(links + order[k + kAhead]);
    const int i = order[k];
    const SweepLinks& r = links[i];
    const int readLevelOfBound = rowLevel[r.bound];  // -1 while the bounding row is still to come
    const int level = std::max(std::max(bodyLevel[r.b1], bodyLevel[r.b2]), std::max(readLevel[i], readLevelOfBound)) + 1;
    // A bounding row still to come goes above every row that read it first.
    readLevel[r.bound] = std::max(readLevel[r.bound], readLevelOfBound < 0 ? level : -1);
    rowLevel[i] = level;
    bodyLevel[r.b1] = level;
    bodyLevel[r.b2] = level;
    // A row goes at most one level above the highest so far. Its place in
    // its level is counted here, so that placing it later reads no counter
    // the row before has just written.
    if (level == levels) rowsAt[levels++] = 0;
    rank[k] = rowsAt[level]++;
  }
  // Batches per level; a level's last batch may have empty lanes.
  EnsureLength(w.levelStart, std::size_t(levels) + 1);
  int* const levelStart = w.levelStart.data();
  levelStart[0] = 0;
  for (int l = 0; l < levels; ++l) levelStart[l + 1] = levelStart[l] + (rowsAt[l] + kSweepLanes - 1) / kSweepLanes;
  const int batches = levelStart[levels];
  if (!forced && 2 * batches * kSweepLanes > 3 * m) return 0;  // under two thirds full
  return batches;
}

// Puts the rows of the levels into the lanes of their batches, in order of
// the shuffle within a level, and packs them from the packed rows, with the
// multipliers from lambdas (by island row) or, without, from the packed rows.
// Empty lanes take the empty row after the last.
void PlaceBatches(int m, int nb, const int* order, int batches, const float* lambdas, SweepWork& w) {
  EnsureLength(w.laneRow, std::size_t(batches) * kSweepLanes);
  EnsureLength(w.batches, std::size_t(batches));
  EnsureLength(w.laneLambda, std::size_t(batches) * kSweepLanes);
  const int* const rowLevel = w.rowLevel.data();
  const int* const levelStart = w.levelStart.data();
  int* const laneRow = w.laneRow.data();
  int* const laneOf = w.readLevel.data();  // the read levels are no longer needed
  const int* const rank = w.rank.data();
  std::fill_n(laneRow, batches * kSweepLanes, m);
  for (int k = 0; k < m; ++k) {
    const int i = order[k];
    const int p = levelStart[rowLevel[i]] * kSweepLanes + rank[k];
    laneRow[p] = i;
    laneOf[i] = p;
  }
#if defined(SV_EIGHT_ROWS)
  if (EightRowKernelAvailable()) {
    PackBatchesAvx2(batches, w, nb);
  } else
#endif
  {
    PackBatches(batches, w, nb);
  }
  if (!lambdas) return;
  float* const laneLambda = w.laneLambda.data();
  for (int p = 0; p < batches * kSweepLanes; ++p) laneLambda[p] = lambdas[laneRow[p]];
}

// The multipliers of the batches back by island row: into lambdas between
// two schedules, or into the packed rows with the friction rows' last bounds
// when the batches are done.
void UnpackLambdas(int batches, const SweepWork& w, float* lambdas) {
  const int* const laneRow = w.laneRow.data();
  const float* const laneLambda = w.laneLambda.data();
  for (int p = 0; p < batches * kSweepLanes; ++p) lambdas[laneRow[p]] = laneLambda[p];
}

void UnpackBatches(int batches, SweepWork& w) {
  const int* laneRow = w.laneRow.data();
  SweepRow* const rows = w.rows.data();
  for (int p = 0; p < batches * kSweepLanes; ++p) {
    SweepRow& r = rows[laneRow[p]];  // the empty row after the last for an empty lane
    r.lambda = w.laneLambda[std::size_t(p)];
    r.hi = w.batches[std::size_t(p / kSweepLanes)].hi[p % kSweepLanes];
  }
}

// One lane of a batch relaxed on its own: the same arithmetic as RelaxRows.
inline void RelaxLane(SweepBatch& B, int lane, float* lambdas, int first, SweepBody* bodies, int noBody) {
  float lo = B.lo[lane];
  float hi = B.hi[lane];
  if (B.lambdaAt[lane] >= 0) {
    hi = std::fabs(lo * lambdas[B.lambdaAt[lane]]);
    lo = -hi;
    B.hi[lane] = hi;
  }
  auto vec = [&](const float (*f)[kSweepLanes], int c) { return Vec3{f[c][lane], f[c + 1][lane], f[c + 2][lane]}; };
  SweepBody& a = bodies[B.b1[lane]];
  float& lambda = lambdas[first + lane];
  float delta = B.rhs[lane] - lambda * B.Adcfm[lane] - Dot6(vec(B.J, 0), vec(B.J, 3), a.l, a.a);
  SweepBody* b = B.b2[lane] != noBody ? &bodies[B.b2[lane]] : nullptr;
  if (b) delta -= Dot6(vec(B.J, 6), vec(B.J, 9), b->l, b->a);
  ClampLambdaSelect(lambda, delta, lo, hi);
  a.l += vec(B.iMJ, 0) * delta;
  a.a += vec(B.iMJ, 3) * delta;
  if (b) {
    b->l += vec(B.iMJ, 6) * delta;
    b->a += vec(B.iMJ, 9) * delta;
  }
}

#if defined(SV_EIGHT_ROWS)

// Bodies of the eight lanes, by component: the linear (offset 0) or angular
// (offset 4) part of each record, transposed as two 4x4 blocks (lanes 0-3 in
// the low half, 4-7 in the high half).
SV_AVX2 inline void LoadBodies(float* const p[8], int offset, __m256& x, __m256& y, __m256& z) {
  const __m256 r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p[0] + offset)), _mm_load_ps(p[4] + offset), 1);
  const __m256 r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p[1] + offset)), _mm_load_ps(p[5] + offset), 1);
  const __m256 r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p[2] + offset)), _mm_load_ps(p[6] + offset), 1);
  const __m256 r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p[3] + offset)), _mm_load_ps(p[7] + offset), 1);
  const __m256 t0 = _mm256_unpacklo_ps(r0, r1);  // x0 x1 y0 y1
  const __m256 t1 = _mm256_unpackhi_ps(r0, r1);  // z0 z1 . .
  const __m256 t2 = _mm256_unpacklo_ps(r2, r3);  // x2 x3 y2 y3
  const __m256 t3 = _mm256_unpackhi_ps(r2, r3);  // z2 z3 . .
  x = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  y = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  z = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
}

// The inverse: each record's part written back whole (its padding float
// receives z, which nothing reads).
SV_AVX2 inline void StoreBodies(float* const p[8], int offset, __m256 x, __m256 y, __m256 z) {
  const __m256 u0 = _mm256_unpacklo_ps(x, y);  // x0 y0 x1 y1
  const __m256 u1 = _mm256_unpackhi_ps(x, y);  // x2 y2 x3 y3
  const __m256 u2 = _mm256_unpacklo_ps(z, z);  // z0 z0 z1 z1
  const __m256 u3 = _mm256_unpackhi_ps(z, z);  // z2 z2 z3 z3
  const __m256 s0 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s1 = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 s2 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 s3 = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2));
  _mm_store_ps(p[0] + offset, _mm256_castps256_ps128(s0));
  _mm_store_ps(p[4] + offset, _mm256_extractf128_ps(s0, 1));
  _mm_store_ps(p[1] + offset, _mm256_castps256_ps128(s1));
  _mm_store_ps(p[5] + offset, _mm256_extractf128_ps(s1, 1));
  _mm_store_ps(p[2] + offset, _mm256_castps256_ps128(s2));
  _mm_store_ps(p[6] + offset, _mm256_extractf128_ps(s2, 1));
  _mm_store_ps(p[3] + offset, _mm256_castps256_ps128(s3));
  _mm_store_ps(p[7] + offset, _mm256_extractf128_ps(s3, 1));
}

// Eight rows of 32 floats each, row r in v[r], into eight vectors of one
// float of every row each: v[f] holds float f of rows 0-7.
SV_AVX2 inline void Transpose8(__m256 v[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
  const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
  const __m256 t4 = _mm256_unpacklo_ps(v[4], v[5]), t5 = _mm256_unpackhi_ps(v[4], v[5]);
  const __m256 t6 = _mm256_unpacklo_ps(v[6], v[7]), t7 = _mm256_unpackhi_ps(v[6], v[7]);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  v[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  v[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  v[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  v[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  v[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  v[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  v[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  v[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// PackBatches by transposing eight packed rows at a time; the bits are the same.
SV_AVX2 void PackBatchesAvx2(int batches, SweepWork& w, int nb) {
  const SweepRow* const home = w.rows.data();
  const int* const laneRow = w.laneRow.data();
  const int* const laneOf = w.readLevel.data();
  const __m256i spare = _mm256_set1_epi32(nb + 1);
  constexpr int kAhead = 2;  // batches ahead whose rows are fetched
  for (int k = 0; k < batches; ++k) {
    if (k + kAhead < batches) {
      for (int lane = 0; lane < kSweepLanes; ++lane) {
        const char* ahead = reinterpret_cast<const char*>(home + laneRow[(k + kAhead) * kSweepLanes + lane]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
    }
    SweepBatch& B = w.batches[std::size_t(k)];
    const float* from[kSweepLanes];
    for (int lane = 0; lane < kSweepLanes; ++lane) from[lane] = &home[laneRow[k * kSweepLanes + lane]].J1l.x;
    float* to = &B.J[0][0];
    for (int chunk = 0; chunk < 3; ++chunk) {
      __m256 v[8];
      for (int lane = 0; lane < kSweepLanes; ++lane) v[lane] = _mm256_load_ps(from[lane] + 8 * chunk);
      Transpose8(v);
      for (int f = 0; f < 8; ++f) _mm256_store_ps(to + 64 * chunk + 8 * f, v[f]);
    }
    // The last eight floats: rhs, Adcfm, lambda (to the lanes' multipliers), lo, hi, findex, b1, b2.
    __m256 v[8];
    for (int lane = 0; lane < kSweepLanes; ++lane) v[lane] = _mm256_load_ps(from[lane] + 24);
    Transpose8(v);
    _mm256_store_ps(B.rhs, v[0]);
    _mm256_store_ps(B.Adcfm, v[1]);
    _mm256_storeu_ps(w.laneLambda.data() + k * kSweepLanes, v[2]);
    _mm256_store_ps(B.lo, v[3]);
    _mm256_store_ps(B.hi, v[4]);
    _mm256_store_ps(reinterpret_cast<float*>(B.b1), v[6]);
    // Lane of the bounding row: loads one by one, which this processor family
    // does faster than a gather, through rows clamped to 0 eight at once (one
    // by one they compile to jumps as random as the mix of row kinds).
    const __m256i findex = _mm256_castps_si256(v[5]);
    const __m256i unbound = _mm256_cmpgt_epi32(_mm256_setzero_si256(), findex);
    alignas(32) int bounding[kSweepLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bounding), _mm256_max_epi32(findex, _mm256_setzero_si256()));
    const __m256i at = _mm256_setr_epi32(laneOf[bounding[0]], laneOf[bounding[1]], laneOf[bounding[2]],
                                         laneOf[bounding[3]], laneOf[bounding[4]], laneOf[bounding[5]],
                                         laneOf[bounding[6]], laneOf[bounding[7]]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(B.lambdaAt), _mm256_or_si256(at, unbound));
    const __m256i b2 = _mm256_castps_si256(v[7]);
    const __m256i world = _mm256_cmpgt_epi32(_mm256_setzero_si256(), b2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(B.b2), _mm256_blendv_epi8(b2, spare, world));
  }
}

// J . x of one body for eight rows, summed as Dot6 sums: ((x + y) + z) per
// part, linear part plus angular part.
SV_AVX2 inline __m256 Dot6x8(const float (*J)[kSweepLanes], int c, const __m256 v[6]) {
  const __m256 l = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(J[c]), v[0]),
                                               _mm256_mul_ps(_mm256_load_ps(J[c + 1]), v[1])),
                                 _mm256_mul_ps(_mm256_load_ps(J[c + 2]), v[2]));
  const __m256 a = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_load_ps(J[c + 3]), v[3]),
                                               _mm256_mul_ps(_mm256_load_ps(J[c + 4]), v[4])),
                                 _mm256_mul_ps(_mm256_load_ps(J[c + 5]), v[5]));
  return _mm256_add_ps(l, a);
}

SV_AVX2 inline void AddScaled(const float (*iMJ)[kSweepLanes], int c, __m256 delta, __m256 v[6]) {
  for (int k = 0; k < 6; ++k) v[k] = _mm256_add_ps(v[k], _mm256_mul_ps(_mm256_load_ps(iMJ[c + k]), delta));
}

// One sweep over the batches, eight rows at a time, each lane with the
// arithmetic of RelaxRows and the select clamp. A batch with a row on one
// body twice runs lane by lane. The friction rows' bounds are kept in the
// batches only with kKeepBounds: each sweep computes them before use, so
// only the last sweep's are ever read, and only when the rows are written back.
template <bool kKeepBounds>
SV_AVX2 void RelaxBatchesAvx2(int count, const SweepBatch* batches, float* lambdas, SweepBody* bodies, int noBody) {
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const __m256i none = _mm256_set1_epi32(noBody);
  const __m256i unbound = _mm256_set1_epi32(-1);
  for (int k = 0; k < count; ++k) {
    const SweepBatch& B = batches[k];
    const __m256i b1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(B.b1));
    const __m256i b2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(B.b2));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(b1, b2)) != 0) {
      SweepBatch& lanes = const_cast<SweepBatch&>(B);
      for (int lane = 0; lane < kSweepLanes; ++lane) RelaxLane(lanes, lane, lambdas, k * kSweepLanes, bodies, noBody);
      continue;
    }
    float* pa[8];
    float* pb[8];
    for (int lane = 0; lane < kSweepLanes; ++lane) {
      pa[lane] = &bodies[B.b1[lane]].l.x;
      pb[lane] = &bodies[B.b2[lane]].l.x;
    }
    __m256 va[6], vb[6];
    LoadBodies(pa, 0, va[0], va[1], va[2]);
    LoadBodies(pa, 4, va[3], va[4], va[5]);
    LoadBodies(pb, 0, vb[0], vb[1], vb[2]);
    LoadBodies(pb, 4, vb[3], vb[4], vb[5]);

    // Friction rows: the bound follows the normal row's multiplier.
    const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(B.lambdaAt));
    const __m256 friction = _mm256_castsi256_ps(_mm256_cmpgt_epi32(at, unbound));
    __m256 lo = _mm256_load_ps(B.lo);
    __m256 hi = _mm256_load_ps(B.hi);
    if (_mm256_movemask_ps(friction) != 0) {
      // The normal rows' multipliers one by one (a gather is slower); lanes
      // without one read lane 0 and leave it unused. The lanes are clamped to
      // 0 eight at once: clamping each on its own compiles to branches that
      // follow the random mix of row kinds.
      alignas(32) int a[kSweepLanes];
      _mm256_store_si256(reinterpret_cast<__m256i*>(a), _mm256_max_epi32(at, _mm256_setzero_si256()));
      auto normalOf = [&](int lane) { return lambdas[a[lane]]; };
      const __m256 normal = _mm256_setr_ps(normalOf(0), normalOf(1), normalOf(2), normalOf(3), normalOf(4),
                                           normalOf(5), normalOf(6), normalOf(7));
      const __m256 bound = _mm256_andnot_ps(sign, _mm256_mul_ps(lo, normal));
      hi = _mm256_blendv_ps(hi, bound, friction);
      lo = _mm256_blendv_ps(lo, _mm256_xor_ps(bound, sign), friction);
      if constexpr (kKeepBounds) _mm256_store_ps(const_cast<float*>(B.hi), hi);
    }

    float* const lambdaHere = lambdas + k * kSweepLanes;
    const __m256 lambda = _mm256_loadu_ps(lambdaHere);
    __m256 delta = _mm256_sub_ps(_mm256_load_ps(B.rhs), _mm256_mul_ps(lambda, _mm256_load_ps(B.Adcfm)));
    delta = _mm256_sub_ps(delta, Dot6x8(B.J, 0, va));
    const __m256 second = _mm256_castsi256_ps(_mm256_cmpeq_epi32(b2, none));
    delta = _mm256_sub_ps(delta, _mm256_andnot_ps(second, Dot6x8(B.J, 6, vb)));

    // The select clamp of ClampLambdaSelect, eight lanes wide.
    const __m256 sum = _mm256_add_ps(lambda, delta);
    const __m256 below = _mm256_cmp_ps(sum, lo, _CMP_LT_OQ);
    const __m256 above = _mm256_andnot_ps(below, _mm256_cmp_ps(sum, hi, _CMP_GT_OQ));
    const __m256 clamped = _mm256_or_ps(below, above);
    const __m256 bound = _mm256_blendv_ps(hi, lo, below);
    delta = _mm256_blendv_ps(delta, _mm256_sub_ps(bound, lambda), clamped);
    _mm256_storeu_ps(lambdaHere, _mm256_blendv_ps(sum, bound, clamped));

    AddScaled(B.iMJ, 0, delta, va);
    AddScaled(B.iMJ, 6, delta, vb);
    StoreBodies(pa, 0, va[0], va[1], va[2]);
    StoreBodies(pa, 4, va[3], va[4], va[5]);
    StoreBodies(pb, 0, vb[0], vb[1], vb[2]);
    StoreBodies(pb, 4, vb[3], vb[4], vb[5]);
  }
}
#endif

void RelaxBatchesByLane(int count, SweepBatch* batches, float* lambdas, SweepBody* bodies, int noBody) {
  for (int k = 0; k < count; ++k)
    for (int lane = 0; lane < kSweepLanes; ++lane) RelaxLane(batches[k], lane, lambdas, k * kSweepLanes, bodies, noBody);
}

SweepKernel g_kernel = SweepKernel::Automatic;

// The sweeps on prepared rows (packed in work.rows): the shuffle every eighth
// sweep, the kernel, and with toRows the multipliers, bounds and order
// written back into J; the constraint accelerations are kept in binfo.
void Sweeps(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo, const QuickStepParameters& qs,
            SweepWork& work, StepGenerator generator, bool toRows) {
  EnsureLength(work.bodies, std::size_t(nb) + 2);
  SweepRow* const rows = work.rows.data();
  SweepBody* const bodies = work.bodies.data();
  int* const order = work.order.data();
  for (int i = 0; i < nb; ++i) {
    bodies[i].l = binfo[i].cforcel;
    bodies[i].a = binfo[i].cforcea;
  }
  bodies[nb] = bodies[nb + 1] = SweepBody{};
  work.lambdaByRow = false;
  FinishOrder(work);
  DrawSegmentShuffles(qs, work, generator);

  const bool vector = EightRowKernelAvailable();
  const bool forced = g_kernel == SweepKernel::EightRows;
  const bool batched = m > 0 && qs.num_iterations > 0 &&
                       (forced || (g_kernel == SweepKernel::Automatic && vector && m >= kMinBatchedRows));
  int iteration = 0;
  bool shuffled = false;
  if (batched) {
    // The row of empty lanes: no bounds, no friction, two spare bodies of its own.
    SweepRow& empty = rows[m];
    empty = SweepRow{};
    empty.b1 = nb;
    empty.b2 = nb + 1;
    // Between two schedules the multipliers wait in rowLambda; the packed
    // rows get them (and the friction rows' bounds) back when the batches are done.
    EnsureLength(work.rowLambda, std::size_t(m) + 1);
    float* const rowLambda = work.rowLambda.data();
    int batches = 0;
    for (; iteration < qs.num_iterations; ++iteration) {
      if (iteration % 8 == 0) {
        ShuffleOrder(iteration / 8, qs, work, generator);
        const int next = ScheduleLevels(m, nb, order, work, forced);
        if (next == 0) {
          // Too few independent rows in this order: one row at a time.
          shuffled = true;
          break;
        }
        if (batches > 0) UnpackLambdas(batches, work, rowLambda);
        PlaceBatches(m, nb, order, next, batches > 0 ? rowLambda : nullptr, work);
        batches = next;
      }
#if defined(SV_EIGHT_ROWS)
      if (vector) {
        if (toRows) {
          RelaxBatchesAvx2<true>(batches, work.batches.data(), work.laneLambda.data(), bodies, nb + 1);
        } else {
          RelaxBatchesAvx2<false>(batches, work.batches.data(), work.laneLambda.data(), bodies, nb + 1);
        }
        continue;
      }
#endif
      RelaxBatchesByLane(batches, work.batches.data(), work.laneLambda.data(), bodies, nb + 1);
    }
    if (batches > 0) {
      if (iteration == qs.num_iterations && !toRows) {
        UnpackLambdas(batches, work, rowLambda);
        work.lambdaByRow = true;
      } else {
        UnpackBatches(batches, work);
      }
    }
  }
  if (iteration < qs.num_iterations) SweepOneRow(m, qs, work, generator, iteration, shuffled);

  // Write the results back: multipliers, the friction rows' last bounds, the
  // final order and the constraint accelerations.
  for (int i = 0; toRows && i < m; ++i) {
    Constraint& r = J[i];
    const SweepRow& p = rows[i];
    r.lambda = p.lambda;
    if (r.findex >= 0 && qs.num_iterations > 0) {
      r.hi = p.hi;
      r.lo = -p.hi;
    }
    r.order = order[i];
  }
  for (int i = 0; i < nb; ++i) {
    binfo[i].cforcel = bodies[i].l;
    binfo[i].cforcea = bodies[i].a;
  }
}
}  // namespace

void SetSweepKernel(SweepKernel kernel) { g_kernel = kernel; }
SweepKernel GetSweepKernel() { return g_kernel; }

bool EightRowKernelAvailable() {
#if defined(SV_EIGHT_ROWS)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

// Projected Gauss-Seidel with over-relaxation. Each row is rescaled by its
// relaxation factor Ad = w / (J M^-1 J^T + cfm)_ii, so one update reads
//   lambda += w (rhs - (J M^-1 J^T + cfm) lambda)_i / (J M^-1 J^T + cfm)_ii
// with M^-1 J^T lambda kept incrementally in cforce, then clamped to [lo, hi].
// A friction row's bound follows its normal row's current multiplier.
void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs, SweepWork& work, StepGenerator generator,
                     std::span<const int> segmentEnd) {
  StartRows(m, nb, binfo, work, segmentEnd);
  PrepareRows<false>(J.first(std::size_t(m)), 0, binfo, 0.0f, qs, work);
  Sweeps(m, J, nb, binfo, qs, work, generator, true);
}

void StartIslandRows(int m, int nb, std::span<BodyInfo> binfo, SweepWork& work, std::span<const int> segmentEnd) {
  StartRows(m, nb, binfo, work, segmentEnd);
  EnsureLength(work.origins, std::size_t(m));
}

void PrepareIslandRows(std::span<Constraint> rows, int first, std::span<BodyInfo> binfo, float fps,
                      const QuickStepParameters& qs, SweepWork& work) {
  PrepareRows<true>(rows, first, binfo, fps, qs, work);
}

void RedoIslandRowTargets(int m, std::span<const BodyInfo> binfo, float fps, const QuickStepParameters& qs,
                          SweepWork& work) {
  RedoRowTargets(m, binfo, fps, qs, work);
}

void RowFeedback(const SweepWork& work, int first, int count, bool second, JointFeedback& out) {
  out.f1 = out.t1 = Vec3{};
  if (second) out.f2 = out.t2 = Vec3{};
  for (int i = first; i < first + count; ++i) {
    const RowOrigin& r = work.origins[std::size_t(i)];
    const float lambda = work.Multiplier(i);
    out.f1 += r.J1l * lambda;
    out.t1 += r.J1a * lambda;
    if (second) {
      out.f2 += r.J2l * lambda;
      out.t2 += r.J2a * lambda;
    }
  }
}

void SweepIslandRows(int m, int nb, std::span<BodyInfo> binfo, const QuickStepParameters& qs,
                     SweepWork& work, StepGenerator generator) {
  PassTimings& timings = PassTimings::Instance();
  // Islands solved at once count nothing here (see passTimersOff).
  if (timings.enabled && !passTimersOff) timings.rowSweeps += double(m) * qs.num_iterations;
  PassTimer sweeps(timings.solverSweeps);
  Sweeps(m, {}, nb, binfo, qs, work, generator, false);  // no rows to write back into
}

// Keep in step with the shuffle in SOR_LCP_Managed: every eighth sweep, one
// draw in [0, j] for each row j >= 1.
void DrawRowShuffles(int m, const QuickStepParameters& qs, StepGenerator generator, std::vector<int>& out) {
  if (m < 2) return;
  for (int iteration = 0; iteration < qs.num_iterations; iteration += 8) {
    const std::size_t at = out.size();
    out.resize(at + std::size_t(m) - 1);
    ShuffleDraws(generator, m - 1, out.data() + at);
  }
}

void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs, StepGenerator generator) {
  SweepWork work;
  SOR_LCP_Managed(m, J, nb, binfo, qs, work, generator);
}

}  // namespace SV
