/*
 * Drives the world component through a headless host and checks the single instance, its settings,
 * collider ids, pair registration, pooled objects and contact drawing. The collision tests share
 * one path: build bodies and colliders with the fixture, run a Step() so that pending set-up is
 * done, call RegisterCollision directly, then read the records. Those reads must come before the
 * next Step(), because a pass clears the records and the bodies' contact lists. The instance, the
 * log and the debug lines are reached through static calls, so what one test leaves there can be
 * seen by the next.
 */
#include "engine/core/SVEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/WorldFixture.h"
#include "host/services/DebugLines.h"
#include "host/services/Log.h"
#include "engine/support/WorldAccess.h"

namespace SV {
namespace {

using testing::StubBroadphase;
using testing::StubFloor;
using testing::StubSphere;
using testing::WorldFixture;

struct LogCapture {
  std::vector<std::pair<host::LogType, std::string>> lines;
  // Must stay declared after lines: members are built in order and destroyed in reverse, so the
  // vector outlives the subscription whose lambda writes to it. The lambda holds this, so a
  // capture has to stay where it was built.
  host::ScopedLogSubscription sub{[this](const std::string& m, const std::string&, host::LogType t) {
    lines.emplace_back(t, m);
  }};
  // Matches the type and the whole text exactly. A message that differs by one character counts as
  // absent, so the engine's wording and these tests have to change together.
  int Count(host::LogType type, const std::string& text) const {
    int n = 0;
    for (auto& [t, m] : lines) n += (t == type && m == text);
    return n;
  }
};

TEST(SVEngineTest, SecondInstanceLogsAndTheFirstStays) {
  // Subscribed before either world exists, because the error is logged while the second component
  // is being created.
  LogCapture log;
  WorldFixture f;
  auto* second = f.host.Create("World2")->AddComponent<SVEngine>();
  EXPECT_EQ(SVEngine::Instance(), f.world);
  EXPECT_EQ(log.Count(host::LogType::Error, "Got a second instance of the class SV.SVEngine"), 1);

  // The second world runs its passes, but nothing registers with it.
  SVRigidbody* b = f.Body("Ball", Vec3{});
  f.Step(2);
  EXPECT_EQ(f.world->Bodies().size(), 1u);
  EXPECT_TRUE(second->Bodies().empty());
  EXPECT_EQ(second->PassCount(), 2);
  // One pass adds -9.81 * 0.02 = -0.1962 to the velocity, so two passes give -0.3924. If the
  // second world also stepped the body, the result would be twice that.
  EXPECT_NEAR(b->velocities.current.linear.y, -2 * 0.1962f, 1e-5f);  // stepped once per pass
}

TEST(SVEngineTest, DestroyedInstanceCountsAsAbsent) {
  WorldFixture f;
  host::SceneObject::Destroy(&f.world->sceneObject());
  f.Step();
  EXPECT_EQ(SVEngine::Instance(), nullptr);
  // Starts only after the first world is gone, so it hears just what creating the replacement
  // logs.
  LogCapture log;
  auto* replacement = f.host.Create("NewWorld")->AddComponent<SVEngine>();
  EXPECT_EQ(SVEngine::Instance(), replacement);
  EXPECT_TRUE(log.lines.empty() || log.Count(host::LogType::Error, "Got a second instance of the class SV.SVEngine") == 0);
}

TEST(SVEngineTest, LayerNamesAreCheckedOnCreation) {
  struct Case {
    const char* fields;
    int staticWarnings, dynamicWarnings;
  };
  // The first row keeps the default layers, which have the expected names. The second moves only
  // the static layer and the third moves both, so the two warnings are shown to be independent.
  const Case cases[] = {
      {"{}", 0, 0},
      {R"({"LAYER_STATIC": 3})", 1, 0},
      {R"({"LAYER_STATIC": 4, "LAYER_DYNAMIC": 5})", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // The JSON names the component by the string "SV.SVEngine", so the type has to be registered
    // before LoadJson can create it.
    RegisterEngineTypes();
    LogCapture log;
    host::HeadlessHost host;
    std::string error;
    std::string json = std::string(R"({"objects": [{"name": "World", "components": [{"type": "SV.SVEngine", "fields": )") +
                       c.fields + "}]}]}";
    ASSERT_NE(host.LoadJson(json, &error), nullptr) << error;
    SVEngine* w = SVEngine::Instance();
    ASSERT_NE(w, nullptr);
    // The layer number is read back from the loaded world, so the second row searches for "Layer 3
    // is used by ...". This also ties the count to the field value having arrived from the JSON.
    EXPECT_EQ(log.Count(host::LogType::Warning, "Layer " + std::to_string(w->LAYER_STATIC) +
                                                    " is used by SVEngine and should be named Static"),
              c.staticWarnings);
    EXPECT_EQ(log.Count(host::LogType::Warning, "Layer " + std::to_string(w->LAYER_DYNAMIC) +
                                                    " is used by SVEngine and should be named Dynamic"),
              c.dynamicWarnings);
  }
}

TEST(SVEngineTest, EngineTimeAndIterationSettings) {
  WorldFixture f;
  EXPECT_EQ(f.world->PassCount(), 0);
  EXPECT_EQ(f.world->SolverParameters().num_iterations, 64);
  EXPECT_FLOAT_EQ(f.world->SolverParameters().w, 1.3f);
  f.Step(7);
  EXPECT_EQ(f.world->PassCount(), 7);

  f.world->numIterations = 5;  // the field alone does not reach the solver
  EXPECT_EQ(f.world->SolverParameters().num_iterations, 64);
  // The setter updates both places: the field goes from 5 to 12 and the solver from 64 to 12.
  f.world->SetNumIterations(12);
  EXPECT_EQ(f.world->NumIterations(), 12);
  EXPECT_EQ(f.world->SolverParameters().num_iterations, 12);
}

TEST(SVEngineTest, ColliderIdsAndTableGrowth) {
  WorldFixture f;
  std::vector<StubFloor*> cs;
  // Ids are handed out from 0 in creation order, so these floors take 0 to 99 and fill the table
  // of 100 exactly.
  for (int i = 0; i < 100; ++i) cs.push_back(f.Floor());
  EXPECT_EQ(cs.front()->colliderId, 0);
  EXPECT_EQ(cs.back()->colliderId, 99);
  EXPECT_EQ(f.world->CollisionTableSize(), 100);

  // The first id that does not fit makes the table grow by half: 100 becomes 150 here, and id 150
  // below makes it 225.
  cs.push_back(f.Floor());  // id 100
  EXPECT_EQ(cs.back()->colliderId, 100);
  EXPECT_EQ(f.world->CollisionTableSize(), 150);

  // Re-enabling keeps the id and takes no new one.
  cs[3]->SetEnabled(false);
  // Disabling takes the collider off the list, 101 down to 100, but its id stays reserved.
  EXPECT_EQ(f.world->Colliders().size(), 100u);
  cs[3]->SetEnabled(true);
  EXPECT_EQ(cs[3]->colliderId, 3);
  EXPECT_EQ(f.world->Colliders().size(), 101u);

  // These take ids 101 to 149. Ending on 149 also proves that re-enabling used up no id, as
  // otherwise the last one would be 150.
  for (int i = 0; i < 49; ++i) cs.push_back(f.Floor());
  EXPECT_EQ(cs.back()->colliderId, 149);
  EXPECT_EQ(f.world->CollisionTableSize(), 150);
  cs.push_back(f.Floor());
  EXPECT_EQ(cs.back()->colliderId, 150);
  EXPECT_EQ(f.world->CollisionTableSize(), 225);
}

TEST(SVEngineTest, PairHandledOncePerTickAndAgainNextTick) {
  WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{0, 0, 0});
  // The centres are 0.8 apart and the radii add up to 1.0, so the spheres overlap by 0.2 and the
  // pair yields a contact.
  SVRigidbody* b = f.Body("B", Vec3{0.8f, 0, 0});
  a->noGravity = b->noGravity = true;
  StubSphere* sa = f.Sphere(a, 0.5f);
  StubSphere* sb = f.Sphere(b, 0.5f);
  std::vector<SVCollision*> seenByA, seenByB;
  a->SubscribeCollision([&](SVCollision& c) { seenByA.push_back(&c); });
  b->SubscribeCollision([&](SVCollision& c) { seenByB.push_back(&c); });
  f.Step();  // set-up

  f.world->RegisterCollision(sa, sb);
  f.world->RegisterCollision(sb, sa);  // reported by both colliders
  ASSERT_EQ(f.world->Collisions().size(), 1u);
  EXPECT_EQ(f.world->Collisions()[0]->col0, sa);  // the collider told first
  // The sum is checked because only the pair's total matters: the second report must not run
  // another test, whichever sphere would have run it.
  EXPECT_EQ(sa->tests + sb->tests, 1);
  EXPECT_EQ(f.world->ContactCount(), 1);
  // The stamp marks the pair as handled for this tick and is stored for both id orders, so the
  // reversed report finds it too. After one set-up pass the value is 1 + 2 = 3; a pass later the
  // current value is 4, and the old stamp no longer holds the pair back.
  EXPECT_EQ(f.world->CollisionStamp(sa->colliderId, sb->colliderId), f.world->PassCount() + 2);
  EXPECT_EQ(f.world->CollisionStamp(sb->colliderId, sa->colliderId), f.world->PassCount() + 2);
  ASSERT_EQ(seenByA.size(), 1u);
  ASSERT_EQ(seenByB.size(), 1u);
  // Compared before the next step, since the pointer refers to a record the pass will clear.
  EXPECT_EQ(seenByA[0], f.world->Collisions()[0]);
  EXPECT_EQ(a->contactNodes.size(), 1u);
  EXPECT_EQ(b->contactNodes.size(), 1u);

  f.Step();  // the pass clears the records and the contact lists
  EXPECT_TRUE(f.world->Collisions().empty());
  EXPECT_EQ(testing::WorldAccess::currentCollision(*f.world), 0);
  EXPECT_EQ(f.world->ContactCount(), 0);
  EXPECT_TRUE(a->contactNodes.empty());

  f.world->RegisterCollision(sb, sa);
  f.world->RegisterCollision(sa, sb);
  EXPECT_EQ(f.world->Collisions().size(), 1u);
  EXPECT_EQ(sa->tests + sb->tests, 2);
  EXPECT_EQ(seenByA.size(), 2u);
}

TEST(SVEngineTest, PairWithoutContactsIsListedButFiresNoEvent) {
  WorldFixture f;
  // The sphere's lowest point is 5 - 0.5 = 4.5 above the floor, so the test runs but finds no
  // contact.
  SVRigidbody* a = f.Body("A", Vec3{0, 5, 0});
  StubSphere* sa = f.Sphere(a, 0.5f);
  StubFloor* floor = f.Floor(0.0f);
  int events = 0;
  a->SubscribeCollision([&](SVCollision&) { events += 1; });
  f.Step();
  f.world->RegisterCollision(floor, sa);
  ASSERT_EQ(f.world->Collisions().size(), 1u);
  EXPECT_EQ(f.world->Collisions()[0]->col0, sa);  // swapped: only the sphere runs a test
  EXPECT_TRUE(f.world->Collisions()[0]->contactGeoms.empty());
  EXPECT_EQ(f.world->ContactCount(), 0);
  EXPECT_EQ(events, 0);
}

TEST(SVEngineTest, UnsubscribedHandlerIsNotCalled) {
  WorldFixture f;
  // With radius 0.5 and the centre 0.2 above the floor, the sphere reaches 0.3 below it, so
  // registering the pair fires the event.
  SVRigidbody* a = f.Body("A", Vec3{0, 0.2f, 0});
  StubSphere* sa = f.Sphere(a, 0.5f);
  StubFloor* floor = f.Floor(0.0f);
  int first = 0, second = 0;
  int token = a->SubscribeCollision([&](SVCollision&) { first += 1; });
  a->SubscribeCollision([&](SVCollision&) { second += 1; });
  a->UnsubscribeCollision(token);
  f.Step();
  f.world->RegisterCollision(sa, floor);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // A handler may remove itself and add another while handlers run.
  int once = 0, later = 0, selfToken = 0;
  // The token is captured by reference because it is assigned only after SubscribeCollision
  // returns. A copy would still hold 0 when the handler tries to remove itself.
  selfToken = a->SubscribeCollision([&](SVCollision&) {
    once += 1;
    a->UnsubscribeCollision(selfToken);
    a->SubscribeCollision([&](SVCollision&) { later += 1; });
  });
  f.Step();
  f.world->RegisterCollision(sa, floor);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(later, 0);  // added during the dispatch: runs from the next one on
  f.Step();
  f.world->RegisterCollision(sa, floor);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(later, 1);
  // One call in each of the three registrations: the handler keeps its place although the list
  // changes during the second dispatch.
  EXPECT_EQ(second, 3);
}

TEST(SVEngineTest, PoolsAreNamedAndTrimmedOnRealTime) {
  WorldFixture f;
  f.Step();  // started: the "Contacts" object exists
  host::SceneObject* parent = f.world->ContactsObject();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->name, "Contacts");
  EXPECT_EQ(parent->transform().parent(), &f.world->transform());

