// Raycasts against host volumes: nearest hit, all hits, layer masks, triggers.
#include "PhysicsFixture.h"
#include "host/physics/Physics.h"

namespace host::test {
namespace {

// Lines up three volumes on the x axis for rays shot from the origin. With half sizes of 0.5,
// their near faces lie at x = 1.5, 4.5 and 7.5, which are the distances the tests expect. Middle
// alone has a body, so a hit on Near must report a null body.
class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    near_ = Box("Near", {2, 0, 0}, {1, 1, 1});
    middle_ = Sphere("Middle", {5, 0, 0}, 0.5f);
    far_ = Box("Far", {8, 0, 0}, {1, 1, 1});
    body_ = Body(middle_, true);
  }
  SceneObject *near_, *middle_, *far_;
  HostBody* body_;
};

TEST_F(RaycastTest, NearestHitVersusAllHits) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.volume, near_->GetComponent<Volume>());
  EXPECT_EQ(hit.transform(), &near_->transform());
  EXPECT_EQ(hit.body, nullptr);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-5f);
  EXPECT_TRUE(Approx(hit.point, Vec3(1.5f, 0, 0), 1e-5f));
  EXPECT_TRUE(Approx(hit.normal, Vec3(-1, 0, 0), 1e-5f));

  // The direction has length 2 here, yet the distances below stay 1.5, 4.5 and 7.5: they are world
  // units along the ray, not multiples of the direction vector. Hits come back nearest first.
  std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, {2, 0, 0});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].volume, near_->GetComponent<Volume>());
  EXPECT_EQ(all[1].volume, middle_->GetComponent<Volume>());
  EXPECT_EQ(all[1].body, body_);
  EXPECT_EQ(all[2].volume, far_->GetComponent<Volume>());
  EXPECT_NEAR(all[0].distance, 1.5f, 1e-5f);
  EXPECT_NEAR(all[1].distance, 4.5f, 1e-5f);
  EXPECT_NEAR(all[2].distance, 7.5f, 1e-5f);

  // Up to a length: only what starts within it.
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 5.0f).size(), 2u);
  // Near's face is at 1.5, so lengths of 1.0 and 1.4 both stop short of it. The 5.0 above reaches
  // Near and Middle (4.5) but not Far (7.5).
  EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {1, 0, 0}, 1.0f).size(), 0u);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit, 1.4f));
  // Backwards: nothing.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}, hit));
}

TEST_F(RaycastTest, LayerMaskAndTriggersFilterHits) {
  near_->layer = 3;
  RaycastHit hit;
  // The mask has one bit per layer. Inverting bit 3 leaves out Near alone, as the others were not
  // moved to layer 3; the plain bit below leaves out everything but Near.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, ~(1u << 3), hit));
  EXPECT_EQ(hit.volume, middle_->GetComponent<Volume>());
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, 1u << 3, hit));
  EXPECT_EQ(hit.volume, near_->GetComponent<Volume>());

  near_->layer = 0;
  near_->GetComponent<BoxVolume>()->isTrigger = true;
  Steps(1);
  // Without a last argument a trigger counts as a hit; with Ignore the ray passes through Near and
  // goes on to Middle.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, PhysicsLayers::AllLayers, hit));
  EXPECT_EQ(hit.volume, near_->GetComponent<Volume>());
  ASSERT_TRUE(
      Physics::Raycast({0, 0, 0}, {1, 0, 0}, 100.0f, PhysicsLayers::AllLayers, hit, TriggerHits::Ignore));
  EXPECT_EQ(hit.volume, middle_->GetComponent<Volume>());
}

TEST_F(RaycastTest, RayStartingInsideAVolumeSkipsIt) {
  RaycastHit hit;
  // The origin is the centre of Near, so the ray leaves that box without entering it and the first
  // face met is Middle's.
  ASSERT_TRUE(Physics::Raycast({2, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.volume, middle_->GetComponent<Volume>());
}

TEST_F(RaycastTest, HitsFollowMovedBodiesAfterTheStep) {
  physics().SetGravity({0, 0, 0});
  SceneObject* mover = Box("Mover", {0, 5, 0}, {1, 1, 1});
  HostBody* b = Body(mover);
  b->SetVelocity({0, -50, 0});  // one unit per step
  Steps(2);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.body, b);
  // Compared with the transform, not a fixed height, so the query and the scene must agree on
  // where the step left the box. Its top is half a unit above its centre.
  EXPECT_NEAR(hit.point.y, mover->transform().position().y + 0.5f, 1e-4f);
}

TEST_F(RaycastTest, HitsFollowMovedTriggersInAWorldOfTriggers) {
  // No solid volume anywhere: the world keeps the broadphase boxes itself.
  for (SceneObject* o : {near_, middle_, far_}) SceneObject::Destroy(o);
  Steps(1);
  SceneObject* t = Box("T", {0, 5, 0}, {1, 1, 1}, true);
  Box("Other", {3, 0, 0}, {1, 1, 1}, true);
  Steps(1);
  RaycastHit hit;
  // Moves of 0.02, 0.98 and 7 units in turn: a box that was not refreshed would show up after the
  // small move as well as after the large ones. Other spans x 2.5 to 3.5 and stays off the ray.
  for (float y : {4.98f, 4.0f, -3.0f}) {
    t->transform().SetPosition({0, y, 0});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit)) << y;
    EXPECT_EQ(hit.volume, t->GetComponent<Volume>());
    EXPECT_NEAR(hit.point.y, y + 0.5f, 1e-5f);
  }
}

TEST_F(RaycastTest, DisabledOrDestroyedVolumesAreNotHit) {
  // No step runs in this test, so both disabling and Destroy must hide a volume from the next ray
  // at once, even though a destroyed object is freed later.
  near_->GetComponent<Volume>()->SetEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.volume, middle_->GetComponent<Volume>());
  SceneObject::Destroy(middle_);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.volume, far_->GetComponent<Volume>());
}

}  // namespace
}  // namespace host::test
