// The box-stack demo with scripted keys and mouse: each key spawns its kind
// (engine or host physics) around the spawn point, a compound is one body of
// three parts, a wheel takes its size from its scale, the pile comes to rest,
// Delete keeps the spawn point; and the scene's own mouse hand lifts a box,
// names it, and drops it on release.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demos/DemoHelp.h"
#include "demos/DemoTypes.h"
#include "demos/PhysicsHand.h"
#include "demos/demo_boxstack.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCapsuleCollider.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "engine/debug/SVGUI.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/services/Random.h"

namespace SV {
namespace {

using host::Input;
using host::KeyCode;
using host::SceneObject;

// Keeps the on-screen text lines of each frame, read before they age out.
class TextTap : public host::Component {
 public:
  std::vector<std::string> lines;
  void OnAfterFrame() override {
    lines.clear();
    if (SVGUI* gui = SVGUI::Instance())
      for (const BlockOfText& b : gui->updateLines()) lines.push_back(b.text);
  }
};

struct BoxStackScene : ::testing::Test {
  host::HeadlessHost host;
  host::Scene* scene = nullptr;
  demo_boxstack* demo = nullptr;
  Vec3 spawn;

  void SetUp() override {
    host::RegisterHostTypes();
    RegisterDemoTypes();
    Input::Reset();
    host::Random::InitState(7);
    std::string error;
    scene = host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/demo_boxstack.scene.json", &error);
    ASSERT_NE(scene, nullptr) << error;
    demo = scene->FindByPath("BoxStack")->GetComponent<demo_boxstack>();
    ASSERT_NE(demo, nullptr);
    ASSERT_TRUE(demo->spawnPoint);
    spawn = demo->spawnPoint->transform().position();
    host.Step(1);
  }
  void TearDown() override { Input::Reset(); }