  // Each call takes another pooled object within the same pass, so the pool grows to 20 and the
  // peak count follows it.
  for (int i = 0; i < 20; ++i) f.world->getNextContact();
  for (int i = 0; i < 20; ++i) f.world->getNextCollision();
  ASSERT_EQ(testing::WorldAccess::contactsPool(*f.world).size(), 20u);
  EXPECT_EQ(testing::WorldAccess::contactsPool(*f.world)[0]->sceneObject().name, "Contact 000");
  EXPECT_EQ(testing::WorldAccess::contactsPool(*f.world)[19]->sceneObject().name, "Contact 019");
  EXPECT_EQ(testing::WorldAccess::contactsPool(*f.world)[7]->transform().parent(), &parent->transform());
  EXPECT_EQ(testing::WorldAccess::maxNumContacts(*f.world), 20);

  // Pretend the busiest pass of this window used 10 contacts and 4 records.
  testing::WorldAccess::maxNumContacts(*f.world) = 10;
  testing::WorldAccess::maxNumCollisions(*f.world) = 4;
  f.Step();  // well within the 3 seconds: nothing is trimmed
  EXPECT_EQ(testing::WorldAccess::contactsPool(*f.world).size(), 20u);

  f.host.clock().Advance(3.0);
  // Three seconds have now gone by on the clock, so this pass trims each pool to 1.5 times its
  // peak: 10 gives 15 and 4 gives 6. It then resets the peaks to 0 for the next window.
  f.Step();
  EXPECT_EQ(testing::WorldAccess::contactsPool(*f.world).size(), 15u);  // 15 <= 10 * 1.5
  EXPECT_EQ(testing::WorldAccess::collisionsPool(*f.world).size(), 6u);
  EXPECT_EQ(testing::WorldAccess::maxNumContacts(*f.world), 0);
  EXPECT_EQ(testing::WorldAccess::maxNumCollisions(*f.world), 0);

