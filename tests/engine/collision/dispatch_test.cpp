// From an overlap report to a pair record: which test runs, in which order,
// which pairs are refused, and what the record turns into.
#include <vector>

#include "CollisionScene.h"
#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVCapsuleCollider.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/joints/SVBall.h"
#include "engine/support/WorldAccess.h"

namespace SV::testing {
namespace {

// A sphere type with no tables of its own.
class DerivedSphere : public SVSphereCollider {};

class Dispatch : public CollisionScene {};

TEST_F(Dispatch, SphereAndBoxRunTheSphereTestWhicheverIsToldFirst) {
  for (bool sphereFirst : {true, false}) {
    SVBoxCollider* box = Box(sphereFirst ? "BoxA" : "BoxB", {0, 0, 0}, {1, 1, 1});
    SVSphereCollider* sphere = Sphere(sphereFirst ? "SphereA" : "SphereB", {0, 0.9f, 0}, 0.5f);
    testing::WorldAccess::collisions(*world).clear();
    if (sphereFirst)
      Report(*sphere, *box);
    else
      Report(*box, *sphere);
    ASSERT_EQ(world->Collisions().size(), 1u);
    SVCollision& r = *world->Collisions()[0];
    EXPECT_EQ(r.col0, sphere);
    EXPECT_EQ(r.col1, box);
    ASSERT_EQ(r.contactGeoms.size(), 1u);
    EXPECT_TRUE(host::Approx(r.contactGeoms[0].normal, {0, 1, 0}));  // from the box towards the sphere
    EXPECT_NEAR(r.contactGeoms[0].depth, 0.1f, 1e-5f);
    box->sceneObject().SetActive(false);
    sphere->sceneObject().SetActive(false);
  }
}

TEST_F(Dispatch, BoxBoxKeepsTheReportedOrderAndNormalsFollowIt) {
  SVBoxCollider* a = Box("A", {0, 0, 0}, {1, 1, 1});
  SVBoxCollider* b = Box("B", {0.9f, 0, 0}, {1, 1, 1});
  Report(*b, *a);
  ASSERT_EQ(world->Collisions().size(), 1u);
  SVCollision& r = *world->Collisions()[0];
  EXPECT_EQ(r.col0, b);
  EXPECT_EQ(r.col1, a);
  ASSERT_EQ(r.contactGeoms.size(), 4u);
  for (auto& g : r.contactGeoms) EXPECT_TRUE(host::Approx(g.normal, {1, 0, 0}));  // from a towards b
}

TEST_F(Dispatch, PairReportedByBothCollidersIsHandledOncePerTick) {
  SVBoxCollider* a = Box("A", {0, 0, 0}, {1, 1, 1});
  SVBoxCollider* b = Box("B", {0.9f, 0, 0}, {1, 1, 1});
  Report(*a, *b);
  Report(*b, *a);
  EXPECT_EQ(world->Collisions().size(), 1u);
  EXPECT_EQ(world->ContactCount(), 4);
}

TEST_F(Dispatch, DerivedClassMatchesAsFirstColliderOnly) {
  host::SceneObject* o = Object("Derived", {0, 0.9f, 0});
  Body(o);
  o->AddComponent<host::SphereVolume>()->radius = 0.5f;
  auto* derived = o->AddComponent<DerivedSphere>();
  derived->radius = 0.5f;

  SVBoxCollider* box = Box("Box", {0, 0, 0}, {1, 1, 1});
  SVSphereCollider* sphere = Sphere("Sphere", {0.5f, 0.9f, 0}, 0.5f);
  SVPlaneCollider* plane = Plane("Ground", {0, 0.5f, 0});

  host::SceneObject* o2 = Object("Derived2", {0, 1.2f, 0});
  Body(o2);
  o2->AddComponent<host::SphereVolume>()->radius = 0.5f;
  auto* derived2 = o2->AddComponent<DerivedSphere>();
  derived2->radius = 0.5f;

  struct Case {
    SVCollider* first;
    SVCollider* second;
    SVCollider* expectedCol0;  // null: no contact
  };
  const Case cases[] = {
      {derived, box, derived},        // the sphere's box entry, derived as col0
      {box, derived, derived},        // the box cannot, the derived sphere can: swapped
      {sphere, derived, derived},     // the sphere's table does not list the derived class
      {derived, plane, nullptr},      // the plane's table does not list it either
      {plane, derived, nullptr},
      {derived, derived2, nullptr},   // nor does any table list it as the other collider
  };
  for (const auto& c : cases) {
    SVCollision record;
    int n = record.Collide(c.first, c.second);
    if (c.expectedCol0) {
      EXPECT_GT(n, 0);
      EXPECT_EQ(record.col0, c.expectedCol0);
    } else {
      EXPECT_EQ(n, 0);
      EXPECT_TRUE(record.contactGeoms.empty());
    }
    record.Clear();
  }
}

TEST_F(Dispatch, CollidersOfOneBodyAndStaticCollidersNeverPair) {
  host::SceneObject* car = Object("Car", {0, 0, 0});
  Body(car);
  SVSphereCollider* w1 = Sphere("W1", {0, 0, 0}, 0.5f, false, &car->transform());
  SVSphereCollider* w2 = Sphere("W2", {0.5f, 0, 0}, 0.5f, false, &car->transform());
  ASSERT_EQ(w1->svRigidbody.get(), w2->svRigidbody.get());
  Report(*w1, *w2);

  SVBoxCollider* s1 = Box("S1", {5, 0, 0}, {1, 1, 1}, Quat::identity(), false);
  SVBoxCollider* s2 = Box("S2", {5.5f, 0, 0}, {1, 1, 1}, Quat::identity(), false);
  Report(*s1, *s2);
  EXPECT_TRUE(world->Collisions().empty());
}

TEST_F(Dispatch, ConnectedBodiesPairOnlyWhenAllowed) {
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  SVSphereCollider* b = Sphere("B", {0.8f, 0, 0}, 0.5f);
  auto* joint = Object("Joint", {0.4f, 0, 0})->AddComponent<SVBall>();
  joint->body0 = a->svRigidbody;
  joint->body1 = b->svRigidbody;
  joint->Attach();
  ASSERT_TRUE(SVRigidbody::AreConnected(a->svRigidbody.get(), b->svRigidbody.get()));

  Report(*a, *b);
  EXPECT_TRUE(world->Collisions().empty());

  world->collisionBetweenConnectedBodies = true;
  Report(*a, *b);
  ASSERT_EQ(world->Collisions().size(), 1u);
  EXPECT_EQ(world->Collisions()[0]->contactGeoms.size(), 1u);
}

TEST_F(Dispatch, PairWithoutContactIsListedAndFiresNoEvent) {
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  SVSphereCollider* b = Sphere("B", {1.2f, 0, 0}, 0.5f);  // bounding boxes may touch, spheres do not
  int events = 0;
  a->svRigidbody->SubscribeCollision([&](SVCollision&) { ++events; });
  b->svRigidbody->SubscribeCollision([&](SVCollision&) { ++events; });
  Report(*a, *b);
  ASSERT_EQ(world->Collisions().size(), 1u);
  EXPECT_TRUE(world->Collisions()[0]->contactGeoms.empty());
  EXPECT_EQ(world->ContactCount(), 0);
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(a->svRigidbody->contactNodes.empty());

  // A touching pair fires the event on both bodies, with the record in its final order.
  SVSphereCollider* c = Sphere("C", {5, 0, 0}, 0.5f);
  SVBoxCollider* d = Box("D", {5.9f, 0, 0}, {1, 1, 1});
  std::vector<SVCollider*> seen;
  c->svRigidbody->SubscribeCollision([&](SVCollision& r) { seen.push_back(r.col0); });
  d->svRigidbody->SubscribeCollision([&](SVCollision& r) { seen.push_back(r.col0); });
  Report(*d, *c);
  EXPECT_EQ(seen, (std::vector<SVCollider*>{c, c}));
}

TEST_F(Dispatch, EveryContactOfAPairGetsItsShareAndIsAttached) {
  SVPlaneCollider* ground = Plane("Ground", {0, 0, 0});
  SVBoxCollider* box = Box("Box", {0, 0.49f, 0}, {1, 1, 1});
  Report(*box, *ground);
  ASSERT_EQ(world->Collisions().size(), 1u);
  SVCollision& r = *world->Collisions()[0];
  EXPECT_EQ(r.col0, ground);  // the plane owns plane-box
  ASSERT_EQ(r.contactGeoms.size(), 4u);
  ASSERT_EQ(world->ContactCount(), 4);
  SVRigidbody* body = box->svRigidbody.get();
  EXPECT_EQ(body->contactNodes.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SVContact* c = testing::WorldAccess::contactsPool(*world)[i];
    EXPECT_FLOAT_EQ(c->oneOverNumContacts, 0.25f);
    EXPECT_EQ(c->contactInfo.surface, surface);
    EXPECT_EQ(c->contactInfo.fdir1, Vec3{});
    EXPECT_NEAR(c->contactGeom.depth, 0.01f, 1e-5f);
    // The static plane came first: the body becomes the first body, reversed.
    EXPECT_EQ(c->FirstBody(), body);
    EXPECT_EQ(c->SecondBody(), nullptr);
    EXPECT_TRUE(c->reverse);
    // The contact object sits at the point, facing along the normal.
    EXPECT_TRUE(host::Approx(c->transform().position(), r.contactGeoms[i].pos));
    EXPECT_TRUE(host::Approx(c->transform().forward(), r.contactGeoms[i].normal, 1e-5f));
  }
}

TEST_F(Dispatch, ContactSetupHandlersRunFirstColliderFirstOncePerContact) {
  SVPlaneCollider* ground = Plane("Ground", {0, 0, 0});
  SVBoxCollider* box = Box("Box", {0, 0.49f, 0}, {1, 1, 1});
  SVSurfaceParameters* ice = Object("Ice", {0, 0, 0})->AddComponent<SVSurfaceParameters>();
  std::vector<std::string> calls;
  ground->contactSetup.push_back([&](SVCollider& c, SVContact& contact) {
    EXPECT_EQ(&c, ground);
    EXPECT_NE(contact.FirstBody(), nullptr);  // already attached
    calls.push_back("ground");
    contact.contactInfo.surface = ice;
  });
  box->contactSetup.push_back([&](SVCollider& c, SVContact& contact) {
    EXPECT_EQ(&c, box);
    EXPECT_EQ(contact.contactInfo.surface, ice);
    calls.push_back("box");
    contact.contactInfo.fdir1 = {1, 0, 0};
  });
  Report(*box, *ground);
  const std::vector<std::string> expected = {"ground", "box", "ground", "box", "ground", "box", "ground", "box"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(testing::WorldAccess::contactsPool(*world)[0]->contactInfo.fdir1, (Vec3{1, 0, 0}));
}

TEST_F(Dispatch, CollisionHandlersRunInTheReportedOrderWhenTheRecordSwaps) {
  for (bool sphereFirst : {true, false}) {
    SCOPED_TRACE(sphereFirst ? "sphere reported first" : "box reported first (the record swaps)");
    SVBoxCollider* box = Box(sphereFirst ? "BoxA" : "BoxB", {0, 0, 0}, {1, 1, 1});
    SVSphereCollider* sphere = Sphere(sphereFirst ? "SphereA" : "SphereB", {0, 0.9f, 0}, 0.5f);
    std::vector<std::string> calls;
    box->svRigidbody->SubscribeCollision([&](SVCollision& r) {
      EXPECT_EQ(r.col0, sphere);  // the record's own order is the test's
      calls.push_back("box");
    });
    sphere->svRigidbody->SubscribeCollision([&](SVCollision&) { calls.push_back("sphere"); });
    if (sphereFirst)
      Report(*sphere, *box);
    else
      Report(*box, *sphere);
    const std::vector<std::string> expected =
        sphereFirst ? std::vector<std::string>{"sphere", "box"} : std::vector<std::string>{"box", "sphere"};
    EXPECT_EQ(calls, expected);
    box->sceneObject().SetActive(false);
    sphere->sceneObject().SetActive(false);
  }
}

TEST_F(Dispatch, DisabledColliderIsIgnoredAndKeepsItsId) {
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  SVSphereCollider* b = Sphere("B", {0.8f, 0, 0}, 0.5f);
  int id = b->colliderId;
  ASSERT_GE(id, 0);
  b->SetEnabled(false);
  Report(*a, *b);
  Report(*b, *a);
  EXPECT_TRUE(world->Collisions().empty());
  b->SetEnabled(true);
  EXPECT_EQ(b->colliderId, id);
}

TEST_F(Dispatch, OverlapWithAVolumeWithoutColliderIsIgnored) {
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  host::SceneObject* bare = Object("Bare", {0.5f, 0, 0});
  auto* v = bare->AddComponent<host::SphereVolume>();
  a->OnOverlapStay(*v);
  a->OnOverlapStay(*v);  // the object is searched once, then known to have no collider
  EXPECT_TRUE(world->Collisions().empty());

  // A collider added to that object later reports through the same volume.
  Body(bare);
  bare->AddComponent<SVSphereCollider>()->radius = 0.5f;
  a->OnOverlapStay(*v);
  EXPECT_EQ(world->Collisions().size(), 1u);
}

TEST_F(Dispatch, VolumeAddedAfterItsColliderReportsForIt) {
  // Scene files may list the collider before its volume, and an object may
  // carry more than one volume: each finds the object's collider.
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  host::SceneObject* late = Object("Late", {0.8f, 0, 0});
  Body(late);
  auto* c = late->AddComponent<SVSphereCollider>();
  c->radius = 0.5f;
  auto* v = late->AddComponent<host::SphereVolume>();
  v->radius = 0.5f;
  a->OnOverlapStay(*v);
  ASSERT_EQ(world->Collisions().size(), 1u);
  EXPECT_EQ(v->userData, c);

  // Disabled, its volumes no longer point at it; enabled again, they do.
  c->SetEnabled(false);
  EXPECT_EQ(v->userData, nullptr);
  c->SetEnabled(true);
  EXPECT_EQ(v->userData, c);
}

TEST_F(Dispatch, RelativeVelocityOfTheRecordsBodies) {
  SVSphereCollider* a = Sphere("A", {0, 0, 0}, 0.5f);
  SVPlaneCollider* ground = Plane("Ground", {0, -0.45f, 0});
  a->svRigidbody->velocities.current.linear = {1, -2, 0};
  SVCollision r;
  ASSERT_EQ(r.Collide(a, ground), 1);
  EXPECT_EQ(r.col0, ground);  // swapped: the plane owns the pair
  EXPECT_EQ(r.RelativeVelocity(), (Vec3{-1, 2, 0}));
}

TEST_F(Dispatch, CollidersBindToTheirBodyAndLayer) {
  host::SceneObject* car = Object("Car", {0, 0, 0});
  Body(car);
  SVSphereCollider* wheel = Sphere("Wheel", {1, 0, 0}, 0.3f, false, &car->transform());
  SVSphereCollider* rock = Sphere("Rock", {5, 0, 0}, 0.3f, false);
  EXPECT_EQ(wheel->svRigidbody.get(), car->GetComponent<SVRigidbody>());
  EXPECT_EQ(wheel->sceneObject().layer, world->LAYER_DYNAMIC);
  EXPECT_EQ(rock->svRigidbody.get(), nullptr);
  EXPECT_EQ(rock->sceneObject().layer, world->LAYER_STATIC);

  // Moved under the body, the rock joins it.
  rock->transform().SetParent(&car->transform());
  EXPECT_EQ(rock->svRigidbody.get(), car->GetComponent<SVRigidbody>());
  EXPECT_EQ(rock->sceneObject().layer, world->LAYER_DYNAMIC);
}

TEST_F(Dispatch, SwitchTablesMatchTheExactClassOnly) {
  SVSphereCollider* sphere = Sphere("Sphere", {0, 0, 0}, 0.5f);
  host::SceneObject* o = Object("Derived", {0, 0, 0});
  auto* derived = o->AddComponent<DerivedSphere>();

  TypeSwitch actions;
  int spheres = 0;
  actions.Case<SVSphereCollider>([&](SVSphereCollider&) { ++spheres; });
  actions.Case<SVSphereCollider>([&](SVSphereCollider&) { spheres += 100; });  // refused: listed already
  EXPECT_TRUE(actions.Switch(*sphere));
  EXPECT_FALSE(actions.Switch(*derived));
  EXPECT_EQ(spheres, 1);
  EXPECT_EQ(actions.matches.size(), 1u);

  CanHandleCollisionSwitch can;
  can.Case<SVSphereCollider>([](SVSphereCollider& s) { return s.radius > 0.1f; }).Default(true);
  EXPECT_TRUE(can.Switch(*sphere));
  sphere->radius = 0.05f;
  EXPECT_FALSE(can.Switch(*sphere));
  EXPECT_TRUE(can.Switch(*derived));  // not listed: the default
}

// Which kind's test runs for every ordered pair of kinds: the rows are the
// first collider, the columns the other; 'x' marks a pair the row's tables
// handle. Filled from the one pair registry; the capsule never collides itself.
TEST_F(Dispatch, EveryKindPairIsHandledByTheOwnerInTheRegistry) {
  struct Kind {
    const char* name;
    SVCollider* collider;
  };
  host::SceneObject* capsuleObject = Object("Capsule", {0, 5, 0});
  auto* mesh = AddCollider<SVTrimeshCollider>(Object("Mesh", {0, -5, 0}));
  mesh->data = std::make_shared<SVTrimeshData>();
  auto* terrain = AddCollider<SVTerrainCollider>(Object("Terrain", {0, -8, 0}));
  terrain->terrainData = std::make_shared<SVTerrainData>();
  const Kind kinds[] = {
      {"sphere", Sphere("S", {0, 0, 0}, 0.5f)},
      {"plane", Plane("P", {0, -3, 0})},
      {"box", Box("B", {2, 0, 0}, {1, 1, 1})},
      {"capsule", AddCollider<SVCapsuleCollider>(capsuleObject)},
      {"ray", Ray("R", {4, 0, 0}, {0, 0, 1}, 1.0f)},
      {"wheel", Wheel("W", {6, 0, 0}, 0.5f, 0.1f)},
      {"mesh", mesh},
      {"terrain", terrain},
  };
  //                              sphere plane box capsule ray wheel mesh terrain
  const char* expected[] = {/* sphere  */ "x.x.....",
                            /* plane   */ "x.x.....",
                            /* box     */ "..x.....",
                            /* capsule */ "........",
                            /* ray     */ "xxx.....",
                            /* wheel   */ "xxx.xx..",
                            /* mesh    */ "x.x..x..",
                            /* terrain */ "x.x..x.."};
  const size_t n = std::size(kinds);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      bool want = expected[i][j] == 'x';
      SCOPED_TRACE(std::string(kinds[i].name) + " against " + kinds[j].name);
      EXPECT_EQ(kinds[i].collider->CanHandleCollision(*kinds[j].collider), want);
      EXPECT_EQ(PairRegistry::Instance().Has(typeid(*kinds[i].collider), typeid(*kinds[j].collider)), want);
    }
}

TEST_F(Dispatch, PlaneOfAColliderFollowsItsUpAxis) {
  SVPlaneCollider* p = Plane("Tilted", {0, 2, 0}, Quat::AngleAxis(90.0f, {0, 0, 1}));
  SVPlane plane = p->GetPlane();
  EXPECT_TRUE(host::Approx(plane.normal, {-1, 0, 0}));
  EXPECT_NEAR(plane.d, 0.0f, 1e-6f);
  p->transform().SetPosition({3, 0, 0});
  EXPECT_NEAR(p->GetPlane().d, 3.0f, 1e-6f);
}

}  // namespace
}  // namespace SV::testing
