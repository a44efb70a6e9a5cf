#pragma once
// The quick-step solver: projected Gauss-Seidel sweeps with over-relaxation
// over the constraint rows of one island. All work arrays live in the world
// and are reused from island to island; they only ever grow.
#include <algorithm>
#include <span>
#include <vector>

#include "engine/core/StepContext.h"
#include "engine/joints/SVJoint.h"

namespace SV {

// Per body of the island being solved, by island index.
struct BodyInfo {
  Mat4 invI;        // inverse inertia in world axes (3x3 block used)
  float invMass = 0.0f;
  Vec3 tmp1l;       // v / h + invMass * force
  Vec3 tmp1a;       // w / h + invI * torque
  Vec3 cforcel;     // linear acceleration produced by the constraints
  Vec3 cforcea;     // angular acceleration produced by the constraints
};

// What one relaxation of a row reads and writes, packed into two cache lines
// so that a sweep touches one compact record per row instead of a whole
// Constraint. Entry i is row i of the island.
struct alignas(64) SweepRow {
  Vec3 J1l, J1a, J2l, J2a;          // Jacobian rescaled by the row's relaxation factor
  Vec3 iMJ1l, iMJ1a, iMJ2l, iMJ2a;  // M^-1 J^T
  float rhs = 0.0f;                 // rescaled right-hand side
  float Adcfm = 0.0f;               // relaxation factor times cfm
  float lambda = 0.0f;
  float lo = 0.0f;                  // a friction row keeps its coefficient here instead
  float hi = 0.0f;
  int findex = -1;                  // island row bounding this one, or -1
  int b1 = 0;
  int b2 = -1;
};
static_assert(sizeof(SweepRow) == 128);

// Constraint acceleration of one body during the sweeps.
struct alignas(32) SweepBody {
  Vec3 l;
  float padl = 0.0f;
  Vec3 a;
  float pada = 0.0f;
};
static_assert(sizeof(SweepBody) == 32);

// Eight rows side by side, lane i of every field being one row, for the
// kernel that relaxes eight rows at once. The rows of one batch share no body
// and none bounds another, so relaxing them together gives what relaxing them
// one after the other gives. Their multipliers are kept apart, in one compact
// array of all lanes, so that a friction row finds its normal row's
// multiplier in cache.
constexpr int kSweepLanes = 8;
struct alignas(32) SweepBatch {
  // The fields of SweepRow in its order but lambda, so that eight rows pack
  // by transposing.
  float J[12][kSweepLanes];    // J1l, J1a, J2l, J2a by component, rescaled
  float iMJ[12][kSweepLanes];  // M^-1 J^T by component
  float rhs[kSweepLanes];
  float Adcfm[kSweepLanes];
  float lo[kSweepLanes];       // a friction row keeps its coefficient here instead
  float hi[kSweepLanes];
  int lambdaAt[kSweepLanes];   // lane of the bounding row, or -1
  int b1[kSweepLanes];
  int b2[kSweepLanes];         // the spare body record when the row has no second body
};
static_assert(sizeof(SweepBatch) == 992);

// Which kernel relaxes the rows. Automatic: eight rows at once (AVX2) on a
// large island whose rows spread over many bodies when the processor has
// it, else one row at a time. The others force one kernel, for tests and
// measurements; the results are the same bit for bit.
enum class SweepKernel { Automatic, OneRow, EightRows };
void SetSweepKernel(SweepKernel kernel);
SweepKernel GetSweepKernel();
// Whether this processor runs the eight-row kernel (without it, EightRows
// relaxes the same batches lane by lane).
bool EightRowKernelAvailable();

// What the schedule of the eight-row kernel reads of a row: its bodies (b2 =
// b1 without a second body) and the row whose multiplier bounds it (itself
// when none).
struct SweepLinks {
  int b1 = 0;
  int b2 = 0;
  int bound = 0;
};

// What a prepared row keeps of the joint's row: the unscaled Jacobian, for
// the joints' feedback and for new targets when tmp1 changes after the row
// was prepared (with c and the scaled cfm). The joint's rows themselves are
// reused for the next joints once prepared.
struct RowOrigin {
  Vec3 J1l, J1a, J2l, J2a;
  float c = 0.0f;
  float cfm = 0.0f;
};

// The sweeps' work arrays; they only ever grow.
struct SweepWork {
  std::vector<SweepRow> rows;      // the island's prepared rows, in island order
  std::vector<RowOrigin> origins;  // entry i belongs to rows[i] (rows prepared from the joints only)
  std::vector<SweepBody> bodies;   // one per body, then two spare records
  std::vector<int> order;          // order[k]: the row relaxed k-th
  // Small islands solved together share one solve: they share no body, so
  // their rows commute, and the eight-row kernel can fill its lanes from all
  // of them. Each keeps its rows and its order apart: island k's rows end at
  // segmentEnd[k], and its order (segmentUnbounded[k] rows without a friction
  // index first) is shuffled on its own, with the draws it would have taken
  // solved alone, taken ahead in island order into draws. One island is one segment.
  std::vector<int> segmentEnd;
  std::vector<int> segmentUnbounded;
  std::vector<int> draws;
  int segments = 1;
  int segment = 0;                 // the segment being prepared
  int segmentFirst = 0;            // its first row
  int unbounded = 0, bounded = 0;  // its rows prepared so far without and with a friction index
  // The eight-row kernel: the rows in batches, the island row in each lane
  // (m for an empty lane: the empty row after the last), and the schedule's
  // scratch. Between two schedules the multipliers and friction bounds go
  // back into rows.
  std::vector<SweepBatch> batches;
  std::vector<float> laneLambda;  // multiplier of the row in each lane
  std::vector<int> laneRow;
  std::vector<SweepLinks> links;
  std::vector<int> rowLevel, readLevel, bodyLevel, levelStart, byLevel;
  std::vector<int> rank;          // the k-th row's place in its level
  // The multipliers by island row between two schedules, and after the
  // sweeps when lambdaByRow (else they are in rows).
  std::vector<float> rowLambda;
  bool lambdaByRow = false;

