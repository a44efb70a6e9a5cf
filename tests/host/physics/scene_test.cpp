// Host physics in scenes: volumes and bodies from a scene file, and objects
// kept across a scene load.
#include "PhysicsFixture.h"
#include "host/physics/Physics.h"

namespace host::test {
namespace {

using PhysicsSceneTest = PhysicsTest;

TEST_F(PhysicsSceneTest, VolumesAndBodiesLoadFromASceneFile) {
  std::string error;
  Scene* scene = host.LoadJson(R"({
    "objects": [
      {"name": "Ground", "tag": "RoadSide", "position": [0, 0, 0], "components": [
         {"type": "host.BoxVolume", "fields": {"size": [20, 1, 20], "center": [0, -0.5, 0], "isTrigger": false}}]},
      {"name": "Ball", "position": [0, 3, 0], "components": [
         {"type": "host.SphereVolume", "fields": {"radius": 0.5, "center": [0, 0, 0], "isTrigger": false}},
         {"type": "host.HostBody", "fields": {"mass": 2, "drag": 0.5, "angularDrag": 0.1,
                                              "useGravity": true, "isKinematic": false}}]},
      {"name": "Gate", "position": [0, 1.5, 0], "components": [
         {"type": "host.CapsuleVolume", "fields": {"radius": 0.4, "height": 3, "direction": 0,
                                                   "center": [0, 0, 0], "isTrigger": true}}]}
    ]})", &error);
  ASSERT_NE(scene, nullptr) << error;
  SceneObject* ball = scene->FindByPath("Ball");
  SceneObject* gate = scene->FindByPath("Gate");
  ASSERT_NE(ball, nullptr);
  auto* body = ball->GetComponent<HostBody>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->mass, 2.0f);
  EXPECT_EQ(ball->GetComponent<Volume>()->attachedBody(), body);
  Listen(gate);
  Steps(100);
  // It fell through the gate onto the ground (top at y = 0).
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);
  EXPECT_EQ(log.Take().front(), "Gate.Begin:Ball");
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({5, 1.5f, 0}, {-1, 0, 0}, hit));
  EXPECT_EQ(hit.volume, gate->GetComponent<Volume>());
  EXPECT_NEAR(hit.distance, 5.0f - 1.5f, 1e-4f);
}

TEST_F(PhysicsSceneTest, ObjectsKeptAcrossALoadGoOnReportingInTheirNewScene) {
  SceneObject* a = Box("A", {0, 0, 0}, {1, 1, 1}, true);
  SceneObject* b = Box("B", {0.5f, 0, 0}, {1, 1, 1}, true);
  Box("Left", {0.2f, 0, 0}, {1, 1, 1}, true);  // stays behind with its scene
  Listen(a);
  SceneObject::DontDestroyOnLoad(a);
  SceneObject::DontDestroyOnLoad(b);
  // They move to the kept objects' own physics world (the pair with the object
  // left behind ends there without a report).
  Steps(2);
  EXPECT_EQ(log.Take(), Lines({"A.Begin:B"}));
  host.Load("Next", nullptr);
  Steps(1);
  log.Take();
  Steps(2);
  EXPECT_EQ(log.Take(), Lines({"A.Stay:B", "A.Stay:B"}));
  EXPECT_EQ(a->scene().physics().volumeCount(), 2);
}

}  // namespace
}  // namespace host::test