  // A window with no contacts at all empties both pools.
  f.host.clock().Advance(3.1);
  // The peaks stayed at 0 since the last trim, so the limit is 0 * 1.5 = 0 and nothing is kept.
  f.Step();
  EXPECT_TRUE(testing::WorldAccess::contactsPool(*f.world).empty());
  EXPECT_TRUE(testing::WorldAccess::collisionsPool(*f.world).empty());
  f.Step();
  EXPECT_EQ(parent->transform().childCount(), 0);  // the trimmed contacts are gone

  // The pool is refilled from index 0 with the next free number.
  SVContact* c = f.world->getNextContact();
  EXPECT_EQ(c->sceneObject().name, "Contact 000");
}

// A pooled contact serves whatever pair comes next: its bodies and their
// order follow each new pair (the floor runs no test, so the sphere's record
// is swapped to come first), and every list it joined is emptied by the
// next pass, also that of a body outside the registry (a disabled body
// component whose collider still pairs).
TEST(SVEngineTest, PooledContactsFollowEachNewPairAndAreReleasedEveryPass) {
  WorldFixture f;
  // Heights are chosen so that both kinds of pair touch: a reaches 0.1 below the floor, and a and
  // b are 0.9 apart with radii adding up to 1.0.
  SVRigidbody* a = f.Body("A", Vec3{0, 0.4f, 0});
  SVRigidbody* b = f.Body("B", Vec3{0, 1.3f, 0});
  a->noGravity = b->noGravity = true;
  StubSphere* sa = f.Sphere(a, 0.5f);
  StubSphere* sb = f.Sphere(b, 0.5f);
  StubFloor* floor = f.Floor(0.0f);
  f.Step();
  struct Case {
    SVCollider *first, *second;
    SVRigidbody *body0, *body1;
    bool reverse;
  } cases[] = {{sa, sb, a, b, false}, {floor, sa, a, nullptr, false}, {sb, sa, b, a, false}, {sa, floor, a, nullptr, false}};
  for (const Case& c : cases) {
    f.world->RegisterCollision(c.first, c.second);
    ASSERT_EQ(f.world->ContactCount(), 1);
    // Index 0 each time, because the step at the end of the loop body resets the count. Bodies
    // left over from the previous pair would show up in the checks below.
    SVContact* contact = f.world->Contacts()[0];
    EXPECT_EQ(contact->body0.get(), c.body0);
    EXPECT_EQ(contact->body1.get(), c.body1);
    EXPECT_EQ(contact->reverse, c.reverse);
    EXPECT_EQ(contact->FirstBody(), c.body0);
    EXPECT_EQ(contact->contactInfo.surface.get(), f.world->DefaultSurface());
    f.Step();
    EXPECT_TRUE(a->contactNodes.empty());
    EXPECT_TRUE(b->contactNodes.empty());
  }

  b->SetEnabled(false);
  sb->SetSVRigidbody(b);  // its collider keeps naming the disabled body
  f.world->RegisterCollision(sb, sa);
  ASSERT_EQ(f.world->ContactCount(), 1);
  EXPECT_EQ(b->contactNodes.size(), 1u);
  f.Step();
  EXPECT_TRUE(b->contactNodes.empty());
  EXPECT_TRUE(a->contactNodes.empty());
}

TEST(SVEngineTest, PendingSetUpRunsInOrderAndSkipsDestroyedEntries) {
  WorldFixture f;
  SVRigidbody* body = f.Body("Body", Vec3{});
  StubSphere* s = f.Sphere(body, 0.5f);
  // Both lists are filled when the components are created and worked off by the first pass, so
  // mass and collider set-up are not complete until a Step() has run.
  EXPECT_EQ(testing::WorldAccess::rigidbodiesToSetMassOn(*f.world).size(), 1u);
  EXPECT_EQ(testing::WorldAccess::collidersToInitAfterResetScales(*f.world).size(), 1u);
  host::SceneObject* doomed = f.host.Create("Doomed");
  doomed->AddComponent<StubFloor>();
  // Destroyed before any pass, so the first Step() meets a pending entry whose object is gone and
  // must still finish the others.
  host::SceneObject::Destroy(doomed);
  f.Step();
  EXPECT_TRUE(testing::WorldAccess::rigidbodiesToSetMassOn(*f.world).empty());
  EXPECT_TRUE(testing::WorldAccess::collidersToInitAfterResetScales(*f.world).empty());
  EXPECT_FLOAT_EQ(body->mass.mass, 0.8888f);
  EXPECT_EQ(s->colliderId, 0);
}

}  // namespace
}  // namespace SV