  // Row i's multiplier after the sweeps.
  float Multiplier(int i) const { return lambdaByRow ? rowLambda[std::size_t(i)] : rows[std::size_t(i)].lambda; }
};

// Grows a work array to at least n entries; never shrinks it. Its entries
// are not kept when it grows: the old block is freed before the new one is
// taken, so that the two are never held at once (and nothing is copied), and
// the length at least doubles.
template <class T>
void EnsureLength(std::vector<T>& v, std::size_t n) {
  if (v.size() >= n) return;
  if (v.capacity() < n) {
    const std::size_t length = std::max(n, 2 * v.capacity());
    std::vector<T>().swap(v);
    v.reserve(length);
  }
  v.resize(n);
}

// Rows the joints fill before they are prepared for the sweeps (about 6 kB
// of rows, still in cache when prepared).
constexpr int kRowsPerRun = 32;

// The rows the joints fill at once for an island of m rows whose largest
// joint has jointRows rows: a run, and the joint that ends it.
inline int RowsBuiltAtOnce(int m, int jointRows) { return std::min(m, kRowsPerRun - 1 + jointRows); }

// The rows of the largest joint among jinfo (what RowsBuiltAtOnce needs).
inline int MostRowsOfAJoint(std::span<const Info1> jinfo) {
  int most = 0;
  for (const Info1& info : jinfo) most = std::max(most, info.m);
  return most;
}

struct QuickStepperStruct2 {
  std::vector<SVJoint*> joint;    // the island's joints with at least one row
  std::vector<Info1> jinfo;       // entry n belongs to joint[n]
  std::vector<BodyInfo> binfo;
  // The rows of the joints being built, from island row first: joint after
  // joint, in runs of about kRowsPerRun rows, each run prepared for the
  // sweeps before the next is built in the same place.
  std::vector<Constraint> J;
  SweepWork sweep;                // reused by every island's sweeps

