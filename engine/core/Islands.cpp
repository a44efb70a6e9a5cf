// Islands: groups of awake bodies connected through joints and contacts, each
// solved on its own. A joint or contact to the world connects nothing.
#include <algorithm>
#include <cassert>
#include <cstdint>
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
  // Asked once: the library may read it from the system's files.
  static const int cores = std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_THREAD_COUNT);
  return cores;
}

void SVEngine::ProcessIslands(const StepContext& step) {
  islandCount = 0;
  islandThreads = 1;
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
  // The overlap pass after this one pairs the awake bodies only.
  for (SVRigidbody* b : rigidbodies) b->pairedAsleep = !b->autoEnabled();
  p.body.clear();
  p.joint.clear();
  p.stack.clear();
}

// Each large island is solved as soon as it is found; small ones are
// gathered and solved together, in island order, before the next large one.
// A group's solve is that of its islands one after the other: they share no
// body, their rows are prepared and swept apart (commuting across islands),
// each island's shuffle takes the draws it would take alone, and the row
// counts of all come before the rows of any, as when islands are solved at once.
void SVEngine::ProcessIslandsInTurn(const StepContext& step) {
  ClearGroup();
  for (SVRigidbody* bb : rigidbodies) {
    if (bb->tag != 0 || !bb->autoEnabled()) continue;
    p.body.clear();
    p.joint.clear();
    FindIsland(bb, p.body, p.joint);
    islandCount += 1;

    p2.joint.clear();
    p2.jinfo.clear();
    const int m = CountRows(p.joint, p2.joint, p2.jinfo);
    SolveOrGroup(p.body, p2.joint, p2.jinfo, m, step);
    for (SVJoint* ij : p.joint) ij->tag = 1;
  }
  SolveGroup(step);
  p2.joint.clear();
}

void SVEngine::ClearGroup() {
  p.groupBody.clear();
  p.groupJoint.clear();
  p.groupInfo.clear();
  p.groupRowEnd.clear();
  p.groupRows = 0;
}

void SVEngine::SolveOrGroup(std::span<SVRigidbody* const> body, std::span<SVJoint* const> joint,
                            std::span<const Info1> jinfo, int m, const StepContext& step) {
  if (m >= GROUP_ISLAND_ROWS) {
    SolveGroup(step);
    SolveIsland(body, joint, jinfo, m, step, p2, nullptr);
    MarkSolved(body);
    return;
  }
  p.groupBody.insert(p.groupBody.end(), body.begin(), body.end());
  p.groupJoint.insert(p.groupJoint.end(), joint.begin(), joint.end());
  for (Info1 info : jinfo) {
    info.ofs += p.groupRows;
    p.groupInfo.push_back(info);
  }
  p.groupRows += m;
  p.groupRowEnd.push_back(p.groupRows);
  if (p.groupRows >= GROUP_ROWS) SolveGroup(step);
}

void SVEngine::SolveGroup(const StepContext& step) {
  if (p.groupRowEnd.empty()) return;
  SolveIsland(p.groupBody, p.groupJoint, p.groupInfo, p.groupRows, step, p2, nullptr, p.groupRowEnd);
  MarkSolved(p.groupBody);
  ClearGroup();
}

