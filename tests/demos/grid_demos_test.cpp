// The chain and friction demos on the headless host: what they build, the
// chain's shaking force and that it never stretches, and the friction grid's
// pattern of motion.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "demos/DemoTypes.h"
#include "demos/demo_chain.h"
#include "demos/demo_friction.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/SVBall.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"

namespace SV {
namespace {

struct DemoScene {
  host::HeadlessHost host;
  host::Scene* scene = nullptr;
  explicit DemoScene(const std::string& name) {
    host::RegisterHostTypes();
    RegisterDemoTypes();
    std::string error;
    scene = host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json", &error);
    EXPECT_NE(scene, nullptr) << error;
  }
};

TEST(DemoChainTest, TenLinksOnNineBallJointsShakenWithoutStretching) {
  DemoScene d("demo_chain");
  ASSERT_NE(d.scene, nullptr);
  auto* chain = d.scene->FindByPath("Chain")->GetComponent<demo_chain>();
  d.host.Step(1);
  ASSERT_EQ(chain->Links().size(), 10u);
  EXPECT_EQ(chain->sceneObject().GetComponentsInChildren<SVBall>().size(), 9u);
  for (int i = 0; i < 10; ++i) {
    SVRigidbody* link = chain->Links()[i].get();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->sceneObject().name, "Sphere " + std::to_string(i));
    EXPECT_FLOAT_EQ(link->mass.mass, 1.0f);
  }
  // The push on the last link swings between 1 - 1.5 and 1 + 1.5.
  EXPECT_FLOAT_EQ(chain->ShakeForce(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(chain->ShakeForce(float(M_PI / 2)), 2.5f);
  EXPECT_FLOAT_EQ(chain->ShakeForce(float(3 * M_PI / 2)), -0.5f);

  // Neighbours hang on a shared anchor 0.1732 from each centre: never further apart than 0.3464.
  const float reach = 2.0f * std::sqrt(3.0f) * demo_chain::SIDE * 0.5f;
  float worst = 0.0f;
  for (int step = 0; step < 400; ++step) {
    d.host.Step(1);
    for (int i = 0; i + 1 < 10; ++i) {
      Vec3 a = chain->Links()[i]->transform().position(), b = chain->Links()[i + 1]->transform().position();
      worst = std::max(worst, (b - a).magnitude() - reach);
    }
  }
  // The solver's joint error stays under a tenth of the link spacing while it falls and is shaken.
  EXPECT_LT(worst, 0.1f * reach) << "a link pulled away from its neighbour";
}

// The grid against mu m g with the scene's own surface: a block whose push is
// below its limit stays put, one above it slides the distance its net force
// (push - mu m g) gives it. Run at one frame per fixed step and at frames of
// 1/120 s (the push must not grow with the frame rate).
TEST(DemoFrictionTest, BlocksMoveInThePatternMuMGPredicts) {
  struct Rate {
    const char* name;
    double frameSeconds;
    int frames;
  } rates[] = {{"a frame per step", 0.02, 100}, {"120 frames a second", 1.0 / 120.0, 240}};
  for (const Rate& rate : rates) {
    SCOPED_TRACE(rate.name);
    DemoScene d("demo_friction");
    ASSERT_NE(d.scene, nullptr);
    auto* grid = d.scene->FindByPath("Friction")->GetComponent<demo_friction>();
    SVEngine* world = SVEngine::Instance();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->Gravity, (Vec3{0.0f, -0.5f, 0.0f}));
    ASSERT_NE(world->DefaultSurface(), nullptr);
    const float mu = world->DefaultSurface()->mu;
    EXPECT_GT(mu, 0.0f);
    EXPECT_FLOAT_EQ(demo_friction::Mass(0), 0.2f);
    EXPECT_FLOAT_EQ(demo_friction::Push(9), 0.5f);
    EXPECT_FLOAT_EQ(demo_friction::Mass(9), 2.0f);
    EXPECT_FLOAT_EQ(demo_friction::Push(0), 0.05f);

    d.host.StepFrames(rate.frames, rate.frameSeconds);  // 2 s
    const float pushedFor = float(world->PassCount()) * 0.02f;
    int sliding = 0;
    for (int i = 0; i < 10; ++i) {
      for (int j = 0; j < 10; ++j) {
        SCOPED_TRACE(::testing::Message() << "block " << i << "," << j);
        host::SceneObject* b = grid->Block(i, j);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->name, "body " + std::to_string(i) + "," + std::to_string(j));
        const float m = demo_friction::Mass(j);
        EXPECT_FLOAT_EQ(b->GetComponent<SVRigidbody>()->mass.mass, m);
        const float moved = b->transform().position().x - 0.4f * float(i);
        const float net = demo_friction::Push(i) - mu * m * demo_friction::GRAVITY;
        if (std::fabs(net) < 1e-4f) continue;  // right at the limit: either way
        if (net < 0.0f) {
          EXPECT_LT(std::fabs(moved), 0.002f) << "below its friction limit: held";
        } else {
          ++sliding;
          const float expected = 0.5f * net / m * pushedFor * pushedFor;
          EXPECT_NEAR(moved, expected, 0.05f * expected) << "slides as its net force drives it";
        }
      }
    }
    // mu 1: the limit is 0.1 (j + 1) against a push of 0.05 (i + 1).
    EXPECT_EQ(sliding, 8 + 6 + 4 + 2);
  }
}

}  // namespace
}  // namespace SV
