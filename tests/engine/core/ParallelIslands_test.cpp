// Islands solved at once on the world's threads: the same scene gives the
// same bits with any thread count, and the pool runs every task once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/CollisionScene.h"
#include "engine/core/PassTimings.h"
#include "engine/core/ThreadPool.h"
#include "engine/joints/SVBall.h"
#include "engine/joints/SVHinge.h"
#include "host/services/Random.h"

namespace SV::testing {
namespace {

// A scene of many islands that meet every kind of shared state a solve can
// reach: stacks of boxes that come to rest and balls that roll into them and
// wake them (contacts with friction bounded by the normal force and rolling
// friction, all sharing the world's surface; layers changed on waking),
// ball-jointed chains hung from the world whose last joints share
// one feedback record, and hinged paddles whose motors push them against
// their stops (the motor's torque goes to the body during row building).
class ManyIslands : public CollisionScene {
 public:
  void TestBody() override {}
  struct Run {
    int threadCount = 0;  // as the world reports it
    std::vector<std::vector<std::uint32_t>> states;  // after every 25 passes
    int mostIslands = 0;
    int mostThreads = 0;  // the most threads a pass shared its islands out to
    int mostAsleep = 0, woken = 0;  // bodies at rest in one pass; bodies woken again
    int contacts = 0;
  };
  // Builds the scene for the given threadCount and steps it.
  static Run Stepped(int threads, int checkpoints) {
    ManyIslands scene;
    scene.SetUp();
    scene.Build(threads);
    Run run;
    run.threadCount = scene.world->ThreadCount();
    for (int checkpoint = 0; checkpoint < checkpoints; ++checkpoint) {
      for (int pass = 0; pass < 25; ++pass) {
        scene.host.Step(1);
        run.mostIslands = std::max(run.mostIslands, scene.world->IslandCount());
        run.mostThreads = std::max(run.mostThreads, scene.world->IslandThreads());
        int asleep = 0;
        for (const SVRigidbody* b : scene.world->Bodies()) {
          asleep += b->autoEnabled() ? 0 : 1;
          if (b->autoEnabled() && scene.sleeping.count(b)) run.woken += 1;
        }
        scene.sleeping.clear();
        for (const SVRigidbody* b : scene.world->Bodies())
          if (!b->autoEnabled()) scene.sleeping.insert(b);
        run.mostAsleep = std::max(run.mostAsleep, asleep);
      }
      run.states.push_back(scene.State());
    }
    run.contacts = scene.world->ContactCount();
    return run;
  }

 private:
  std::set<const SVRigidbody*> sleeping;  // at rest after the last pass
  std::shared_ptr<JointFeedback> sharedFeedback = std::make_shared<JointFeedback>();
  std::vector<std::shared_ptr<JointFeedback>> feedbacks;

  template <class J>
  J* Joint(const Vec3& at, SVRigidbody* first, SVRigidbody* second) {
    J* j = Object("Joint", at)->AddComponent<J>();
    j->SetEnabled(false);
    j->body1.reset(first);
    j->body0.reset(second);
    j->SetEnabled(true);
    return j;
  }
  SVRigidbody* Awake(SVCollider* c, bool mayRest = false) {
    c->sceneObject().AddComponent<SVMassBehaviour>();
    SVRigidbody* b = c->sceneObject().GetComponent<SVRigidbody>();
    b->autoDisable.enabled = mayRest;
    return b;
  }

  void Build(int threads) {
    world->threadCount = threads;
    world->SetNumIterations(400);  // work enough to share out to every thread
    using Mode = SVSurfaceParameters::Mode;
    surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2 | Mode::Rolling | Mode::SoftCFM);
    surface->mu = 0.8f;
    surface->rho = 0.02f;
    Plane("Ground", {0, 0, 0});
    for (int s = 0; s < 4; ++s) {
      const float x = -12.0f + 6.0f * float(s);
      for (int level = 0; level < 3; ++level)
        Awake(Box("Box", {x + 0.05f * float(level), 0.499f + 1.001f * float(level), 0}, {1, 1, 1},
                  Quat::AngleAxis(7.0f * float(level + s), {0, 1, 0})),
              true);
      // Rolls into its stack once the stack has come to rest and wakes it.
      Awake(Sphere("Ball", {x, 0.5f, 4.5f + 0.5f * float(s)}, 0.5f))->velocities.current.linear = {0, 0, -4};
    }
    for (int c = 0; c < 3; ++c) {
      SVRigidbody* previous = nullptr;
      const float x = -8.0f + 8.0f * float(c);
      SVBall* last = nullptr;
      for (int link = 0; link < 4; ++link) {
        const Vec3 at{x + 0.7f * float(link + 1), 6, -6};
        SVRigidbody* b = Awake(Sphere("Link", at, 0.3f));
        last = Joint<SVBall>(at - Vec3{0.7f, 0, 0}, b, previous);
        previous = b;
      }
      // Two chains report into one record; a third has its own.
      if (c < 2) {
        last->feedback = sharedFeedback;
      } else {
        last->feedback = std::make_shared<JointFeedback>();
        feedbacks.push_back(last->feedback);
      }
    }
    for (int p = 0; p < 2; ++p) {
      const Vec3 at{-4.0f + 8.0f * float(p), 3, 8};
      SVRigidbody* paddle = Awake(Box("Paddle", at + Vec3{1, 0, 0}, {2, 0.2f, 0.5f}));
      paddle->noGravity = true;
      SVHinge* h = Joint<SVHinge>(at, paddle, nullptr);
      h->limot->lostop = -20;
      h->limot->histop = 15;
      h->limot->vel = 120;
      h->limot->fmax = 4;
      h->feedback = std::make_shared<JointFeedback>();
      feedbacks.push_back(h->feedback);
    }
  }

