// The sweeps of the iterative solve give bit-identical results however the
// solver lays out its work: a reference copy of the plain row-by-row solve
// (rows and bodies updated in place) is run beside the engine's on random
// islands, and a small world scene is checked against recorded values.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/QuickStep.h"
#include "engine/joints/SVBall.h"
#include "engine/support/WorldAccess.h"
#include "engine/support/WorldFixture.h"
#include "host/services/Random.h"

namespace SV {
namespace {

using testing::ScriptedJoint;
using testing::WorldFixture;

// ---- The reference solve: rows and bodies read and written in place. ----

float RefDot6(const Vec3& jl, const Vec3& ja, const Vec3& xl, const Vec3& xa) {
  // The linear and angular products are formed apart and then added; since the comparisons are
  // bitwise, regrouping these sums could change the last bit and fail the tests.
  return Vec3::Dot(jl, xl) + Vec3::Dot(ja, xa);
}

// Fills each row's iMJ, the acceleration its bodies gain per unit of multiplier: the linear part
// scaled by the inverse mass, the angular part by the inverse inertia. It must run while the
// Jacobians are still unscaled. A row without a second body keeps whatever iMJ.J2l and iMJ.J2a it
// came with.
void RefInvMJT(int m, std::vector<Constraint>& J, const std::vector<BodyInfo>& binfo) {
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

// Rebuilds the bodies' accelerations from the starting multipliers, so that cforce equals the sum
// of iMJ times lambda over a body's rows. The sweeps rely on that and from then on add just the
// changes. Clearing first discards what the bodies came with.
void RefCforce(int m, const std::vector<Constraint>& J, int nb, std::vector<BodyInfo>& binfo) {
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

// Projected Gauss-Seidel with over-relaxation. The setup order matters: warm start, iMJ from the
// unscaled Jacobians, accelerations from iMJ and lambda, then the scaling by Ad, then the sweeps.
// Rows and bodies are changed in place, so a row sees the results of the rows visited before it in
// the same sweep.
void ReferenceSolve(int m, std::vector<Constraint>& J, int nb, std::vector<BodyInfo>& binfo,
                    const QuickStepParameters& qs) {
  for (int i = 0; i < m; ++i) {
    // Warm start: a starting multiplier of 1.0 enters the solve as 0.9, and RefCforce below must
    // see this reduced value.
    J[i].lambda *= 0.9f;
    // The sweeps overwrite hi of a row with a findex, so the original value, which serves as its
    // friction coefficient, is kept in Copy.hi.
    J[i].Copy.hi = J[i].hi;
    J[i].CopyJ();
  }
  RefInvMJT(m, J, binfo);
  RefCforce(m, J, nb, binfo);
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    // s is the row's diagonal of J M^-1 J^T. With a unit linear Jacobian on two bodies of inverse
    // mass 1, s is 2; with w 1.3 and cfm 0, Ad becomes 0.65. A zero row without cfm divides by
    // zero and gives an infinite Ad.
    float s = Vec3::Dot(r.J1l, r.iMJ.J1l) + Vec3::Dot(r.J1a, r.iMJ.J1a);
    if (r.b2 >= 0) s += Vec3::Dot(r.J2l, r.iMJ.J2l) + Vec3::Dot(r.J2a, r.iMJ.J2a);
    r.Ad = qs.w / (s + r.cfm);
  }
  // Scaling the row once here saves a division per visit. iMJ stays unscaled because it turns a
  // change of lambda into acceleration. J2l and J2a are scaled even without a second body, which
  // the row comparison would notice.
  for (int i = 0; i < m; ++i) {
    Constraint& r = J[i];
    r.J1l *= r.Ad;
    r.J1a *= r.Ad;
    r.J2l *= r.Ad;
    r.J2a *= r.Ad;
    r.rhs *= r.Ad;
  }
  // From here on Ad holds Ad times cfm, the softness factor that the sweep multiplies by lambda.
  // This has to follow the scaling loop, which needs the plain Ad.
  for (int i = 0; i < m; ++i) J[i].Ad *= J[i].cfm;
  // Rows without a findex come first, then the bounded ones: findex values -1, 0, 0, -1 give the
  // order 0, 3, 1, 2. The shuffle starts from this permutation, so it affects the result even
  // though iteration 0 already shuffles. The order field belongs to the slot k, not to the row
  // stored there.
  int k = 0;
  for (int i = 0; i < m; ++i)
    if (J[i].findex < 0) J[k++].order = i;
  for (int i = 0; i < m; ++i)
    if (J[i].findex >= 0) J[k++].order = i;
  for (int iteration = 0; iteration < qs.num_iterations; ++iteration) {
    // Shuffles at iterations 0, 8, 16 and so on, with m - 1 draws each time: 17 iterations over 10
    // rows take 3 * 9 = 27 draws. The shuffle continues from the previous order instead of
    // starting afresh.
    if (iteration % 8 == 0) {
      for (int j = 1; j < m; ++j) {
        int r = host::Random::Range(0, j + 1);
        std::swap(J[j].order, J[r].order);
      }
    }
    for (int kk = 0; kk < m; ++kk) {
      Constraint& r = J[J[kk].order];
      // Bounds follow the present multiplier of the row named by findex: a Copy.hi of 0.5 and a
      // multiplier of 4 give the range -2 to 2. Whether that row was already updated in this sweep
      // depends on the shuffled order.
      if (r.findex >= 0) {
        r.hi = std::fabs(r.Copy.hi * J[r.findex].lambda);
        r.lo = -r.hi;
      }
      BodyInfo& a = binfo[r.b1];
      // The row's remaining error, already divided by its diagonal. For one body of inverse mass
      // 1, J1l (1,0,0), rhs 2, cfm 0 and w 1, the first visit from zero gives delta 2 and an
      // acceleration of 2; a second visit gives 2 - 0 - 2 = 0.
      float delta = r.rhs - r.lambda * r.Ad - RefDot6(r.J1l, r.J1a, a.cforcel, a.cforcea);
      // When b1 equals b2, a and b refer to the same body, and the updates below then add up on it
      // one after the other.
      BodyInfo* b = r.b2 >= 0 ? &binfo[r.b2] : nullptr;
      if (b) delta -= RefDot6(r.J2l, r.J2a, b->cforcel, b->cforcea);
      float newLambda = r.lambda + delta;
      // On clamping, delta shrinks to the change really made, so cforce keeps matching lambda:
      // lambda 1, delta 3 and hi 2 end at lambda 2 with delta 1. A NaN fails both comparisons and
      // passes on into lambda and the bodies.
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

// ---- Bitwise comparison (NaN and the sign of zero included). ----

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void ExpectSame(const Vec3& a, const Vec3& b, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(Bits(a.x), Bits(b.x));
  EXPECT_EQ(Bits(a.y), Bits(b.y));
  EXPECT_EQ(Bits(a.z), Bits(b.z));
}

// Compares working fields too (scaled Jacobians, Ad, order, Copy), not just the multipliers. A
// kernel that works in arrays of its own must therefore write back the same row contents as the
// in-place solve leaves.
void ExpectSameRow(const Constraint& a, const Constraint& b) {
  ExpectSame(a.J1l, b.J1l, "J1l");
  ExpectSame(a.J1a, b.J1a, "J1a");
  ExpectSame(a.J2l, b.J2l, "J2l");
  ExpectSame(a.J2a, b.J2a, "J2a");
  EXPECT_EQ(Bits(a.c), Bits(b.c));
  EXPECT_EQ(Bits(a.cfm), Bits(b.cfm));
  EXPECT_EQ(Bits(a.lo), Bits(b.lo));
  EXPECT_EQ(Bits(a.hi), Bits(b.hi));
  EXPECT_EQ(a.findex, b.findex);
  EXPECT_EQ(Bits(a.rhs), Bits(b.rhs));
  EXPECT_EQ(Bits(a.lambda), Bits(b.lambda));
  EXPECT_EQ(a.b1, b.b1);
  EXPECT_EQ(a.b2, b.b2);
  ExpectSame(a.Copy.J1l, b.Copy.J1l, "Copy.J1l");
  ExpectSame(a.Copy.J1a, b.Copy.J1a, "Copy.J1a");
  ExpectSame(a.Copy.J2l, b.Copy.J2l, "Copy.J2l");
  ExpectSame(a.Copy.J2a, b.Copy.J2a, "Copy.J2a");
  EXPECT_EQ(Bits(a.Copy.hi), Bits(b.Copy.hi));
  ExpectSame(a.iMJ.J1l, b.iMJ.J1l, "iMJ.J1l");
  ExpectSame(a.iMJ.J1a, b.iMJ.J1a, "iMJ.J1a");
  ExpectSame(a.iMJ.J2l, b.iMJ.J2l, "iMJ.J2l");
  ExpectSame(a.iMJ.J2a, b.iMJ.J2a, "iMJ.J2a");
  EXPECT_EQ(Bits(a.Ad), Bits(b.Ad));
  EXPECT_EQ(a.order, b.order);
}

// The reference solve never writes invI, invMass, tmp1l or tmp1a, so for these the check is that
// the engine leaves them alone too; cforcel and cforcea are the actual results.
void ExpectSameBody(const BodyInfo& a, const BodyInfo& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Bits(a.invI(r, c)), Bits(b.invI(r, c)));
  EXPECT_EQ(Bits(a.invMass), Bits(b.invMass));
  ExpectSame(a.tmp1l, b.tmp1l, "tmp1l");
  ExpectSame(a.tmp1a, b.tmp1a, "tmp1a");
  ExpectSame(a.cforcel, b.cforcel, "cforcel");
  ExpectSame(a.cforcea, b.cforcea, "cforcea");
}

// ---- Random islands. ----

struct Island {
  // The b1 and b2 of a row index binfo and its findex indexes J, all counted from the start of
  // this island; -1 stands for none.
  std::vector<Constraint> J;
  std::vector<BodyInfo> binfo;
};

// Bodies with random masses and full inverse inertias; rows joint after joint
// of one to three rows (contacts: a normal row with lo 0 followed by friction
// rows bounded by it), some to the world, some bounded, some soft.
Island RandomIsland(std::mt19937& gen, int nb, int joints, bool degenerate) {
  // Everything comes from gen in a fixed order, and some draws happen only on certain branches.
  // Adding, removing or moving a draw changes all that follows, including the later islands of a
  // test that shares the generator.
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_real_distribution<float> pos(0.05f, 2.0f);
  auto vec = [&] { return Vec3{u(gen), u(gen), u(gen)}; };
  Island s;
  s.binfo.resize(std::size_t(nb));
  for (BodyInfo& b : s.binfo) {
    b.invMass = pos(gen);
    Mat4 m = Mat4::identity();
    // The diagonal lies between 1.2 and 1.8 and the other entries within 0.3 of zero, so the
    // diagonal outweighs its row and the matrix is invertible. It is not symmetric, so a product
    // with the transpose would give different results.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m(r, c) = (r == c ? 1.5f : 0.0f) + 0.3f * u(gen);
    b.invI = m;
    b.tmp1l = vec();
    b.tmp1a = vec();
    b.cforcel = vec();  // overwritten by the solve
    b.cforcea = vec();
  }
  std::uniform_int_distribution<int> body(0, nb - 1);
  std::uniform_int_distribution<int> kind(0, 5);
  for (int j = 0; j < joints; ++j) {
    int b1 = body(gen);
    // About one joint in six is tied to the world. With a single body, the wrap on the next line
    // leads back to body 0, so there every row that has a second body names the same one twice.
    int b2 = kind(gen) == 0 ? -1 : body(gen);
    if (b2 == b1 && kind(gen) != 0) b2 = (b1 + 1) % nb;  // now and then a row on one body twice
    int first = int(s.J.size());
    int k = kind(gen);
    // Kinds 0 to 2 are contacts of three rows, kind 3 is a single row, and kinds 4 and 5 have two
    // rows.
    int rows = k < 3 ? 3 : (k == 3 ? 1 : 2);
    for (int i = 0; i < rows; ++i) {
      Constraint r;
      r.J1l = vec();
      r.J1a = vec();
      if (b2 >= 0) {
        r.J2l = vec();
        r.J2a = vec();
      } else if (kind(gen) == 0) {
        r.J2l = vec();  // ignored without a second body
      }
      r.b1 = b1;
      r.b2 = b2;
      r.rhs = 20.0f * u(gen);
      // About a third of the rows are rigid; the others get a cfm from 0.0025 to 0.1.
      r.cfm = kind(gen) < 2 ? 0.0f : 0.05f * pos(gen);
      r.c = u(gen);
      if (k < 3) {
        if (i == 0) {
          r.lo = 0.0f;
        } else {
          r.findex = first;
          // This is a coefficient from 0.225 to 1.2, which the sweep multiplies by the normal
          // row's multiplier; the lo set below is likewise replaced at the first visit.
          r.hi = 0.2f + 0.5f * pos(gen);
          r.lo = -r.hi;
        }
      } else if (k == 4) {
        // Fixed limits on both sides of zero, from 0.1 to 4 in size, without a findex, so the
        // sweep leaves them as they are.
        r.lo = -2.0f * pos(gen);
        r.hi = 2.0f * pos(gen);
      } else if (k == 5 && i == 1) {
        r.findex = first + 1;  // bounded by itself
        // Bounded by its own multiplier, the row can only shrink: a lambda of 1 starts at 0.9, and
        // its first visit limits it to 0.63 either way.
        r.hi = 0.7f;
      }
      r.lambda = u(gen);  // scaled by 0.9 at the start
      // No island here has more than 600 rows, so this is no valid slot; a solver that failed to
      // set the order would show up in the comparison.
      r.order = 12345;
      s.J.push_back(r);
    }
  }
  if (degenerate && !s.J.empty()) {
    // With a zero Jacobian and no cfm, Ad is infinite and zero times infinity makes the scaled
    // Jacobian NaN, which then reaches the row's bodies and the rows that share them.
    Constraint& r = s.J[s.J.size() / 2];
    r.J1l = r.J1a = r.J2l = r.J2a = Vec3{};
    r.cfm = 0.0f;
  }
  // A friction row now and then bounded by a later row of another joint.
  if (s.J.size() > 6) s.J[1].findex = int(s.J.size()) - 2;
  return s;
}

// Every kernel, each on its own: the automatic choice, one row at a time,
// and eight rows at a time (lane by lane where the processor lacks AVX2).
const SweepKernel kKernels[] = {SweepKernel::Automatic, SweepKernel::OneRow, SweepKernel::EightRows};

const char* KernelName(SweepKernel k) {
  switch (k) {
    case SweepKernel::Automatic: return "automatic kernel";
    case SweepKernel::OneRow: return "one-row kernel";
    case SweepKernel::EightRows: return "eight-row kernel";
  }
  return "";
}

// Sets the sweep kernel for one scope.
class KernelScope {
 public:
  // The kernel setting is global, so the previous one is saved before the change and put back when
  // the scope ends, also when a failed ASSERT returns early. Copying is deleted because a copy
  // would restore the setting a second time.
  explicit KernelScope(SweepKernel k) : before_(GetSweepKernel()) { SetSweepKernel(k); }
  ~KernelScope() { SetSweepKernel(before_); }
  KernelScope(const KernelScope&) = delete;
  KernelScope& operator=(const KernelScope&) = delete;

 private:
  SweepKernel before_;
};

// Solves the island once with the reference and once per kernel, each time on a fresh copy and
// from the same seed, since a solve changes its rows and bodies and advances the shared generator.
// The generator states must agree at the end, so a kernel may neither skip nor add draws.
void ExpectSameSolve(const Island& island, const QuickStepParameters& qs, int seed) {
  const int m = int(island.J.size());
  const int nb = int(island.binfo.size());
  Island ref = island;
  host::Random::InitState(seed);
  ReferenceSolve(m, ref.J, nb, ref.binfo, qs);
  host::Random::State refState = host::Random::GetState();

  for (SweepKernel kernel : kKernels) {
    SCOPED_TRACE(KernelName(kernel));
    KernelScope scope(kernel);
    Island got = island;
    host::Random::InitState(seed);
    SOR_LCP_Managed(m, got.J, nb, got.binfo, qs);
    EXPECT_TRUE(host::Random::GetState() == refState);  // the same draws

    for (int i = 0; i < m; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      ExpectSameRow(got.J[std::size_t(i)], ref.J[std::size_t(i)]);
    }
    for (int i = 0; i < nb; ++i) {
      SCOPED_TRACE("body " + std::to_string(i));
      ExpectSameBody(got.binfo[std::size_t(i)], ref.binfo[std::size_t(i)]);
    }
  }
}

TEST(QuickStepSweepsTest, RandomIslandsMatchThePlainSolveBitForBit) {
  std::mt19937 gen(20240611u);
  // The counts lie around the reshuffle every eight iterations: 0 never shuffles, 1 to 8 shuffle
  // once, 9 twice, 17 three times and 64 eight times.
  const int iterations[] = {0, 1, 7, 8, 9, 17, 64};
  int seed = 0;
  for (int nb : {1, 2, 5, 40}) {
    for (int joints : {1, 3, 30, 200}) {
      for (int its : iterations) {
        SCOPED_TRACE("bodies " + std::to_string(nb) + ", joints " + std::to_string(joints) +
                     ", iterations " + std::to_string(its));
        Island island = RandomIsland(gen, nb, joints, false);
        QuickStepParameters qs;
        qs.num_iterations = its;
        ExpectSameSolve(island, qs, seed++);
        // Stops at the first island that differs; otherwise one fault could print mismatches for
        // hundreds of rows in each of the remaining cases.
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(QuickStepSweepsTest, OtherRelaxationFactorsAndADegenerateRowMatchToo) {
  std::mt19937 gen(7u);
  for (float w : {1.0f, 1.3f, 0.7f}) {
    SCOPED_TRACE(w);
    QuickStepParameters qs;
    qs.w = w;
    qs.num_iterations = 20;
    ExpectSameSolve(RandomIsland(gen, 12, 40, false), qs, 3);
    ExpectSameSolve(RandomIsland(gen, 12, 40, true), qs, 4);  // NaN spreads the same way
  }
}

TEST(QuickStepSweepsTest, AnEmptyIslandDrawsNothingAndClearsTheAccelerations) {
  Island island;
  island.binfo.resize(2);
  // A nonzero start makes the clearing visible: without rows, the solve has to leave this at zero.
  island.binfo[0].cforcel = Vec3{1, 2, 3};
  QuickStepParameters qs;
  ExpectSameSolve(island, qs, 9);
}

TEST(QuickStepSweepsTest, SolvesOfShrinkingAndGrowingIslandsMatchInOneWorld) {
  // The world reuses its work arrays from island to island.
  std::mt19937 gen(99u);
  // Lives outside the loop so that its work arrays carry over. After 50 joints come 3, and after 1
  // comes 0, so leftovers of a larger solve would spoil a smaller one if they were read.
  QuickStepperStruct2 p2;
  for (int joints : {50, 3, 120, 1, 0, 60}) {
    SCOPED_TRACE(joints);
    Island island = RandomIsland(gen, 9, joints, false);
    Island ref = island;
    const int m = int(island.J.size());
    QuickStepParameters qs;
    qs.num_iterations = 24;
    host::Random::InitState(joints);
    ReferenceSolve(m, ref.J, 9, ref.binfo, qs);
    host::Random::InitState(joints);
    SOR_LCP_Managed(m, island.J, 9, island.binfo, qs, p2.sweep);
    for (int i = 0; i < m; ++i) ExpectSameRow(island.J[std::size_t(i)], ref.J[std::size_t(i)]);
    for (int i = 0; i < 9; ++i) ExpectSameBody(island.binfo[std::size_t(i)], ref.binfo[std::size_t(i)]);
  }
}

TEST(QuickStepSweepsTest, IslandsSolvedTogetherMatchTheirSolvesInTurn) {
  // Islands side by side in one solve (bodies and rows island after island),
  // among them empty ones, against each solved alone in island order: every
  // island's rows, order and bodies, and the draws taken in all.
  std::mt19937 gen(31u);
  for (int its : {1, 10, 64}) {
    for (int kernelIndex = 0; kernelIndex < 3; ++kernelIndex) {
      const SweepKernel kernel = kKernels[kernelIndex];
      SCOPED_TRACE(std::string(KernelName(kernel)) + ", iterations " + std::to_string(its));
      KernelScope scope(kernel);
      QuickStepParameters qs;
      qs.num_iterations = its;
      std::vector<Island> islands;
      // The entry with 0 joints still gets one body, so its accelerations must be cleared although
      // it has no rows, and its rowEnd repeats the one before.
      for (int joints : {40, 0, 3, 1, 90, 25}) islands.push_back(RandomIsland(gen, joints == 0 ? 1 : 8, joints, false));
      Island together;
      std::vector<int> rowEnd, rowFirst, bodyFirst;
      for (const Island& island : islands) {
        const int r0 = int(together.J.size()), b0 = int(together.binfo.size());
        rowFirst.push_back(r0);
        bodyFirst.push_back(b0);
        // Rows are copied and their indices shifted to the joined arrays, while -1 must stay -1.
        // The third island follows 8 + 1 bodies, so its body 2 becomes body 11.
        for (Constraint r : island.J) {
          r.b1 += b0;
          r.b2 = r.b2 >= 0 ? r.b2 + b0 : -1;
          r.findex = r.findex >= 0 ? r.findex + r0 : -1;
          together.J.push_back(r);
        }
        together.binfo.insert(together.binfo.end(), island.binfo.begin(), island.binfo.end());
        rowEnd.push_back(int(together.J.size()));
      }
      const int seed = 77 + its;
      // Seeded once for all the separate solves, so each island continues where the previous one
      // left the generator. The joined solve matches only if it takes its draws in the same island
      // order.
      host::Random::InitState(seed);
      std::vector<Island> alone = islands;
      for (Island& island : alone)
        ReferenceSolve(int(island.J.size()), island.J, int(island.binfo.size()), island.binfo, qs);
      const host::Random::State refState = host::Random::GetState();

      host::Random::InitState(seed);
      SweepWork work;
      SOR_LCP_Managed(int(together.J.size()), together.J, int(together.binfo.size()), together.binfo, qs, work,
                      &SharedGenerator, rowEnd);
      EXPECT_TRUE(host::Random::GetState() == refState);
      for (std::size_t k = 0; k < islands.size(); ++k) {
        SCOPED_TRACE("island " + std::to_string(k));
        const Island& ref = alone[k];
        for (std::size_t i = 0; i < ref.J.size(); ++i) {
          // Shifts the indices back to the island's own numbering before comparing. The order is
          // shifted as well, because the joined solve counts its slots and rows over all islands.
          Constraint got = together.J[std::size_t(rowFirst[k]) + i];
          got.b1 -= bodyFirst[k];
          got.b2 = got.b2 >= 0 ? got.b2 - bodyFirst[k] : -1;
          got.findex = got.findex >= 0 ? got.findex - rowFirst[k] : -1;
          got.order -= rowFirst[k];
          ExpectSameRow(got, ref.J[i]);
        }
        for (std::size_t i = 0; i < ref.binfo.size(); ++i)
          ExpectSameBody(together.binfo[std::size_t(bodyFirst[k]) + i], ref.binfo[i]);
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// ---- World scenes. ----

void PutVec(std::vector<float>& out, const Vec3& v) { out.insert(out.end(), {v.x, v.y, v.z}); }

// A body's pose, velocities and constraint accelerations.
void PutBody(std::vector<float>& out, const SVRigidbody& b) {
  // Adds 15 floats per body, in this sequence. The recorded scene depends on both the count and
  // the sequence.
  PutVec(out, b.transform().position());
  PutVec(out, b.velocities.current.linear);
  PutVec(out, b.velocities.current.angular);
  PutVec(out, b.cforcel);
  PutVec(out, b.cforcea);
}

// ---- A real pile: one large island of contacts, every kernel. ----

// 120 spheres dropped in a heap of overlapping layers onto the floor, some
// spinning, with ball joints tying a few of them to each other and to the
// world, stepped 30 times; every body's pose, velocities and constraint
// accelerations and the joints' feedback after each step.
std::vector<float> RunPile(SweepKernel kernel, int iterations) {
  // The returned list holds the values of all steps, then one extra number at the end, the count
  // of batches, which callers must leave out when they compare kernels.
  KernelScope scope(kernel);
  WorldFixture f;
  f.world->SetNumIterations(iterations);
  f.world->sceneObject().GetComponent<SVSurfaceParameters>()->mu = 0.5f;
  f.Floor();
  f.Broadphase();
  std::mt19937 gen(5u);
  std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
  std::vector<SVRigidbody*> bodies;
  for (int i = 0; i < 120; ++i) {
    // Fills layers of 5 by 5: 100 spheres make four full layers and the last 20 part of a fifth.
    // Spacings of 0.9 and 0.85 are less than the diameter of 1, so neighbours overlap from the
    // start and the contacts link them into a large island.
    const int x = i % 5, z = (i / 5) % 5, y = i / 25;
    SVRigidbody* b = f.Body("Ball" + std::to_string(i),
                            Vec3{0.9f * float(x) + jitter(gen), 0.45f + 0.85f * float(y), 0.9f * float(z) + jitter(gen)},
                            0.5f + 0.1f * float(i % 7));
    f.Sphere(b, 0.5f);
    b->velocities.current.angular = Vec3{jitter(gen), 10.0f * jitter(gen), jitter(gen)};
    bodies.push_back(b);
  }
  std::vector<SVBall*> joints;
  for (int k = 0; k < 4; ++k) {
    host::SceneObject* o = f.host.Create("Ball joint " + std::to_string(k));
    // The anchor lies 0.45 to the side, about halfway to the next sphere of the row. Joints 0 and
    // 2 tie spheres 100 to 101 and 102 to 103; joints 1 and 3 tie 101 and 103 to the world.
    o->transform().SetPosition(bodies[std::size_t(100 + k)]->transform().position() + Vec3{0.45f, 0, 0});
    auto* j = o->AddComponent<SVBall>();
    j->SetEnabled(false);
    j->body1.reset(bodies[std::size_t(100 + k)]);
    if (k % 2 == 0) j->body0.reset(bodies[std::size_t(101 + k)]);  // else to the world
    j->feedback = std::make_shared<JointFeedback>();  // read from the multipliers the kernel left
    j->SetEnabled(true);
    joints.push_back(j);
  }
  std::vector<float> out;
  for (int step = 0; step < 30; ++step) {
    // Values are taken after every step, 120 * 15 + 4 * 9 = 1836 of them, so a difference is
    // caught even if later steps would hide it.
    f.Step();
    for (SVRigidbody* b : bodies) PutBody(out, *b);
    for (const SVBall* j : joints) {
      PutVec(out, j->feedback->f1);
      PutVec(out, j->feedback->t1);
      PutVec(out, j->feedback->f2);
    }
  }
  const auto& sweep = testing::WorldAccess::p2(*f.world).sweep;
  out.push_back(float(sweep.batches.size()));  // the eight-row kernel ran (or not)
  return out;
}

TEST(QuickStepSweepsTest, APileGivesTheSameBitsWithEveryKernel) {
  for (int iterations : {10, 64}) {
    SCOPED_TRACE("iterations " + std::to_string(iterations));
    const std::vector<float> one = RunPile(SweepKernel::OneRow, iterations);
    EXPECT_EQ(one.back(), 0.0f);  // no batches when forced to one row
    for (SweepKernel kernel : {SweepKernel::EightRows, SweepKernel::Automatic}) {
      SCOPED_TRACE(KernelName(kernel));
      const std::vector<float> got = RunPile(kernel, iterations);
      ASSERT_EQ(got.size(), one.size());
      // The batch count is checked just for the forced kernel; the automatic choice may or may not
      // use batches, and its values must match either way.
      if (kernel == SweepKernel::EightRows) {
        EXPECT_GT(got.back(), 0.0f);
      }
      // Counts the differences to report one number instead of a failure for each of up to 55080
      // values; the loop stops before the batch count at the end.
      int differing = 0;
      for (std::size_t i = 0; i + 1 < got.size(); ++i) differing += Bits(got[i]) != Bits(one[i]) ? 1 : 0;
      EXPECT_EQ(differing, 0);
    }
  }
}

// ---- A world scene against values recorded from the plain solve. ----

struct SceneState {
  std::vector<float> values;  // per body: position, linear and angular velocity; then feedback
};

// Builds a leaning stack of four spheres and a two-link pendulum, and returns their state after 40
// steps: 6 bodies of 15 floats and 2 joints of 12, 114 in all. The setup values, the creation
// order and the output order all belong to the recorded result; changing one means recording anew.
SceneState RunScene() {
  WorldFixture f;
  f.world->sceneObject().GetComponent<SVSurfaceParameters>()->mu = 0.6f;
  f.Floor();
  f.Broadphase();
  std::vector<SVRigidbody*> bodies;
  for (int i = 0; i < 4; ++i) {
    // Centres are about 0.983 apart, slightly less than the diameter of 1, so the stack starts in
    // contact and leans towards x and z.
    SVRigidbody* b = f.Body("Ball" + std::to_string(i), Vec3{0.07f * float(i), 0.5f + 0.98f * float(i), 0.03f * float(i)}, 1.0f + 0.5f * float(i));
    f.Sphere(b, 0.5f);
    b->velocities.current.linear = Vec3{0.3f, 0.0f, -0.2f * float(i)};
    bodies.push_back(b);
  }
  SVRigidbody* bobA = f.Body("BobA", Vec3{5, 2, 0}, 2.0f);
  SVRigidbody* bobB = f.Body("BobB", Vec3{6, 2, 0}, 1.0f);
  bobB->velocities.current.linear = Vec3{0, 0, 1.5f};
  host::SceneObject* p1 = f.host.Create("Pivot1");
  p1->transform().SetPosition(Vec3{5, 3, 0});
  // Set up while disabled, so that its body and feedback record are in place when it is enabled.
  // With no body0, this joint hangs BobA from the world, while ball2 links BobB to BobA halfway
  // between them.
  auto* ball1 = p1->AddComponent<SVBall>();
  ball1->SetEnabled(false);
  ball1->body1.reset(bobA);
  ball1->feedback = std::make_shared<JointFeedback>();
  ball1->SetEnabled(true);
  host::SceneObject* p2 = f.host.Create("Pivot2");
  p2->transform().SetPosition(Vec3{5.5f, 2, 0});
  auto* ball2 = p2->AddComponent<SVBall>();
  ball2->SetEnabled(false);
  ball2->body1.reset(bobB);
  ball2->body0.reset(bobA);
  ball2->feedback = std::make_shared<JointFeedback>();
  ball2->SetEnabled(true);
  bodies.push_back(bobA);
  bodies.push_back(bobB);

  f.Step(40);
  SceneState s;
  auto put = [&](const Vec3& v) { PutVec(s.values, v); };
  for (SVRigidbody* b : bodies) PutBody(s.values, *b);
  // The pivot's joint comes first; having no second body, it leaves f2 and t2 at zero, which are
  // the six zeros in the record.
  for (SVBall* j : {ball1, ball2}) {
    put(j->feedback->f1);
    put(j->feedback->t1);
    put(j->feedback->f2);
    put(j->feedback->t2);
  }
  return s;
}

// Recorded from the plain row-by-row solve (hexadecimal floats, exact).
const float kRecordedScene[] = {
    -0x1.0ef534p+0f, 0x1.f5c49cp-2f, -0x1.ed70bcp-6f, -0x1.e16c9p+0f, 0x1.724p-9f,
    -0x1.c72494p-6f, -0x1.d07a4ap-5f, 0x1.2ca12ep-7f, 0x1.644eep-2f, 0x1.333334p-1f,
    0x1.3884c2p+3f, -0x1.68898ep-14f, 0x1.08f762p-12f, -0x1.7e45b8p-39f, 0x1.c38a04p+0f,
    0x1.ce23acp-1f, 0x1.819c3p-2f, -0x1.a677f8p-5f, 0x1.90cc1cp+1f, -0x1.7e73ccp-4f,
    0x1.1ad1e4p+0f, -0x1.258776p-2f, 0x1.99b0dcp-6f, -0x1.6995c4p-4f, 0x1.918abep+4f,
    0x1.6f54bcp+4f, 0x1.001412p+4f, -0x1.914212p-3f, -0x1.58bbfp-3f, 0x1.2f258p-3f,
    0x1.f86356p-2f, 0x1.25504ep+0f, -0x1.3df462p-2f, -0x1.d3f4b8p-1f, -0x1.39dd4cp+1f,
    -0x1.2490aep+0f, -0x1.18251ap-2f, 0x1.080ddep-6f, 0x1.4e60cep-2f, -0x1.57c904p+4f,
    -0x1.017354p+1f, -0x1.ec46f4p+2f, -0x1.231a3ap-9f, -0x1.edc7ap-3f, -0x1.23bc0ap-5f,
    0x1.24527cp-1f, 0x1.077a8ap+1f, -0x1.87714cp-2f, 0x1.2355e4p-1f, -0x1.5f25a4p+1f,
    -0x1.943818p-1f, -0x1.a8bf6cp-5f, 0x1.98ed6ap-10f, -0x1.64b328p-5f, 0x1.e43538p+0f,
    0x1.418b7p+5f, -0x1.d84076p+1f, 0x1.524c88p-1f, -0x1.785baep-4f, -0x1.5312e2p-1f,
    0x1.381c3ep+2f, 0x1.00fcd8p+1f, 0x1.377d3ap-5f, -0x1.a2e2e2p-1f, 0x1.269244p-4f,
    -0x1.d3b2f8p-2f, 0x1.09a4eep-2f, -0x1.c5dd4cp+0f, -0x1.7dec76p-1f, -0x1.7fc708p-1f,
    0x1.554d64p+3f, -0x1.e04a6p+0f, 0x1.278dd4p-2f, -0x1.983804p+0f, -0x1.814d8p+0f,
    0x1.357accp+2f, 0x1.ab36acp+0f, 0x1.2da14ap-2f, -0x1.e90852p+0f, 0x1.d1a86cp-2f,
    -0x1.9345ap-2f, 0x1.f74982p-1f, -0x1.3fb822p-1f, -0x1.9de578p+0f, 0x1.3cd1d4p+1f,
    0x1.c98accp+2f, -0x1.d683ep-6f, -0x1.17c074p+2f, 0x1.8ed172p+0f, 0x1.62a3dcp+3f,
    0x1.f3b944p-1f, 0x1.c7b016p+4f, -0x1.e3f768p+1f, -0x1.388fccp+1f, 0x1.6e156cp-2f,
    0x1.08023p+1f, 0x0p+0f, 0x0p+0f, 0x0p+0f, 0x0p+0f,
    0x0p+0f, 0x0p+0f, 0x1.3cd1d4p+1f, 0x1.c98accp+2f, -0x1.d683ep-6f,
    -0x1.750092p-1f, 0x1.09e0f8p-2f, 0x1.d8da8p+0f, -0x1.3cd1d4p+1f, -0x1.c98accp+2f,
    0x1.d683ep-6f, 0x1.44e062p+1f, -0x1.c7300cp-1f, -0x1.4839c2p+1f,
};

TEST(QuickStepSweepsTest, StackAndPendulumSceneGivesTheRecordedValues) {
  SceneState s = RunScene();
  // Must stop the test on a mismatch, since the loop indexes both arrays by the same i.
  ASSERT_EQ(s.values.size(), std::size(kRecordedScene));
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    SCOPED_TRACE("value " + std::to_string(i));
    EXPECT_EQ(Bits(s.values[i]), Bits(kRecordedScene[i]));
    // Adds nothing to the strictness of the bit check, but on failure it prints the two numbers as
    // floats instead of bit patterns.
    EXPECT_EQ(s.values[i], kRecordedScene[i]);
  }
}

}  // namespace
}  // namespace SV
