// Islands: groups of awake bodies connected through joints and contacts, each
// solved on its own. A joint or contact to the world connects nothing.
#include <algorithm>
#include <cassert>
#include <thread>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVContact.h"
#include "engine/core/PassTimings.h"
#include "engine/core/SVEngine.h"
#include "engine/core/ThreadPool.h"
#include "host/scene/Transform.h"

namespace SV {

void SVEngine::InternalHandleAutoDisabling(const StepContext& step) {
  for (SVRigidbody* b : rigidbodies) b->HandleAutoDisabling(step);
}

namespace {
// Adds the not yet visited joints of one node list to the island and pushes
// the bodies at their other ends.
void ExpandNodes(const std::vector<JointNode>& nodes, std::vector<SVJoint*>& joint, std::vector<SVRigidbody*>& stack) {
  for (const JointNode& n : nodes) {
    SVJoint* j = n.joint;
    SVRigidbody* o = n.body;
    if (j->tag != 0) continue;
    // A body that is inactive, or not simulated by this world, links nothing.
    if (o && !(o->isActiveAndEnabled() && o->inWorld)) continue;
    j->tag = 1;
    joint.push_back(j);
    if (o && o->tag == 0) {
      o->tag = 1;
      stack.push_back(o);
    }
  }
}

// The island solved on this thread replays its shuffle draws from here.
thread_local const int* replayNext = nullptr;
thread_local const int* replayEnd = nullptr;

int ReplayDraw(int minInclusive, int maxExclusive) {
  // A draw outside the range asked for means the drawing in advance and the
  // shuffle disagree; the range's start keeps the shuffle inside its rows.
  const int v = replayNext != replayEnd ? *replayNext++ : minInclusive;
  assert(v == minInclusive || (v > minInclusive && v < maxExclusive));
  return v >= minInclusive && v < maxExclusive ? v : minInclusive;
}
}  // namespace

void SVEngine::FindIsland(SVRigidbody* seed, std::vector<SVRigidbody*>& body, std::vector<SVJoint*>& joint) {
  seed->tag = 1;
  p.stack.clear();
  body.push_back(seed);
  SVRigidbody* b = seed;
  for (;;) {
    ExpandNodes(b->jointNodes, joint, p.stack);
    ExpandNodes(b->contactNodes, joint, p.stack);
    if (p.stack.empty()) break;
    b = p.stack.back();
    p.stack.pop_back();
    body.push_back(b);
  }
}

int SVEngine::ThreadCount() const {
  if (threadCount > 0) return std::min(threadCount, MAX_THREAD_COUNT);
  return std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_THREAD_COUNT);
}

void SVEngine::ProcessIslands(const StepContext& step) {
  islandCount = 0;
  if (rigidbodies.empty()) return;
  PassTimer timer(PassTimings::Instance().islands);
  if (handleAutoDisablingOfBodies) InternalHandleAutoDisabling(step);

  std::size_t nbodies = rigidbodies.size();
  std::size_t njoints = joints.size() + contactsPool.size();
  p.body.reserve(nbodies);
  p.joint.reserve(njoints);
  p.stack.reserve(std::min(nbodies, njoints));

  for (SVRigidbody* b : rigidbodies) b->tag = 0;
  for (SVJoint* j : joints) j->tag = 0;
  for (SVContact* c : contactsPool) c->tag = 0;

  const int threads = ThreadCount();
  if (threads > 1) {
    ProcessIslandsAtOnce(step, threads);
  } else {
    ProcessIslandsInTurn(step);
  }
  p.body.clear();
  p.joint.clear();
  p.stack.clear();
}

// Each island is solved as soon as it is found.
void SVEngine::ProcessIslandsInTurn(const StepContext& step) {
  for (SVRigidbody* bb : rigidbodies) {
    if (bb->tag != 0 || !bb->autoEnabled()) continue;
    p.body.clear();
    p.joint.clear();
    FindIsland(bb, p.body, p.joint);

    QuickStepper(p.body, p.joint, step);
    islandCount += 1;

    // Disabled bodies reached through a joint or contact wake up here.
    for (SVRigidbody* ib : p.body) {
      ib->tag = 1;
      ib->SetAutoEnabled(true);
    }
    for (SVJoint* ij : p.joint) ij->tag = 1;
  }
}