  // Grows the per-row and per-body arrays for an island of m rows and nb
  // bodies whose largest joint has jointRows rows ahead of its solve, to the
  // lengths the solve asks for (a spare packed row, two spare body records);
  // islands solved at once grow them on the pass's thread. The batch
  // schedule's scratch grows where it is used.
  void Fit(int m, int nb, int jointRows) {
    EnsureLength(J, std::size_t(RowsBuiltAtOnce(m, jointRows)));
    EnsureLength(binfo, std::size_t(nb));
    EnsureLength(sweep.rows, std::size_t(m) + 1);
    EnsureLength(sweep.origins, std::size_t(m));
    EnsureLength(sweep.bodies, std::size_t(nb) + 2);
    EnsureLength(sweep.order, std::size_t(m));
    EnsureLength(sweep.links, std::size_t(m));
    EnsureLength(sweep.segmentEnd, 1);
    EnsureLength(sweep.segmentUnbounded, 1);
  }
};

// rhs = J . tmp1 for rows 0 .. m-1.
void multiply_J(int m, std::span<Constraint> J, std::span<const BodyInfo> binfo);
// iMJ = M^-1 J^T per row.
void compute_invM_JT(int m, std::span<Constraint> J, int nb, std::span<const BodyInfo> binfo);
// cforce = sum of lambda * iMJ over the rows, per body.
void multiply_invM_JT(int m, std::span<const Constraint> J, int nb, std::span<BodyInfo> binfo);
// The iterative solve of rows 0 .. m-1; leaves the multipliers in lambda and
// the constraint accelerations in binfo.
// The sweeps run on the packed copies in work; lambda, the friction rows'
// bounds, order and the accelerations are written back into J and binfo.
// The row shuffle draws from generator.
// With segmentEnd, rows 0 .. m-1 are the rows of several islands, island k's
// ending at segmentEnd[k] (the last at m), solved together with the same
// results as one after the other.
void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs, SweepWork& work, StepGenerator generator = &SharedGenerator,
                     std::span<const int> segmentEnd = {});
// Appends to out the draws the row shuffle of SOR_LCP_Managed takes from its
// generator for m rows and qs, in the order it takes them: islands solved at
// the same time draw in advance, in island order, and replay them.
void DrawRowShuffles(int m, const QuickStepParameters& qs, StepGenerator generator, std::vector<int>& out);
// QuickStepper's solve of the rows the joints filled: StartIslandRows once,
// PrepareIslandRows on the rows in island order (all at once or in runs, J[k]
// being island row first + k; each joint's rows right after the joint built
// them, while they are in cache), then SweepIslandRows. The arithmetic of
// rhs = fps c - J tmp1, cfm scaled by fps, lambda 0 and SOR_LCP_Managed, in
// one pass over the rows before the sweeps instead of one per step; the
// rescaled Jacobian, iMJ, rhs and Ad go to the packed rows, the unscaled
// Jacobian with c and cfm to work.origins, and nothing is written back into
// J, which may be reused once prepared. When tmp1 changes after rows were
// prepared (a joint adding forces to its bodies while building its rows),
// RedoIslandRowTargets gives all m rows the rhs of the new tmp1. The
// multipliers stay in work (row i's is work.Multiplier(i)) and the
// constraint accelerations go to binfo. RowFeedback sums lambda times the
// unscaled Jacobian over a joint's rows first .. first + count - 1.
// segmentEnd as for SOR_LCP_Managed.
void StartIslandRows(int m, int nb, std::span<BodyInfo> binfo, SweepWork& work, std::span<const int> segmentEnd = {});
void PrepareIslandRows(std::span<Constraint> J, int first, std::span<BodyInfo> binfo, float fps,
                       const QuickStepParameters& qs, SweepWork& work);
void RedoIslandRowTargets(int m, std::span<const BodyInfo> binfo, float fps, const QuickStepParameters& qs,
                          SweepWork& work);
void RowFeedback(const SweepWork& work, int first, int count, bool second, JointFeedback& out);
void SweepIslandRows(int m, int nb, std::span<BodyInfo> binfo, const QuickStepParameters& qs,
                     SweepWork& work, StepGenerator generator = &SharedGenerator);
// The same with work arrays of its own for this one call.
void SOR_LCP_Managed(int m, std::span<Constraint> J, int nb, std::span<BodyInfo> binfo,
                     const QuickStepParameters& qs, StepGenerator generator = &SharedGenerator);

}  // namespace SV
