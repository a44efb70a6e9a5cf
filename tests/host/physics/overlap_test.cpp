// Overlap reports of trigger volumes: begin / stay / end, both sides told,
// trigger pairs from boxes, layer pairs, and objects that go away mid-step.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "PhysicsFixture.h"
#include "host/physics/Physics.h"

namespace host::test {
namespace {

using OverlapTest = PhysicsTest;

// One step's reports, compressed to the report kinds seen by the trigger.
std::string KindsOf(const Lines& lines, const std::string& receiver) {
  std::string out;
  for (const auto& l : lines)
    if (l.rfind(receiver + ".", 0) == 0) out += l.substr(receiver.size() + 1, l.find(':') - receiver.size() - 1) + " ";
  return out;
}

enum class Mover { Static, Kinematic, Dynamic };

class SpherePassesTrigger : public OverlapTest, public ::testing::WithParamInterface<Mover> {};

TEST_P(SpherePassesTrigger, BeginsOnceStaysAndEndsOnceOnBothSides) {
  SceneObject* trigger = Box("Trigger", {0, 0, 0}, {2, 2, 2}, true);
  SceneObject* ball = Sphere("Ball", {-3.05f, 0, 0}, 0.5f);
  Listen(trigger);
  Listen(ball);
  physics().SetGravity({0, 0, 0});
  HostBody* body = nullptr;
  if (GetParam() != Mover::Static) body = Body(ball, GetParam() == Mover::Kinematic);
  if (GetParam() == Mover::Dynamic) body->SetVelocity({0.3f / dt(), 0, 0});

  // The ball moves 0.3 per step from x = -3.05 to past x = +3.
  std::string sequence;
  int beginStep = -1, endStep = -1;
  for (int step = 0; step < 22; ++step) {
    float xBefore = ball->transform().position().x;
    if (GetParam() != Mover::Dynamic) ball->transform().SetPosition({-3.05f + 0.3f * float(step), 0, 0});
    float x = GetParam() == Mover::Dynamic ? xBefore : ball->transform().position().x;
    Steps(1);
    Lines lines = log.Take();
    std::string t = KindsOf(lines, "Trigger"), b = KindsOf(lines, "Ball");
    EXPECT_EQ(t, b) << "both objects hear of the pair, step " << step;
    sequence += t.empty() ? "- " : t;
    if (t == "Begin ") beginStep = step;
    if (t == "End ") endStep = step;
    // The reported state matches the geometry the step started from.
    bool overlapping = std::fabs(x) < 1.5f;
    EXPECT_EQ(!t.empty() && t != "End ", overlapping) << "x = " << x << " step " << step << ": " << sequence;
  }
  EXPECT_GE(beginStep, 0) << sequence;
  EXPECT_GT(endStep, beginStep) << sequence;
  // Exactly one begin and one end, stays in between.
  EXPECT_EQ(std::count(sequence.begin(), sequence.end(), 'B'), 1) << sequence;
  EXPECT_EQ(sequence.find("End"), sequence.rfind("End")) << sequence;
}

INSTANTIATE_TEST_SUITE_P(Movers, SpherePassesTrigger,
                         ::testing::Values(Mover::Static, Mover::Kinematic, Mover::Dynamic),
                         [](const ::testing::TestParamInfo<Mover>& info) {
                           switch (info.param) {
                             case Mover::Static: return std::string("Static");
                             case Mover::Kinematic: return std::string("Kinematic");
                             case Mover::Dynamic: return std::string("Dynamic");
                           }
                           return std::string("Unknown");
                         });

TEST_F(OverlapTest, TriggerPairsComeFromWorldBoxesAlone) {
  // Two trigger spheres whose boxes overlap at a corner although the spheres
  // do not: reported (the engine runs the exact test itself).
  SceneObject* a = Sphere("A", {0, 0, 0}, 1.0f, true);
  Sphere("B", {1.7f, 1.7f, 0}, 1.0f, true);
  Sphere("Far", {5, 0, 0}, 1.0f, true);
  Listen(a);
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Stay:B"}));
}

TEST_F(OverlapTest, ReportsComeInTheOrderOfTheVolumesWhateverOrderBulletFindsThem) {
  // A ring of six triggers, each overlapping its two neighbours. The engine's
  // results depend on the order of the reports, so within a step they come
  // pair by pair in the order the volumes registered (lower first), each pair
  // told to its first volume, then to its second, however the broad phase
  // happened to find the pairs.
  const int n = 6;
  const char* names[n] = {"R0", "R1", "R2", "R3", "R4", "R5"};
  std::vector<SceneObject*> ring;
  for (int i = 0; i < n; ++i) {
    float a = 2.0f * Mathf::PI * float(i) / float(n);
    ring.push_back(Sphere(names[i], {3.0f * std::cos(a), 0, 3.0f * std::sin(a)}, 1.6f, true));
    Listen(ring.back());
  }
  Lines expected;
  auto pair = [&](int i, int j) {
    expected.push_back(std::string(names[i]).append(".Stay:").append(names[j]));
    expected.push_back(std::string(names[j]).append(".Stay:").append(names[i]));
  };
  pair(0, 1);
  pair(0, n - 1);
  for (int i = 1; i < n - 1; ++i) pair(i, i + 1);
  Steps(1);
  log.Take();
  Steps(1);
  EXPECT_EQ(log.Take(), expected);
  // Moved away in reverse order and back in a shuffled one: the broad phase
  // meets the pairs anew, in another order; the reports do not change.
  std::vector<Vec3> home;
  for (SceneObject* o : ring) home.push_back(o->transform().position());
  for (int i = n - 1; i >= 0; --i) ring[size_t(i)]->transform().SetPosition(home[size_t(i)] + Vec3{0, 50.0f + float(i) * 10, 0});
  Steps(1);
  log.Take();
  for (int i : {3, 0, 5, 1, 4, 2}) ring[size_t(i)]->transform().SetPosition(home[size_t(i)]);
  Steps(2);
  Lines again = log.Take();
  again.erase(again.begin(), again.begin() + std::ptrdiff_t(expected.size()));  // the Begins
  EXPECT_EQ(again, expected);
}

TEST_F(OverlapTest, ManyPairsComeInVolumeOrderWhileTheyRestAndAfterOneMoves) {
  // A 14 x 14 grid of boxes, each overlapping its eight neighbours: hundreds
  // of pairs, so their ordering takes the large-scene path. Every seventh box
  // is solid (its pairs with triggers come from the exact shapes and are
  // merged with the trigger pairs). The boxes rest, and Bullet leaves resting
  // volumes alone; their pairs are still told every step, in volume order.
  const int side = 14;
  auto name = [](int k) {
    std::string n = "B";
    n += std::to_string(k);
    return n;
  };
  std::vector<SceneObject*> grid;
  auto solid = [](int k) { return k % 7 == 3; };
  for (int k = 0; k < side * side; ++k) {
    SceneObject* o = Box(name(k), {float(k % side), 0, float(k / side)}, {1.2f, 1.2f, 1.2f}, !solid(k));
    Listen(o);
    grid.push_back(o);
  }
  auto expected = [&](int away) {
    Lines out;
    for (int a = 0; a < side * side; ++a)
      for (int b = a + 1; b < side * side; ++b) {
        if (a == away || b == away || (solid(a) && solid(b))) continue;
        if (std::abs(a % side - b % side) > 1 || std::abs(a / side - b / side) > 1) continue;
        out.push_back(name(a).append(".Stay:").append(name(b)));
        out.push_back(name(b).append(".Stay:").append(name(a)));
      }
    return out;
  };
  Steps(1);
  log.Take();
  const Lines all = expected(-1);
  ASSERT_GT(all.size(), 1000u);
  for (int step = 0; step < 3; ++step) {
    Steps(1);
    EXPECT_EQ(log.Take(), all) << "resting, step " << step;
  }
  // One box leaves: its pairs end; back again, they begin, then stay in order.
  const int mover = 5 * side + 6;
  Vec3 home = grid[mover]->transform().position();
  grid[mover]->transform().SetPosition(home + Vec3{0, 40, 0});
  Steps(1);
  Lines left = log.Take();
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& l) { return l.find(".End:") != std::string::npos; }),
            16);
  left.erase(std::remove_if(left.begin(), left.end(), [](const std::string& l) { return l.find(".End:") != std::string::npos; }),
             left.end());
  EXPECT_EQ(left, expected(mover));
  grid[mover]->transform().SetPosition(home);
  Steps(2);
  Lines back = log.Take();
  EXPECT_EQ(std::count_if(back.begin(), back.end(), [](const std::string& l) { return l.find(".Begin:") != std::string::npos; }),
            16);
  back.erase(back.begin(), back.end() - std::ptrdiff_t(all.size()));
  EXPECT_EQ(back, all);
}

