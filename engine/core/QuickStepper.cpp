// One island solve: gravity and forces, the rows of every joint and contact,
// the iterative solve, and the velocity update. Bodies are not moved here.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/PassTimings.h"
#include "engine/core/SVEngine.h"
#include "engine/math/Matrix4x4Extension.h"
#include "host/scene/SceneObject.h"

namespace SV {

namespace {
bool HasNaN(const Vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

// Constraint::Reset for a joint's rows, copied from a blank row: the compiler
// writes that as a few vector stores, where the assignment of a fresh row
// became a string store whose start-up cost more than the row.
void ResetRows(ConstraintRows rows) {
  static const Constraint blank{};
  for (Constraint& r : rows) std::memcpy(static_cast<void*>(&r), &blank, sizeof blank);
}

// tmp1 of a body: v / h + invMass * force (returned) and w / h + invI * torque (in angular).
Vec3 Tmp1(const SVRigidbody& b, const BodyInfo& bi, float stepsPerSecond, Vec3& angular) {
  angular = bi.invI.MultiplyVector(b.tacc) + b.velocities.current.angular * stepsPerSecond;
  return b.facc * bi.invMass + b.velocities.current.linear * stepsPerSecond;
}

// How many joints ahead the joint loops fetch the next joint objects: the
// pooled contacts lie all over memory.
constexpr std::size_t kJointsAhead = 4;

}  // namespace

int SVEngine::CountRows(std::span<SVJoint* const> joints, std::vector<SVJoint*>& withRows, std::vector<Info1>& info) {
  // Joints without rows are dropped; their slot goes to the next joint.
  int m = 0;
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (i + kJointsAhead < joints.size()) __builtin_prefetch(joints[i + kJointsAhead]);
    SVJoint* j = joints[i];
    Info1 ji{};
    j->getInfo1(ji);
    if (ji.m <= 0) continue;
    ji.ofs = m;
    m += ji.m;
    withRows.push_back(j);
    info.push_back(ji);
  }
  return m;
}

void SVEngine::QuickStepper(std::span<SVRigidbody* const> body, std::span<SVJoint* const> jointOri,
                            const StepContext& step) {
  p2.joint.clear();
  p2.jinfo.clear();
  const int m = CountRows(jointOri, p2.joint, p2.jinfo);
  SolveIsland(body, p2.joint, p2.jinfo, m, step, p2, nullptr);
  p2.joint.clear();
}

void SVEngine::SolveIsland(std::span<SVRigidbody* const> body, std::span<SVJoint* const> joint,
                           std::span<const Info1> jinfo, int m, const StepContext& step, QuickStepperStruct2& work,
                           JointFeedback* feedbackOut, std::span<const int> rowEnd) {
  PassTimer timer(PassTimings::Instance().solver);
  const float h = step.h;
  const float stepsPerSecond = step.fps;
  const int nb = int(body.size());
  const int n = int(joint.size());

  for (int i = 0; i < nb; ++i) body[i]->tag = i;
  EnsureLength(work.binfo, std::size_t(nb));

  for (int i = 0; i < nb; ++i) {
    const SVRigidbody& b = *body[i];
    BodyInfo& bi = work.binfo[i];
    // R invI R^T from the body's rotation: the same 3x3 block as local-to-world
    // x invI x world-to-local for an unscaled body, without a 4x4 inverse per
    // body and pass, and still a rotation of the inertia when a scale is left.
    Mat4 R = Mat4::Rotate(b.transform().rotation());
    bi.invI = Matrix4x4Extension::Multiply3x3(Matrix4x4Extension::Multiply3x3(R, b.mass.invI), R.transpose());
    bi.invMass = b.mass.invMass;
  }

  // A body woken in this pass without the contacts it rests on (it slept
  // through the last pairing) does not fall through them: its weight is
  // taken as theirs for this pass, and pushes it gets still move it.
  for (SVRigidbody* b : body)
    if (!b->noGravity && !b->pairedAsleep) b->facc += Gravity * b->mass.mass;

  std::span<BodyInfo> binfo(work.binfo.data(), std::size_t(nb));

  if (m > 0) {
    // Each joint's rows: reset, filled by the joint, its friction indices made
    // island rows, its bodies' island indices written and the rows prepared
    // for the sweeps, while they are in cache. The rows of a run are built
    // from the start of J, island row prepared onwards.
    EnsureLength(work.J, std::size_t(RowsBuiltAtOnce(m, MostRowsOfAJoint(jinfo))));
    const std::span<Constraint> J(work.J);
    bool feedback = false;
    for (int i = 0; i < nb; ++i) binfo[i].tmp1l = Tmp1(*body[i], binfo[i], stepsPerSecond, binfo[i].tmp1a);
    StartIslandRows(m, nb, binfo, work.sweep, rowEnd);
    int prepared = 0;  // rows 0 .. prepared - 1 are ready for the sweeps
    for (int k = 0; k < n; ++k) {
      if (std::size_t(k) + kJointsAhead < std::size_t(n)) __builtin_prefetch(joint[std::size_t(k) + kJointsAhead]);
      const Info1& info = jinfo[k];
      SVJoint* j = joint[k];
      ConstraintRows rows = J.subspan(std::size_t(info.ofs - prepared), std::size_t(info.m));
      ResetRows(rows);
      j->getInfo2(rows, step);
      feedback = feedback || j->feedback;
      const SVRigidbody* first = j->FirstBody();
      const SVRigidbody* second = j->SecondBody();
      int b1 = first ? first->tag : -1;
      int b2 = second ? second->tag : -1;
      assert(b1 >= 0 && b1 < nb && body[b1] == first);
      assert(b2 < nb && (b2 < 0 || body[b2] == second));
      for (Constraint& r : rows) {
        r.b1 = b1;
        r.b2 = b2;
        if (r.findex < 0) continue;
        // A friction index outside the joint's own rows is a joint fault; drop the coupling.
        assert(r.findex < info.m);
        r.findex = r.findex < info.m ? r.findex + info.ofs : -1;
      }
      // In runs of a few joints: still in cache, and one call for many small contacts.
      const int built = info.ofs + info.m;
      if (built - prepared >= kRowsPerRun) {
        PrepareIslandRows(J.first(std::size_t(built - prepared)), prepared, binfo, stepsPerSecond, step.qs,
                          work.sweep);
        prepared = built;
      }
    }
    if (prepared < m) {
      PrepareIslandRows(J.first(std::size_t(m - prepared)), prepared, binfo, stepsPerSecond, step.qs, work.sweep);
    }

    // A joint's getInfo2 may add forces to its bodies (a motor at a stop):
    // then every row's target follows the new tmp1.
    bool changed = false;
    for (int i = 0; i < nb; ++i) {
      BodyInfo& bi = binfo[i];
      Vec3 a;
      const Vec3 l = Tmp1(*body[i], bi, stepsPerSecond, a);
      if (std::memcmp(&l, &bi.tmp1l, sizeof l) == 0 && std::memcmp(&a, &bi.tmp1a, sizeof a) == 0) continue;
      bi.tmp1l = l;
      bi.tmp1a = a;
      changed = true;
    }
    if (changed) RedoIslandRowTargets(m, binfo, stepsPerSecond, step.qs, work.sweep);
    SweepIslandRows(m, nb, binfo, step.qs, work.sweep, step.generator);

    for (int i = 0; i < nb; ++i) {
      SVRigidbody& b = *body[i];
      const BodyInfo& bi = binfo[i];
      // A degenerate row makes the accelerations NaN; the body then keeps its
      // velocity from the constraints for this pass.
      if (HasNaN(bi.cforcel) || HasNaN(bi.cforcea)) continue;
      b.cforcel = bi.cforcel;
      b.cforcea = bi.cforcea;
      b.velocities.current.linear += bi.cforcel * h;
      b.velocities.current.angular += bi.cforcea * h;
    }

    for (int k = 0; feedback && k < n; ++k) {
      SVJoint* j = joint[k];
      if (!j->feedback) continue;
      const Info1& info = jinfo[k];
      JointFeedback& out = feedbackOut ? *feedbackOut++ : *j->feedback;
      RowFeedback(work.sweep, info.ofs, info.m, j->SecondBody() != nullptr, out);
    }
  }

  for (int i = 0; i < nb; ++i) {
    SVRigidbody& b = *body[i];
    b.velocities.current.linear += (b.facc * h) * b.mass.invMass;
    b.velocities.current.angular += binfo[i].invI.MultiplyVector(b.tacc * h);
    b.facc = Vec3{};
    b.tacc = Vec3{};
  }
}

}  // namespace SV
