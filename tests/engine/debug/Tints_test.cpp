// Sleep tints: the display of an engine body turns to the disabled colour
// when the world disables the body and back when it wakes; the display of a
// host body turns grey while the host physics lets it sleep.
#include <gtest/gtest.h>

#include <memory>

#include "engine/debug/ShowAutodisabled.h"
#include "engine/debug/ShowHostSleeping.h"
#include "engine/math/MathTypes.h"
#include "engine/support/WorldFixture.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"

namespace SV {
namespace {

using testing::WorldFixture;

const Color kBlue{0.2f, 0.4f, 0.9f, 1.0f};

// Each call makes its own material, so tinting one display cannot recolour another. Call it before
// adding a tint component: the tests read originalColor straight after AddComponent.
host::MeshDisplay* Display(host::SceneObject& o, const Color& color) {
  auto* d = o.AddComponent<host::MeshDisplay>();
  d->SetSharedMaterial(std::make_shared<host::Material>(color));
  return d;
}

TEST(TintTest, EngineBodyTintFollowsSleepAndWake) {
  WorldFixture f;
  f.Floor(0.0f);
  f.Broadphase();
  SVRigidbody* body = f.Body("Ball", {0, 0.49f, 0}, 1.0f);  // resting on the floor: disabled once still
  // A radius of 0.5 at height 0.49 sinks the ball 0.01 into the floor, so it touches from the
  // start and has no fall to finish first.
  f.Sphere(body, 0.5f);
  host::SceneObject* shown = f.host.Create("Shown", &body->transform());
  host::MeshDisplay* display = Display(*shown, kBlue);
  auto* tint = body->sceneObject().AddComponent<ShowAutodisabled>();
  EXPECT_EQ(tint->originalColor, kBlue) << "found on a child";
  EXPECT_EQ(tint->disabledColor, Color(1.0f, 1.0f, 0.2509804f, 1.0f));

  int frames = 0;
  // The limit of 300 frames keeps a body that never sleeps from hanging the test; the assertion
  // after the loop tells the two ways out apart.
  while (body->autoEnabled() && frames < 300) {
    f.Step();
    ++frames;
    // State and colour are read after the same step, so a tint that changed one frame late would
    // fail on the frame the body falls asleep.
    EXPECT_EQ(display->sharedMaterial()->color, body->autoEnabled() ? kBlue : tint->disabledColor) << frames;
  }
  ASSERT_FALSE(body->autoEnabled()) << "the body never went to sleep";
  // Makes sure the loop also saw the awake colour over several frames, not just the change.
  EXPECT_GT(frames, 5);
  EXPECT_EQ(display->sharedMaterial()->color, tint->disabledColor) << "in the frame it was disabled";

  body->AutoEnable();
  // AutoEnable is called between frames, so a step has to run before the colour is checked. That
  // single step must not put the body back to sleep.
  f.Step();
  EXPECT_TRUE(body->autoEnabled());
  EXPECT_EQ(display->sharedMaterial()->color, kBlue);
}

TEST(TintTest, OtherLayersAndMissingDisplaysLeaveTheColourAlone) {
  WorldFixture f;
  host::SceneObject* o = f.host.Create("Decor");
  host::MeshDisplay* display = Display(*o, kBlue);
  o->AddComponent<ShowAutodisabled>();
  // Set after the component is added but before the first step, so both steps run with this layer.
  o->layer = 3;
  f.Step(2);
  EXPECT_EQ(display->sharedMaterial()->color, kBlue);
  f.host.Create("Bare")->AddComponent<ShowAutodisabled>()->sceneObject().layer = f.world->LAYER_STATIC;
  f.host.Create("BareHost")->AddComponent<ShowHostSleeping>();
  f.Step(2);  // nothing to tint, nothing to crash
}

TEST(TintTest, HostBodyTintFollowsTheHostPhysicsSleep) {
  // A plain host is enough here, as no engine world takes part in this test.
  host::HeadlessHost host;
  host::SceneObject* ground = host.Create("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  // One unit high and centred at -0.5, so the ground's top face lies at y = 0.
  ground->AddComponent<host::BoxVolume>()->size = {20, 1, 20};
  host::SceneObject* box = host.Create("Box");
  box->transform().SetPosition({0, 1.5f, 0});
  box->AddComponent<host::BoxVolume>();
  auto* body = box->AddComponent<host::HostBody>();
  host::MeshDisplay* display = Display(*box, kBlue);
  auto* tint = box->AddComponent<ShowHostSleeping>();
  EXPECT_EQ(tint->originalColor, kBlue);
  const Color grey{0.5019608f, 0.5019608f, 0.5019608f, 1.0f};
  EXPECT_EQ(tint->sleepingColor, grey);

  host.Step();
  // Rules out a body that sleeps from the outset, which would skip the loop and leave the awake
  // colour unchecked.
  ASSERT_FALSE(body->IsSleeping()) << "falling";
  int frames = 0;
  while (!body->IsSleeping() && frames < 600) {
    host.Step();
    ++frames;
    EXPECT_EQ(display->sharedMaterial()->color, body->IsSleeping() ? grey : kBlue) << frames;
  }
  ASSERT_TRUE(body->IsSleeping()) << "the host body never slept";
  EXPECT_GT(frames, 50);
  // The push has to wake the body, and the tint has to return within the one step that follows.
  body->AddForce({0, 0, 50});
  host.Step();
  EXPECT_FALSE(body->IsSleeping());
  EXPECT_EQ(display->sharedMaterial()->color, kBlue);
}

}  // namespace
}  // namespace SV