TEST_F(OverlapTest, TriggerBoxesWithinTheContactOffsetPair) {
  // A column of resting boxes touches face to face; rounding must not drop the
  // pair for a step, so boxes within 0.01 of each other are reported.
  struct Case {
    float gap;
    bool reported;
  };
  for (Case c : {Case{0.0f, true}, Case{0.005f, true}, Case{0.02f, false}}) {
    SceneObject* a = Sphere("A", {0, 0.5f, 0}, 0.5f, true);
    SceneObject* b = Sphere("B", {0, 1.5f + c.gap, 0}, 0.5f, true);
    Listen(a);
    Steps(1);
    EXPECT_EQ(log.Take(), c.reported ? Lines({"A.Begin:B"}) : Lines({})) << "gap " << c.gap;
    SceneObject::Destroy(a);
    SceneObject::Destroy(b);
    Steps(1);
    log.Take();
  }
}

// A world of triggers alone keeps its broadphase boxes with room to move,
// and Bullet's own when a solid volume joins: either way a pair is reported
// in exactly the steps its exact boxes come within the contact offset,
// whether a volume creeps (staying in its broadphase box for many steps) or
// jumps, and across the switch between the two.
TEST_F(OverlapTest, CreepingAndJumpingTriggersPairExactlyWhileTheirBoxesTouch) {
  for (float stride : {0.0031f, 0.037f, 0.61f}) {
    SCOPED_TRACE(stride);
    SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
    SceneObject* b = Box("B", {1.4f, 0.2f, 0}, {1, 1, 1}, true);
    Listen(a);
    SceneObject* solid = nullptr;
    bool was = false;
    for (int i = 0; i < 240; ++i) {
      // Out to a gap of 0.4, in to an overlap of 0.4 and back, along x.
      float phase = std::fmod(float(i) * stride, 1.6f);
      float x = 1.4f - (phase < 0.8f ? phase : 1.6f - phase);
      b->transform().SetPosition({x, 0.2f, 0});
      if (i == 80) solid = Sphere("Solid", {0, 50, 0}, 0.5f);  // Bullet's boxes from here
      if (i == 160) SceneObject::Destroy(solid);                 // and the world's own again
      Steps(1);
      bool now = 0.5f + 0.01f >= x - 0.5f;  // within the contact offset, as the boxes are tested
      Lines want;
      if (now) want.push_back(was ? "A.Stay:B" : "A.Begin:B");
      if (!now && was) want.push_back("A.End:B");
      ASSERT_EQ(log.Take(), want) << "step " << i << " gap " << x - 1.0f;
      was = now;
    }
    SceneObject::Destroy(a);
    SceneObject::Destroy(b);
    Steps(1);
    log.Take();
  }
}