namespace SV {
namespace {

TEST(SVEngineDrawTest, ContactPointsAreDrawnOnlyWhenAskedFor) {
  testing::WorldFixture f;
  SVRigidbody* a = f.Body("A", Vec3{0, 0.3f, 0});
  a->noGravity = true;
  testing::StubSphere* sa = f.Sphere(a, 0.5f);
  testing::StubFloor* floor = f.Floor(0.0f);
  f.Step();
  f.world->RegisterCollision(sa, floor);
  // Removes lines drawn earlier, so the counts below belong to this world alone.
  host::DebugLines::Clear();
  f.world->DrawContactGeoms();
  EXPECT_TRUE(host::DebugLines::lines().empty());
  f.world->drawPhysics = true;
  f.world->DrawContactGeoms();
  ASSERT_EQ(host::DebugLines::lines().size(), 5u);  // a three-line cross, the normal and the depth
  // Relies on the depth line being drawn last. The sphere's lowest point is 0.3 - 0.5 = -0.2, so
  // the depth is 0.2 and the line runs from the floor at y = 0 up to 0.2.
  const host::DebugLine& depth = host::DebugLines::lines().back();
  EXPECT_TRUE(host::Approx(depth.start, Vec3{0, 0, 0}, 1e-5f));
  EXPECT_NEAR(depth.end.y, 0.2f, 1e-5f);
  host::DebugLines::Clear();
}

}  // namespace
}  // namespace SV
