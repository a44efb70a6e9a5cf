// The basket demo with scripted keys: each key spawns its kind (engine or host
// physics) at the drop point, the counters count, the bodies come to rest in
// the basket, and Delete clears them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demos/DemoTypes.h"
#include "demos/demo_basket.h"
#include "engine/bodies/SVRigidbody.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/input/Input.h"
#include "host/physics/HostBody.h"
#include "host/scene/SceneObject.h"

namespace SV {
namespace {

using host::Input;
using host::KeyCode;

// Everything runs as one sequence because the object names depend on the order of the presses.
// Each spawned object takes its number from a counter as it stood before the press, so adding,
// dropping or moving a press changes the names looked up in the table below.
TEST(DemoBasketTest, KeysSpawnEachKindCountersCountAndBodiesRestInTheBasket) {
  host::HeadlessHost host;
  host::RegisterHostTypes();
  RegisterDemoTypes();
  // Key state is static and outlives the host, so it is cleared here and again at the end to keep
  // held keys from leaking between tests.
  Input::Reset();
  std::string error;
  host::Scene* scene =
      host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/demo_basket.scene.json", &error);
  ASSERT_NE(scene, nullptr) << error;
  auto* basket = scene->FindByPath("Spawned")->GetComponent<demo_basket>();
  // Modifiers go down before the key, so the frame that sees the key sees them too. The second
  // step runs a frame with everything released, which separates one press from the next.
  auto press = [&](std::vector<KeyCode> held, KeyCode key) {
    for (KeyCode k : held) Input::SetKey(k, true);
    Input::SetKey(key, true);
    host.Step(1);
    Input::SetKey(key, false);
    for (KeyCode k : held) Input::SetKey(k, false);
    host.Step(1);
  };
  host.Step(1);
  EXPECT_EQ(basket->numBodies, 1) << "one sphere on start";
  press({}, KeyCode::S);
  press({KeyCode::LeftShift}, KeyCode::B);
  EXPECT_EQ(basket->numBodies, 2);
  EXPECT_EQ(basket->numHostBodies, 1);
  // Shift + Space after two engine spheres and one host box: a host sphere numbered 2.
  press({KeyCode::RightShift}, KeyCode::Space);
  EXPECT_EQ(basket->numBodies, 2);
  EXPECT_EQ(basket->numHostBodies, 2);
  // The engine count is 2 before this press, hence the name Box 2, although it is the first engine
  // box.
  press({}, KeyCode::B);
  EXPECT_EQ(basket->numBodies, 3);

  struct Expect {
    const char* name;
    bool engine;
  };
  const Expect spawned[] = {
      {"Sphere 0", true}, {"Sphere 1", true}, {"Host Box 0", false}, {"Host Sphere 2", false}, {"Box 2", true}};
  host.Step(400);  // 8 s
  for (const Expect& e : spawned) {
    SCOPED_TRACE(e.name);
    // Lookup by full name also checks the numbering, since a wrong number gives null here.
    host::SceneObject* o = scene->FindByPath(std::string("Spawned/") + e.name);
    ASSERT_NE(o, nullptr);
    EXPECT_FLOAT_EQ(o->transform().localScale().x, demo_basket::SCALE);
    Vec3 p = o->transform().position();
    EXPECT_NEAR(p.x, 0.0f, 0.9f) << "inside the basket";
    EXPECT_NEAR(p.z, 3.4f, 0.9f);
    EXPECT_LT(p.y, 1.2f) << "fell in";
    EXPECT_GT(p.y, 0.1f) << "resting on the basket's floor";
    if (e.engine) {
      SVRigidbody* b = o->GetComponent<SVRigidbody>();
      ASSERT_NE(b, nullptr);
      EXPECT_LT(b->velocities.current.linear.magnitude(), 0.05f) << "at rest";
    } else {
      host::HostBody* b = o->GetComponent<host::HostBody>();
      ASSERT_NE(b, nullptr);
      EXPECT_LT(b->velocity().magnitude(), 0.05f) << "at rest";
    }
  }

  // The helper steps two frames, so the children are counted one frame after the one that saw the
  // key.
  press({}, KeyCode::Delete);
  EXPECT_EQ(scene->FindByPath("Spawned")->transform().childCount(), 0);
  EXPECT_EQ(basket->numBodies, 0);
  EXPECT_EQ(basket->numHostBodies, 0);
  Input::Reset();
}

}  // namespace
}  // namespace SV