// Whether the world keeps the broadphase boxes (triggers alone) or Bullet does
// (beside a solid volume): a trigger rebuilt for a new layer, size or scale
// while it jumps, moved with a new parent, or shifted by its centre is paired
// where it is now, and a raycast finds it there.
TEST_F(OverlapTest, TriggersRebuiltOrMovedInAWorldOfTriggersPairWhereTheyAre) {
  for (bool solid : {false, true}) {
    SCOPED_TRACE(solid ? "with a solid" : "triggers only");
    SceneObject* solidObject = solid ? Sphere("Solid", {0, 50, 0}, 0.5f) : nullptr;
    SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
    SceneObject* b = Box("B", {10, 0, 0}, {1, 1, 1}, true);
    SceneObject* holder = Object("Holder", {20, 0, 0});
    Listen(a);
    Steps(2);
    log.Take();
    auto* bv = b->GetComponent<BoxVolume>();
    struct Case {
      const char* what;
      std::function<void()> in, out;
    };
    std::vector<Case> cases = {
        {"layer",
         [&] {
           b->layer = 9;
           b->transform().SetPosition({0.5f, 0, 0});
         },
         [&] {
           b->layer = 0;
           b->transform().SetPosition({10, 0, 0});
         }},
        {"size",
         [&] {
           bv->size = {3, 3, 3};
           b->transform().SetPosition({1.9f, 0, 0});
         },
         [&] {
           bv->size = {1, 1, 1};
           b->transform().SetPosition({10, 0, 0});
         }},
        {"scale",
         [&] {
           b->transform().SetLocalScale({4, 4, 4});
           b->transform().SetPosition({2.2f, 0, 0});
         },
         [&] {
           b->transform().SetLocalScale({1, 1, 1});
           b->transform().SetPosition({10, 0, 0});
         }},
        {"parent",
         [&] {
           b->transform().SetParent(&holder->transform(), false);
           holder->transform().SetPosition({0.3f, 0, 0});
           b->transform().SetLocalPosition({0.2f, 0, 0});
         },
         [&] {
           holder->transform().SetPosition({20, 0, 0});
         }},
        {"center",
         [&] {
           bv->center = b->transform().InverseTransformPoint({0.5f, 0, 0});
         },
         [&] {
           bv->center = {0, 0, 0};
         }},
    };
    for (Case& c : cases) {
      SCOPED_TRACE(c.what);
      c.in();
      Steps(1);
      EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
      // Straight down through the middle of B (A may be hit too, at its edge).
      std::vector<RaycastHit> hits;
      Vec3 at = b->transform().TransformPoint(bv->center);
      Physics::RaycastAll(at + Vec3{0, 10, 0}, {0, -1, 0}, 20.0f, PhysicsLayers::AllLayers, hits, TriggerHits::Collide);
      EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const RaycastHit& h) { return h.volume == bv; }));
      c.out();
      Steps(1);
      EXPECT_EQ(log.Take(), Lines({"A.End:B"}));
    }
    for (SceneObject* o : {a, b, holder, solidObject})
      if (o) SceneObject::Destroy(o);
    Steps(1);
    log.Take();
  }
}