  // Every body's pose and velocities, the feedback records and the shared
  // generator's state, as raw bits.
  std::vector<std::uint32_t> State() const {
    std::vector<std::uint32_t> bits;
    auto add = [&bits](const float* f, int n) {
      for (int i = 0; i < n; ++i) {
        std::uint32_t u;
        std::memcpy(&u, f + i, sizeof u);
        bits.push_back(u);
      }
    };
    auto addVec = [&add](const Vec3& v) {
      const float f[3] = {v.x, v.y, v.z};
      add(f, 3);
    };
    for (const SVRigidbody* b : world->Bodies()) {
      const Vec3 p = b->transform().position();
      const Quat q = b->transform().rotation();
      const float pose[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
      add(pose, 7);
      addVec(b->velocities.current.linear);
      addVec(b->velocities.current.angular);
      bits.push_back(b->autoEnabled() ? 1u : 0u);
    }
    std::vector<std::shared_ptr<JointFeedback>> all = feedbacks;
    all.push_back(sharedFeedback);
    for (const auto& f : all) {
      addVec(f->f1);
      addVec(f->t1);
      addVec(f->f2);
      addVec(f->t2);
    }
    const host::Random::State r = host::Random::GetState();
    bits.insert(bits.end(), {r.s0, r.s1, r.s2, r.s3});
    bits.push_back(std::uint32_t(world->ContactCount()));
    return bits;
  }
};

TEST(ParallelIslandsTest, AnyThreadCountGivesTheSameBitsAsIslandsInTurn) {
  const ManyIslands::Run inTurn = ManyIslands::Stepped(1, 4);
  EXPECT_EQ(inTurn.threadCount, 1);
  EXPECT_EQ(inTurn.mostThreads, 1);
  EXPECT_GE(inTurn.mostIslands, 12) << "the scene must keep many islands to share out";
  EXPECT_GT(inTurn.contacts, 12);
  EXPECT_GE(inTurn.mostAsleep, 6) << "stacks must come to rest";
  EXPECT_GE(inTurn.woken, 3) << "and be woken through contacts";
  for (int threads : {2, 8}) {
    SCOPED_TRACE("threadCount " + std::to_string(threads));
    const ManyIslands::Run atOnce = ManyIslands::Stepped(threads, 4);
    EXPECT_EQ(atOnce.threadCount, threads);
    EXPECT_EQ(atOnce.mostIslands, inTurn.mostIslands);
    EXPECT_GT(atOnce.mostThreads, threads / 2) << "the islands must be shared out to most of the threads";
    for (std::size_t c = 0; c < inTurn.states.size(); ++c)
      ASSERT_EQ(atOnce.states[c], inTurn.states[c]) << "after " << 25 * (c + 1) << " passes";
  }
}

TEST(ParallelIslandsTest, TimingsOfAParallelPassCountTheSolveOnce) {
  PassTimings& t = PassTimings::Instance();
  t.enabled = true;
  t.Reset();
  ManyIslands::Stepped(4, 1);
  EXPECT_GT(t.solver, 0.0);
  EXPECT_LE(t.solver, t.islands);  // the section's wall time, not the threads' sum
  t.enabled = false;
  t.Reset();
}

TEST(ThreadPoolTest, EveryTaskRunsOnceOnAKnownThread) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ThreadPool pool(threads);
    EXPECT_EQ(pool.Size(), threads);
    for (int count : {0, 1, 2, 7, 500}) {
      for (int run = 0; run < 20; ++run) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        std::atomic<int> badWorker{0};
        auto task = [&](int i, int worker) {
          hits[std::size_t(i)].fetch_add(1);
          if (worker < 0 || worker >= threads) badWorker.fetch_add(1);
        };
        pool.Run(count, task);
        for (int i = 0; i < count; ++i) ASSERT_EQ(hits[std::size_t(i)].load(), 1) << "task " << i << " of " << count;
        EXPECT_EQ(badWorker.load(), 0);
      }
    }
  }
}

}  // namespace
}  // namespace SV::testing
