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

TEST(DemoFrictionTest, HeavierBlocksAndWeakerPushesMoveLess) {
  DemoScene d("demo_friction");
  ASSERT_NE(d.scene, nullptr);
  auto* grid = d.scene->FindByPath("Friction")->GetComponent<demo_friction>();
  ASSERT_NE(SVEngine::Instance(), nullptr);
  EXPECT_EQ(SVEngine::Instance()->Gravity, (Vec3{0.0f, -0.5f, 0.0f}));
  EXPECT_FLOAT_EQ(demo_friction::Mass(0), 0.2f);
  EXPECT_FLOAT_EQ(demo_friction::Push(9), 0.5f);
  EXPECT_FLOAT_EQ(demo_friction::Mass(9), 2.0f);
  EXPECT_FLOAT_EQ(demo_friction::Push(0), 0.05f);
  d.host.Step(100);  // 2 s
  float moved[10][10];
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      host::SceneObject* b = grid->Block(i, j);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->name, "body " + std::to_string(i) + "," + std::to_string(j));
      EXPECT_FLOAT_EQ(b->GetComponent<SVRigidbody>()->mass.mass, demo_friction::Mass(j));
      moved[i][j] = b->transform().position().x - 0.4f * i;
      EXPECT_GT(moved[i][j], -0.01f) << "pushed along +x only";
    }
  }
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      SCOPED_TRACE(::testing::Message() << "block " << i << "," << j);
      if (i > 0) {
        EXPECT_GE(moved[i][j], moved[i - 1][j] - 0.01f) << "a stronger push moves it no less";
      }
      if (j > 0) {
        EXPECT_LE(moved[i][j], moved[i][j - 1] + 0.01f) << "a heavier block moves no more";
      }
    }
  }
  EXPECT_LT(std::abs(moved[0][9]), 0.01f) << "heaviest block, weakest push: held by friction";
  EXPECT_GT(moved[9][0], 1.0f) << "lightest block, strongest push: slides";
}

}  // namespace
}  // namespace SV