TEST_F(OverlapTest, TriggerAgainstSolidUsesTheExactShapes) {
  // The same corner placement with one solid sphere: no overlap.
  SceneObject* a = Sphere("A", {0, 0, 0}, 1.0f, true);
  SceneObject* b = Sphere("B", {1.7f, 1.7f, 0}, 1.0f, false);
  Listen(a);
  Steps(2);
  EXPECT_TRUE(log.Take().empty());
  b->transform().SetPosition({1.2f, 1.2f, 0});  // centres 1.70 apart < 2
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
}

TEST_F(OverlapTest, SolidPairsWithoutTriggerReportNoOverlap) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1});
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1});
  Listen(a);
  Listen(b);
  Steps(3);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(OverlapTest, SizeCentreAndScaleChangesTakeEffectAtTheNextStep) {
  SceneObject* t = Box("T", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* other = Box("O", {3, 0, 0}, {1, 1, 1}, true);
  Listen(t);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());

  t->GetComponent<BoxVolume>()->size = {5, 1, 1};  // reaches x = 2.5
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"T.Begin:O"}));

  t->GetComponent<BoxVolume>()->size = {1, 1, 1};
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"T.End:O"}));

  t->GetComponent<BoxVolume>()->center = {2.2f, 0, 0};
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"T.Begin:O"}));

  t->GetComponent<BoxVolume>()->center = {0, 0, 0};
  other->transform().SetLocalScale({6.5f, 1, 1});  // other reaches down to x = -0.25
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"T.Stay:O"}));
}