// All islands are found first and everything that touches state shared
// between islands runs here, on the pass's thread, in island order: the row
// counts (getInfo1 writes shared surfaces and limit records), the shuffle
// draws, the bodies' wake-up (layers) and the joints' feedback records. The
// pool then solves the islands, each on one thread with that thread's arrays
// and the draws it would have taken itself, so every island gets the very
// same arithmetic as when solved in turn.
void SVEngine::ProcessIslandsAtOnce(const StepContext& step, int threads) {
  ParallelIslandsStruct& q = pi;
  q.islands.clear();
  q.body.clear();
  q.joint.clear();
  q.jinfo.clear();
  q.draws.clear();
  q.body.reserve(rigidbodies.size());
  int feedbacks = 0;
  for (SVRigidbody* bb : rigidbodies) {
    if (bb->tag != 0 || !bb->autoEnabled()) continue;
    IslandRange island;
    island.body0 = int(q.body.size());
    q.found.clear();
    FindIsland(bb, q.body, q.found);
    island.bodies = int(q.body.size()) - island.body0;
    island.joint0 = int(q.joint.size());
    island.rows = CountRows(q.found, q.joint, q.jinfo);
    island.joints = int(q.joint.size()) - island.joint0;
    island.feedback0 = feedbacks;
    for (int k = island.joint0; k < island.joint0 + island.joints; ++k) {
      const SVJoint* j = q.joint[std::size_t(k)];
      feedbacks += j->feedback ? 1 : 0;
      // Joints read their own world pose; a stale one would be refreshed,
      // with its ancestors', by whichever thread came first.
      (void)j->transform().worldToLocalMatrix();
    }
    q.islands.push_back(island);
  }
  const int count = int(q.islands.size());
  islandCount = count;
  if (count == 0) return;

  // Waking writes layers of bodies and colliders; it changes nothing a solve reads.
  for (SVRigidbody* ib : q.body) {
    ib->tag = 1;
    ib->SetAutoEnabled(true);
  }

  auto bodiesOf = [&q](const IslandRange& r) {
    return std::span<SVRigidbody* const>(q.body.data() + r.body0, std::size_t(r.bodies));
  };
  auto jointsOf = [&q](const IslandRange& r) {
    return std::span<SVJoint* const>(q.joint.data() + r.joint0, std::size_t(r.joints));
  };
  auto infoOf = [&q](const IslandRange& r) {
    return std::span<const Info1>(q.jinfo.data() + r.joint0, std::size_t(r.joints));
  };

  if (count == 1) {
    // Nothing to share out: the island draws for itself, feedback goes straight to the joints.
    const IslandRange& r = q.islands[0];
    SolveIsland(bodiesOf(r), jointsOf(r), infoOf(r), r.rows, step, p2, nullptr);
    for (SVRigidbody* ib : q.body) ib->tag = 1;
    return;
  }

  for (IslandRange& r : q.islands) {
    r.draw0 = int(q.draws.size());
    DrawRowShuffles(r.rows, step.qs, step.generator, q.draws);
    r.draws = int(q.draws.size()) - r.draw0;
  }
  EnsureLength(q.feedback, std::size_t(feedbacks));

  q.order.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) q.order[std::size_t(i)] = i;
  std::sort(q.order.begin(), q.order.end(),
            [&q](int a, int b) { return q.islands[std::size_t(a)].rows > q.islands[std::size_t(b)].rows; });

  if (!pool || pool->Size() != threads) pool = std::make_unique<ThreadPool>(threads);
  while (int(q.work.size()) < threads - 1) q.work.push_back(std::make_unique<QuickStepperStruct2>());
  // The largest island runs on this thread (task 0). Any other may land on
  // any thread: the others' arrays fit the largest of the rest beforehand,
  // so that a steady scene allocates nothing whichever thread takes what.
  int restRows = 0, restBodies = 0;
  for (int i = 1; i < count; ++i) {
    const IslandRange& r = q.islands[std::size_t(q.order[std::size_t(i)])];
    restRows = std::max(restRows, r.rows);
    restBodies = std::max(restBodies, r.bodies);
  }
  for (int w = 0; w < threads - 1; ++w) q.work[std::size_t(w)]->Fit(restRows, restBodies);

  {
    PassTimer solver(PassTimings::Instance().solver);
    auto solve = [&](int task, int worker) {
      const IslandRange& r = q.islands[std::size_t(q.order[std::size_t(task)])];
      ScopedPassTimersOff timersOff;
      replayNext = q.draws.data() + r.draw0;
      replayEnd = replayNext + r.draws;
      StepContext islandStep = step;
      islandStep.generator = &ReplayDraw;
      QuickStepperStruct2& work = worker == 0 ? p2 : *q.work[std::size_t(worker - 1)];
      SolveIsland(bodiesOf(r), jointsOf(r), infoOf(r), r.rows, islandStep, work, q.feedback.data() + r.feedback0);
    };
    pool->Run(count, solve);
  }
  for (SVRigidbody* ib : q.body) ib->tag = 1;

  if (feedbacks == 0) return;
  const JointFeedback* fb = q.feedback.data();
  for (SVJoint* j : q.joint) {
    if (!j->feedback) continue;
    j->feedback->f1 = fb->f1;
    j->feedback->t1 = fb->t1;
    if (j->SecondBody()) {
      j->feedback->f2 = fb->f2;
      j->feedback->t2 = fb->t2;
    }
    ++fb;
  }
}

}  // namespace SV