  // Presses key (with Shift when asked) for one frame; the spawn happens in it.
  void Press(KeyCode key, bool shift = false) {
    if (shift) Input::SetKey(KeyCode::LeftShift, true);
    Input::SetKey(key, true);
    host.Step(1);
    Input::SetKey(key, false);
    Input::SetKey(KeyCode::LeftShift, false);
  }
  SceneObject* Spawned(const std::string& name) const { return scene->FindByPath("BoxStack/" + name); }
  std::vector<SceneObject*> SpawnedObjects() const {
    std::vector<SceneObject*> out;
    for (host::Transform* t : demo->transform().children())
      if (&t->sceneObject() != demo->spawnPoint.get()) out.push_back(&t->sceneObject());
    return out;
  }
};

TEST_F(BoxStackScene, EachKeySpawnsItsKindAroundTheSpawnPointAndCountersCount) {
  struct Case {
    KeyCode key;
    bool shift;
    const char* name;
    bool engine;
    int numBodies, numHostBodies;  // after the press
  };
  // Host spheres, capsules and compounds are numbered with the engine count, host boxes with their own.
  const Case cases[] = {
      {KeyCode::B, false, "Box 0", true, 1, 0},
      {KeyCode::S, false, "Sphere 1", true, 2, 0},
      {KeyCode::C, false, "Capsule 2", true, 3, 0},
      {KeyCode::X, false, "Compound 3", true, 4, 0},
      {KeyCode::W, false, "Wheel 4", true, 5, 0},
      {KeyCode::B, true, "Host Box 0", false, 5, 1},
      {KeyCode::C, true, "Host Capsule 5", false, 5, 2},
      {KeyCode::S, true, "Host Sphere 5", false, 5, 3},
      {KeyCode::X, true, "Host Compound 5", false, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(c.key, c.shift);
    EXPECT_EQ(demo->numBodies, c.numBodies);
    EXPECT_EQ(demo->numHostBodies, c.numHostBodies);
    SceneObject* o = Spawned(c.name);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(o->activeInHierarchy());
    // Compounds sit at the spawn point, their parts (and every single object) within the spread above it.
    std::vector<host::Transform*> placed{&o->transform()};
    if (o->transform().childCount() > 0 && !o->GetComponent<host::Volume>()) placed = o->transform().children();
    for (host::Transform* t : placed) {
      const Vec3 d = t->position() - spawn;
      EXPECT_LE(std::abs(d.x), demo->randomPos + 1e-4f);
      EXPECT_LE(std::abs(d.z), demo->randomPos + 1e-4f);
      EXPECT_GE(d.y, -1e-4f);
      EXPECT_LE(d.y, demo->randomPos + 1e-4f);
    }
    EXPECT_EQ(o->GetComponentsInChildren<SVRigidbody>().size(), c.engine ? 1u : 0u);
    EXPECT_EQ(o->GetComponentsInChildren<host::HostBody>().size(), c.engine ? 0u : 1u);
  }

  // Sizes by kind: uniform spheres, the capsule's scale and the host capsule's shape.
  host::Transform& sphere = Spawned("Sphere 1")->transform();
  EXPECT_FLOAT_EQ(sphere.localScale().y, sphere.localScale().x);
  EXPECT_FLOAT_EQ(sphere.localScale().z, sphere.localScale().x);
  host::Transform& hostCapsule = Spawned("Host Capsule 5")->transform();
  EXPECT_EQ(hostCapsule.localScale(), Vec3(1, 1, 1));
  const auto* shape = hostCapsule.sceneObject().GetComponent<host::CapsuleVolume>();
  EXPECT_GE(shape->radius, 0.05f - 1e-6f);
  EXPECT_LE(shape->radius, 0.3f + 1e-6f);
  EXPECT_GE(shape->height - 2 * shape->radius, 0.05f - 1e-6f) << "sz / 2 between the caps";
  EXPECT_LE(shape->height - 2 * shape->radius, 0.3f + 1e-6f);

  host.Step(1);  // the world's set-up pass
  // The engine capsule: box (sx, sx, sx + sz / 2) baked, radius sx / 2 and length sz / 2.
  auto* capsule = Spawned("Capsule 2")->GetComponent<SVCapsuleCollider>();
  EXPECT_EQ(capsule->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_GE(capsule->radius, 0.05f - 1e-6f);
  EXPECT_LE(capsule->length, 0.3f + 1e-6f);
  EXPECT_NEAR((capsule->sphereZP->transform().position() - capsule->transform().position()).magnitude(),
              capsule->length / 2, 1e-4f);

  // Each compound is one body of three parts whose colliders all belong to it.
  SceneObject* compound = Spawned("Compound 3");
  SVRigidbody* body = compound->GetComponent<SVRigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(compound->transform().childCount(), 3);
  float partMass = 0.0f;
  for (host::Transform* part : compound->transform().children()) {
    SCOPED_TRACE(part->sceneObject().name);
    EXPECT_EQ(part->sceneObject().GetComponent<SVRigidbody>(), nullptr);
    auto* collider = part->sceneObject().GetComponent<SVCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->svRigidbody.get(), body);
    partMass += part->sceneObject().GetComponent<SVMassBehaviour>()->mass.mass;
  }
  for (SVCollider* c : compound->GetComponentsInChildren<SVCollider>()) EXPECT_EQ(c->svRigidbody.get(), body);
  EXPECT_NEAR(body->mass.mass, partMass, 1e-4f);
  SceneObject* hostCompound = Spawned("Host Compound 5");
  host::HostBody* hostBody = hostCompound->GetComponent<host::HostBody>();
  ASSERT_NE(hostBody, nullptr);
  EXPECT_EQ(hostCompound->transform().childCount(), 3);
  for (host::Transform* part : hostCompound->transform().children())
    EXPECT_EQ(part->sceneObject().GetComponent<host::Volume>()->attachedBody(), hostBody) << part->sceneObject().name;
  EXPECT_GT(hostBody->mass, 0.0f) << "density 1 over its parts";
  EXPECT_LT(hostBody->mass, 1.0f);
}

TEST_F(BoxStackScene, WheelTakesItsSizeFromItsScale) {
  SceneObject* copy = CloneTemplate(*demo->wheel, spawn, Quat::identity(), {0.4f, 0.2f, 0.3f}, &demo->transform());
  demo_boxstack::FitWheel(*copy);
  auto* w = copy->GetComponent<SVWheelCollider>();
  EXPECT_FLOAT_EQ(w->r, 0.4f);
  EXPECT_FLOAT_EQ(w->s, 0.06f);
  EXPECT_EQ(copy->transform().localScale(), Vec3(1, 1, 1));
  SceneObject::Destroy(copy);

  Press(KeyCode::W);
  host.Step(1);
  auto* spawned = Spawned("Wheel 0")->GetComponent<SVWheelCollider>();
  EXPECT_EQ(spawned->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_GE(spawned->r, 0.1f - 1e-6f);
  EXPECT_LE(spawned->r, 0.6f + 1e-6f);
  EXPECT_GE(spawned->s, 0.03f - 1e-6f);
  EXPECT_LE(spawned->s, 0.18f + 1e-6f);
  EXPECT_FLOAT_EQ(spawned->sceneObject().GetComponent<host::SphereVolume>()->radius, spawned->r + spawned->s)
      << "the broad phase volume fits the wheel";
}

TEST_F(BoxStackScene, PileComesToRestAndDeleteKeepsTheSpawnPoint) {
  const KeyCode keys[] = {KeyCode::B, KeyCode::S, KeyCode::C, KeyCode::X, KeyCode::W};
  for (int round = 0; round < 3; ++round) {
    for (KeyCode k : keys) {
      Press(k);
      host.Step(15);
    }
    for (KeyCode k : {KeyCode::B, KeyCode::S, KeyCode::C, KeyCode::X}) {
      Press(k, true);
      host.Step(15);
    }
  }
  ASSERT_EQ(demo->numBodies, 15);
  ASSERT_EQ(demo->numHostBodies, 12);
  host.Step(750);  // 15 s

  // The engine's bodies all come to rest and sleep (rolling resistance stops
  // spheres and wheels); the host's boxes and compounds rest and sleep too,
  // while its spheres and capsules may roll on, as the host has no rolling
  // resistance.
  int engine = 0, engineAsleep = 0, hostCount = 0, hostAsleep = 0, hostRollers = 0;
  for (SceneObject* o : SpawnedObjects()) {
    SCOPED_TRACE(o->name);
    const Vec3 p = o->GetComponentInChildren<host::Volume>()->transform().position();
    EXPECT_GT(p.y, -0.05f) << "above the ground";
    if (auto* b = o->GetComponent<SVRigidbody>()) {
      ++engine;
      // One left balanced on the pile may still be tipping over (slowly,
      // then at a few centimetres a second): the margin below covers it.
      EXPECT_LT(b->velocities.current.linear.magnitude(), 0.25f) << "at rest or tipping over";
      engineAsleep += b->autoEnabled() || b->velocities.current.linear.magnitude() >= 0.05f ? 0 : 1;
    } else if (auto* h = o->GetComponent<host::HostBody>()) {
      ++hostCount;
      hostAsleep += h->IsSleeping() ? 1 : 0;
      const bool roller = o->name.starts_with("Host Sphere") || o->name.starts_with("Host Capsule");
      hostRollers += roller ? 1 : 0;
      EXPECT_LT(h->velocity().magnitude(), roller ? 1.0f : 0.05f) << (roller ? "rolls gently, if at all" : "at rest");
    }
  }
  EXPECT_EQ(engine, 15);
  EXPECT_EQ(hostCount, 12);
  // A pile is chaotic: a margin of two on the sleepers keeps this about the
  // demo, not about one contact order.
  EXPECT_GE(engineAsleep, engine - 2) << "at rest and asleep";
  EXPECT_GE(hostAsleep, hostCount - hostRollers - 2) << "the host's boxes and compounds sleep";
  RecordProperty("engineAsleep", engineAsleep);
  RecordProperty("hostAsleep", hostAsleep);

  Press(KeyCode::Delete);
  host.Step(1);
  ASSERT_EQ(demo->transform().childCount(), 1);
  EXPECT_EQ(demo->transform().GetChild(0), &demo->spawnPoint->transform());
  EXPECT_EQ(demo->numBodies, 0);
  EXPECT_EQ(demo->numHostBodies, 0);
  Press(KeyCode::B);
  EXPECT_NE(Spawned("Box 0"), nullptr) << "spawning goes on at the kept point";
}

// The scene's own mouse hand on a box of each engine that has landed: a
// click picks it (and names it on screen), dragging the cursor up lifts it and
// carries it sideways, releasing the button drops it back on the ground.
TEST_F(BoxStackScene, ClickAndDragLiftsAndMovesABoxAndReleaseDropsIt) {
  auto* hand = scene->FindByPath("Mouse Hand")->GetComponent<PhysicsHand>();
  ASSERT_NE(hand, nullptr);
  host::Camera* camera = host::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto* text = host.Create("Text Tap")->AddComponent<TextTap>();
  auto mouse = [&](const Vec3& world) {
    const Vec3 p = camera->WorldToScreenPoint(world);
    Input::SetMousePosition({p.x, p.y});
  };
  for (bool hostBox : {false, true}) {
    const char* name = hostBox ? "Host Box 0" : "Box 0";
    SCOPED_TRACE(name);
    Press(KeyCode::B, hostBox);
    SceneObject* box = Spawned(name);
    ASSERT_NE(box, nullptr);
    host.Step(200);
    const Vec3 start = box->transform().position();
    ASSERT_LT(start.y, 0.4f) << "landed";

    mouse(start);
    Input::SetMouseButton(0, true);
    host.Step(1);
    if (hostBox)
      EXPECT_EQ(hand->hostRigidBody.get(), box->GetComponent<host::HostBody>());
    else
      EXPECT_EQ(hand->svRigidBody.get(), box->GetComponent<SVRigidbody>());
    EXPECT_NE(std::find(text->lines.begin(), text->lines.end(), name), text->lines.end())
        << "the hand names what it holds";

    const Vec3 goal = start + Vec3{1.5f, 1.5f, 0};
    mouse(goal);
    host.Step(150);
    const Vec3 held = box->transform().position();
    EXPECT_GT(held.y, start.y + 1.0f) << "lifted";
    EXPECT_NEAR(held.x, goal.x, 0.5f) << "moved with the cursor";

    Input::SetMouseButton(0, false);
    host.Step(1);
    EXPECT_EQ(hand->svRigidBody.get(), nullptr);
    EXPECT_EQ(hand->hostRigidBody.get(), nullptr);
    host.Step(100);
    EXPECT_LT(box->transform().position().y, 0.4f) << "dropped";
    EXPECT_NEAR(box->transform().position().x, goal.x, 0.8f) << "where it was carried";
    SceneObject::Destroy(box);
    host.Step(1);
  }
}

}  // namespace
}  // namespace SV