TEST_F(OverlapTest, TriggerFlagSwitchedAtRunTime) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1});
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1});
  Listen(a);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  b->GetComponent<BoxVolume>()->isTrigger = true;
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
  a->GetComponent<BoxVolume>()->isTrigger = true;  // two triggers still pair
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Stay:B"}));
}

TEST_F(OverlapTest, ReportsReachTheBodyObjectOfAChildVolume) {
  SceneObject* root = Object("Root", {0, 0, 0});
  Body(root, true);
  SceneObject* child = Object("Child", {2, 0, 0}, &root->transform());
  auto* v = child->AddComponent<BoxVolume>();
  v->isTrigger = true;
  Box("Other", {2, 0.5f, 0}, {1, 1, 1}, true);
  Listen(root);
  Listen(child);
  EXPECT_EQ(v->attachedBody(), root->GetComponent<HostBody>());
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"Child.Begin:Other", "Root.Begin:Other"}));
}

TEST_F(OverlapTest, PartsOfOneBodyNeverPair) {
  SceneObject* root = Object("Root", {0, 0, 0});
  Body(root, true);
  auto* t = root->AddComponent<BoxVolume>();
  t->isTrigger = true;
  SceneObject* child = Object("Child", {0.2f, 0, 0}, &root->transform());
  child->AddComponent<BoxVolume>()->isTrigger = true;
  Object("Solid", {0, 0.2f, 0}, &root->transform())->AddComponent<BoxVolume>();
  Listen(root);
  Listen(child);
  Steps(2);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(OverlapTest, DestroyedObjectReportsNothingInTheStepItWasDestroyed) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  Listen(a);
  Listen(b);
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B", "B.Begin:A"}));

  // Destroyed before the step: no stay, no end, from or to it.
  SceneObject::Destroy(b);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
}

// Destroys its target in the fixed-step hook that runs just before the host
// physics of the same step.
class DestroyOnFixedStep : public Component {
 public:
  SceneObject* target = nullptr;
  void OnFixedStep() override {
    if (target) SceneObject::Destroy(target);
    target = nullptr;
  }
};

TEST_F(OverlapTest, ObjectDestroyedInTheFixedStepHookIsNotReportedInThatStep) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Sphere("B", {0.5f, 0, 0}, 0.5f);
  Body(b, true);
  Listen(a);
  Listen(b);
  auto* killer = host.Create("Killer")->AddComponent<DestroyOnFixedStep>();
  Steps(2);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B", "B.Begin:A", "A.Stay:B", "B.Stay:A"}));
  killer->target = b;
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(physics().volumeCount(), 1);
}

TEST_F(OverlapTest, ObjectDestroyedByAReportIsNotToldAnythingMore) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Box("B", {0.4f, 0, 0}, {1, 1, 1}, true);
  SceneObject* c = Box("C", {-0.4f, 0, 0}, {1, 1, 1}, true);
  Listener* la = Listen(a);
  Listen(b);
  Listen(c);
  // Whoever hears first about anything destroys B and C.
  auto destroyOthers = [&](Volume&) {
    SceneObject::Destroy(b);
    SceneObject::Destroy(c);
  };
  la->onBegin = destroyOthers;
  b->GetComponent<Listener>()->onBegin = destroyOthers;
  c->GetComponent<Listener>()->onBegin = destroyOthers;
  Steps(1);
  Lines lines = log.Take();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  Steps(2);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(OverlapTest, DisabledVolumeOrObjectStopsReportingAtOnce) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  Listener* la = Listen(a);
  Listen(b);
  Steps(1);
  log.Take();
  // Disabled from inside a report: the other side hears nothing more.
  la->onStay = [&](Volume& other) { other.SetEnabled(false); };
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Stay:B"}));
  Steps(1);
  EXPECT_TRUE(log.Take().empty());

  la->onStay = nullptr;
  b->GetComponent<BoxVolume>()->SetEnabled(true);
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B", "B.Begin:A"}));
  b->SetActive(false);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  b->SetActive(true);
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B", "B.Begin:A"}));
}