// Disabled bodies reached through a joint or contact wake up here; the
// solve left island indices in the tags, which must be non-zero again.
void SVEngine::MarkSolved(std::span<SVRigidbody* const> body) {
  for (SVRigidbody* ib : body) {
    ib->tag = 1;
    ib->SetAutoEnabled(true);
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
    for (int k = island.joint0; k < island.joint0 + island.joints; ++k) feedbacks += q.joint[std::size_t(k)]->feedback ? 1 : 0;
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

  ShareOut(step.qs.num_iterations, threads);
  const int lists = int(q.listStart.size()) - 1;
  islandThreads = lists;
  if (lists == 1) {
    // Too little work to wake a thread for: the islands in turn on this
    // thread, each drawing for itself, feedback straight to the joints, the
    // small ones gathered as in ProcessIslandsInTurn.
    ClearGroup();
    for (const IslandRange& r : q.islands) SolveOrGroup(bodiesOf(r), jointsOf(r), infoOf(r), r.rows, step);
    SolveGroup(step);
    return;
  }

  // Joints (not contacts) read their own world pose while building rows; a
  // stale one would be refreshed, with its ancestors', by whichever thread
  // came first. Bodies' poses were refreshed when the pass captured them.
  for (const SVJoint* j : joints) (void)j->transform().worldToLocalMatrix();

  for (IslandRange& r : q.islands) {
    r.draw0 = int(q.draws.size());
    DrawRowShuffles(r.rows, step.qs, step.generator, q.draws);
    r.draws = int(q.draws.size()) - r.draw0;
  }
  EnsureLength(q.feedback, std::size_t(feedbacks));
  // A pool larger than needed serves: a run wakes no more threads than it has lists.
  if (!pool || pool->Size() < lists) pool = std::make_unique<ThreadPool>(threads);
  while (int(q.work.size()) < lists - 1) q.work.push_back(std::make_unique<QuickStepperStruct2>());
  // Each list's arrays grow here for its largest island, so that the threads
  // allocate nothing (and all of it comes from this thread's heap).
  const int jointRows = MostRowsOfAJoint(q.jinfo);
  for (int l = 0; l < lists; ++l) {
    int rows = 0, bodies = 0;
    for (int k = q.listStart[std::size_t(l)]; k < q.listStart[std::size_t(l) + 1]; ++k) {
      const IslandRange& r = q.islands[std::size_t(q.order[std::size_t(k)])];
      rows = std::max(rows, r.rows);
      bodies = std::max(bodies, r.bodies);
    }
    (l == 0 ? p2 : *q.work[std::size_t(l - 1)]).Fit(rows, bodies, jointRows);
  }

  {
    PassTimer solver(PassTimings::Instance().solver);
    // A list's islands always use that list's arrays, whichever thread runs
    // it: a steady scene shares out the same way every pass and allocates nothing.
    auto solve = [&](int list, int) {
      ScopedPassTimersOff timersOff;
      QuickStepperStruct2& work = list == 0 ? p2 : *q.work[std::size_t(list - 1)];
      StepContext islandStep = step;
      islandStep.generator = &ReplayDraw;
      for (int k = q.listStart[std::size_t(list)]; k < q.listStart[std::size_t(list) + 1]; ++k) {
        const IslandRange& r = q.islands[std::size_t(q.order[std::size_t(k)])];
        replayNext = q.draws.data() + r.draw0;
        replayEnd = replayNext + r.draws;
        SolveIsland(bodiesOf(r), jointsOf(r), infoOf(r), r.rows, islandStep, work, q.feedback.data() + r.feedback0);
      }
    };
    pool->Run(lists, solve);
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

// Longest first onto the least loaded list: the islands, by falling cost,
// each go to the list with the least work so far, one list per thread, and
// no more lists than there is work worth waking a thread for. Each list
// keeps solver arrays of its own, grown to its largest island.
void SVEngine::ShareOut(int iterations, int threads) {
  ParallelIslandsStruct& q = pi;
  const int count = int(q.islands.size());
  auto cost = [iterations](const IslandRange& r) {
    return std::int64_t(r.rows) * std::max(iterations, 1) + 4 * std::int64_t(r.bodies);
  };
  q.order.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) q.order[std::size_t(i)] = i;
  std::sort(q.order.begin(), q.order.end(), [&](int a, int b) {
    const std::int64_t ca = cost(q.islands[std::size_t(a)]), cb = cost(q.islands[std::size_t(b)]);
    return ca != cb ? ca > cb : a < b;
  });

  std::int64_t total = 0;
  for (const IslandRange& r : q.islands) total += cost(r);
  const int lists = int(std::clamp<std::int64_t>(total / MIN_WORK_PER_THREAD, 1, std::min(count, threads)));
  // A min-heap of (load, list); ties go to the lower list, so the largest island lands in list 0.
  q.loads.clear();
  for (int l = 0; l < lists; ++l) q.loads.push_back({0, l});
  auto lighter = [](const std::pair<std::int64_t, int>& a, const std::pair<std::int64_t, int>& b) { return a > b; };
  q.listOf.resize(std::size_t(count));
  for (int island : q.order) {
    std::pop_heap(q.loads.begin(), q.loads.end(), lighter);
    auto& least = q.loads.back();
    q.listOf[std::size_t(island)] = least.second;
    least.first += cost(q.islands[std::size_t(island)]);
    std::push_heap(q.loads.begin(), q.loads.end(), lighter);
  }

  // Group the order by list, keeping each list's islands largest first.
  q.listStart.assign(std::size_t(lists) + 1, 0);
  for (int island : q.order) q.listStart[std::size_t(q.listOf[std::size_t(island)]) + 1] += 1;
  for (int l = 0; l < lists; ++l) q.listStart[std::size_t(l) + 1] += q.listStart[std::size_t(l)];
  q.grouped.resize(std::size_t(count));
  q.fill.assign(q.listStart.begin(), q.listStart.end() - 1);
  for (int island : q.order) q.grouped[std::size_t(q.fill[std::size_t(q.listOf[std::size_t(island)])]++)] = island;
  q.order.swap(q.grouped);
}

}  // namespace SV
