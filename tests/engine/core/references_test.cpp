// References that outlive a frame. Whatever a scene destroys between two
// passes (a surface, a body, a collider, a joint's body, the world), the
// world, its pooled contacts and the bodies' lists stop naming it. In the
// sanitizer build a stale pointer here is a heap-use-after-free report; the
// checks below say what the survivors see instead.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVCollision.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/SVBall.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "engine/support/WorldAccess.h"

namespace SV {
namespace {

class DestroyMidRun : public ::testing::Test {
 protected:
  host::HeadlessHost host;

  void Load(const std::string& name) {
    host::Log::SetEchoToStderr(false);
    RegisterEngineTypes();
    std::string error;
    ASSERT_TRUE(host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json", &error))
        << error;
    host.Step(5);  // the boxes rest on each other, still awake: contacts in every pass
  }
  SVEngine& World() { return *SVEngine::Instance(); }
  host::SceneObject& Object(const char* name) {
    host::SceneObject* o = host::SceneObject::Find(name);
    EXPECT_TRUE(o) << name;
    return *o;
  }
  // Destroys target at the end of this frame, then runs more passes on the
  // contacts and records made before it went.
  void DestroyAndStep(host::Object* target, int frames = 20) {
    ASSERT_TRUE(target);
    host::SceneObject::Destroy(target);
    host.Step(frames);
  }
  // The fallback surface is not the scene's, so the stack may sag, but it is
  // still solved: every box above the ground, in order.
  void ExpectStackStillUp() {
    float below = 0.0f;
    for (int i = 0; i < 10; ++i) {
      float y = Object(("Box" + std::to_string(i)).c_str()).transform().position().y;
      EXPECT_GT(y, below) << i;
      below = y;
    }
  }
  // No body's joint or contact list, and no contact in use, names body.
  void ExpectNobodyNames(const SVRigidbody* body) {
    for (SVRigidbody* b : host::SceneObject::FindObjectsOfType<SVRigidbody>()) {
      for (const JointNode& n : b->contactNodes) EXPECT_NE(n.body, body) << b->sceneObject().name;
      for (const JointNode& n : b->jointNodes) EXPECT_NE(n.body, body) << b->sceneObject().name;
    }
  }
};

TEST_F(DestroyMidRun, WorldSurfaceLeavesContactsOnTheFallback) {
  Load("boxstack");
  SVSurfaceParameters* surface = World().sceneObject().GetComponent<SVSurfaceParameters>();
  ASSERT_EQ(World().DefaultSurface(), surface);
  DestroyAndStep(surface);
  EXPECT_EQ(World().DefaultSurface(), nullptr);
  ASSERT_GT(World().ContactCount(), 0);
  for (int i = 0; i < World().ContactCount(); ++i)
    EXPECT_EQ(testing::WorldAccess::contactsPool(World())[std::size_t(i)]->contactInfo.surface.get(), &SVSurfaceParameters::Fallback());
  ExpectStackStillUp();
}

TEST_F(DestroyMidRun, ContactSurfaceOfAColliderReadsAsNone) {
  Load("boxstack");
  // The ground hands its own surface to every contact it makes.
  host::SceneObject& ground = Object("Ground");
  auto* own = ground.AddComponent<SVSurfaceParameters>();
  ground.GetComponent<SVCollider>()->contactSetup.push_back(
      [](SVCollider& c, SVContact& contact) { contact.contactInfo.surface = c.sceneObject().GetComponent<SVSurfaceParameters>(); });
  host.Step(1);
  DestroyAndStep(own, 1);  // the ground's contacts of the last pass still name it
  int orphaned = 0;
  for (int i = 0; i < World().ContactCount(); ++i)
    orphaned += testing::WorldAccess::contactsPool(World())[std::size_t(i)]->contactInfo.surface ? 0 : 1;
  EXPECT_GT(orphaned, 0);
  host.Step(5);  // solved on the fallback surface
  ExpectStackStillUp();
}

TEST_F(DestroyMidRun, BodyLeavesRegistriesListsAndContacts) {
  Load("boxstack");
  SVRigidbody* middle = Object("Box5").GetComponent<SVRigidbody>();
  const std::size_t bodies = World().Bodies().size();
  DestroyAndStep(&middle->sceneObject());
  EXPECT_EQ(World().Bodies().size(), bodies - 1);
  for (SVRigidbody* b : World().Bodies()) EXPECT_NE(b, middle);
  for (SVCollider* c : World().Colliders()) EXPECT_NE(c->svRigidbody.get(), middle);
  ExpectNobodyNames(middle);
  for (int i = 0; i < World().ContactCount(); ++i) {
    const SVContact* c = testing::WorldAccess::contactsPool(World())[std::size_t(i)];
    EXPECT_NE(c->FirstBody(), middle);
    EXPECT_NE(c->SecondBody(), middle);
  }
}

TEST_F(DestroyMidRun, ColliderLeavesThePairRecordsOfThePass) {
  Load("boxstack");
  host::SceneObject& box = Object("Box3");
  SVCollider* collider = box.GetComponent<SVCollider>();
  host::SceneObject::Destroy(collider);
  host.Step(1);  // freed after the overlap reports of this frame
  for (const SVCollision* r : World().Collisions()) {
    EXPECT_NE(r->col0, collider);
    EXPECT_NE(r->col1, collider);
  }
  for (const SVCollider* c : World().Colliders()) EXPECT_NE(c, collider);
  host.Step(10);
}

TEST_F(DestroyMidRun, JointBodyLeavesTheJointDetached) {
  Load("pendulum");
  SVBall* joint = Object("Pivot").GetComponent<SVBall>();
  SVRigidbody* bob = Object("Bob").GetComponent<SVRigidbody>();
  ASSERT_TRUE(joint->IsAttached());
  DestroyAndStep(&bob->sceneObject());
  EXPECT_FALSE(joint->IsAttached());
  EXPECT_EQ(joint->FirstBody(), nullptr);
  EXPECT_EQ(joint->SecondBody(), nullptr);
  EXPECT_TRUE(World().Joints().empty());
}

TEST_F(DestroyMidRun, WorldLeavesNoContactsOnTheBodies) {
  Load("boxstack");
  SVRigidbody* box = Object("Box2").GetComponent<SVRigidbody>();
  ASSERT_FALSE(box->contactNodes.empty());
  DestroyAndStep(&World().sceneObject(), 1);
  EXPECT_EQ(SVEngine::Instance(), nullptr);
  for (SVRigidbody* b : host::SceneObject::FindObjectsOfType<SVRigidbody>()) {
    EXPECT_TRUE(b->contactNodes.empty()) << b->sceneObject().name;
    EXPECT_FALSE(b->inWorld) << b->sceneObject().name;
  }
  host.Step(5);
  box->AddForce(Vec3{0, 1, 0});  // wakes the body: reaches no world and no contact
}

}  // namespace
}  // namespace SV