TEST_F(OverlapTest, DisabledListenerIsNotCalled) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  Listen(a)->SetEnabled(false);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
}

// A listener that logs under a tag of its own, to tell several on one object apart.
class Tagged : public Component {
 public:
  Tagged(ReportLog& log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  std::function<void()> onStay;
  void OnOverlapStay(Volume& other) override {
    log_.Add(tag_ + ".Stay:" + other.sceneObject().name);
    if (onStay) onStay();
  }

 private:
  ReportLog& log_;
  std::string tag_;
};

TEST_F(OverlapTest, ListenersAddedAndRemovedAreToldAsTheyComeAndGo) {
  // Reports to the one listening component of an object skip the walk over
  // its components; listeners added by a report or in between, removed, or a
  // body object gained are told exactly as the walk tells them.
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  auto* first = a->AddComponent<Tagged>(log, "first");
  Steps(1);
  EXPECT_TRUE(log.Take().empty()) << "it does not listen to the begin";
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"first.Stay:B"}));
  // Added from inside a report to the only listener: told in that report.
  Tagged* second = nullptr;
  first->onStay = [&] {
    if (!second) second = a->AddComponent<Tagged>(log, "second");
  };
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"first.Stay:B", "second.Stay:B"}));
  a->AddComponent<Tagged>(log, "third");
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"first.Stay:B", "second.Stay:B", "third.Stay:B"}));
  SceneObject::Destroy(first);
  SceneObject::Destroy(a->GetComponents<Tagged>().back());
  Steps(1);
  log.Take();
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"second.Stay:B"}));
  // A body on the parent makes its object hear the reports too.
  SceneObject* parent = Object("P", {0, 0, 0});
  parent->AddComponent<Tagged>(log, "parent");
  Body(parent, true);
  a->transform().SetParent(&parent->transform());
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"second.Stay:B", "parent.Stay:B"}));
}

// Project settings with a third layer and only some pairs reported.
class LayerTest : public PhysicsTest {
 protected:
  static ApplicationOptions Options() {
    static std::string dir = [] {
      auto path = std::filesystem::temp_directory_path() / ("solvane_layers_" + std::to_string(::getpid()));
      std::filesystem::create_directories(path);
      std::ofstream(path / "project.json") << R"({
        "layers": {"0": "Default", "8": "Static", "9": "Dynamic", "10": "Ghost"},
        "overlapPairs": [["Dynamic", "Static"], ["Dynamic", "Dynamic"], ["Default", "Default"]]
      })";
      return path.string();
    }();
    ApplicationOptions o;
    o.assetsDir = dir;
    return o;
  }
  LayerTest() : PhysicsTest(Options()) {}
};

TEST_F(LayerTest, OnlyTheProjectsLayerPairsAreReported) {
  struct Case {
    int layerA, layerB;
    bool reported;
  };
  const Case cases[] = {{9, 8, true}, {8, 9, true}, {9, 9, true}, {8, 8, false}, {10, 9, false}, {10, 10, false},
                        {0, 0, true}, {0, 9, false}};
  float z = 0;
  for (const Case& c : cases) {
    SceneObject* a = Box("A", {0, 0, z}, {1, 1, 1}, true);
    SceneObject* b = Sphere("B", {0.5f, 0, z}, 0.5f, c.layerA % 2 == 0);  // trigger-trigger and trigger-solid
    a->layer = c.layerA;
    b->layer = c.layerB;
    Listen(a);
    Steps(1);
    Lines lines = log.Take();
    EXPECT_EQ(!lines.empty(), c.reported) << c.layerA << "/" << c.layerB;
    SceneObject::Destroy(a);
    SceneObject::Destroy(b);
    Steps(1);
    log.Take();
    z += 10;
  }
}

TEST_F(LayerTest, LayerChangedAtRunTimeChangesThePairs) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  a->layer = 8;
  b->layer = 8;
  Listen(a);
  Steps(1);
  EXPECT_TRUE(log.Take().empty());
  b->layer = 9;
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
  b->layer = 10;
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"A.End:B"}));
}

}  // namespace
}  // namespace host::test
