// Host bodies: kinematic and dynamic motion, resting and sleep, drag, forces,
// compound shapes and collision events.
#include <algorithm>
#include <cmath>

#include "PhysicsFixture.h"

namespace host::test {
namespace {

using BodyTest = PhysicsTest;

TEST_F(BodyTest, KinematicBodyNeverMovesHoweverItIsPushed) {
  // Without gravity only the ram and the pushes below act in this scene.
  physics().SetGravity({0, 0, 0});
  SceneObject* wall = Box("Wall", {0, 1, 0}, {1, 1, 1});
  HostBody* kin = Body(wall, true, 1.0f);
  SceneObject* ram = Box("Ram", {-3, 1, 0}, {1, 1, 1});
  // Fifty times the mass of the wall, so the wall would give way if its mass counted in the
  // collision.
  HostBody* dyn = Body(ram, false, 50.0f);
  dyn->SetVelocity({20, 0, 0});
  for (int i = 0; i < 100; ++i) {
    kin->AddForce({-1000, 0, 0});
    kin->AddForce({0, 500, 0}, ForceMode::Impulse);
    kin->AddTorque({0, 100, 0});
    Steps(1);
  }
  // Exact comparison on purpose: a kinematic pose must not pick up even a rounding error from the
  // solver.
  EXPECT_EQ(wall->transform().position(), Vec3(0, 1, 0));
  EXPECT_EQ(wall->transform().rotation(), Quat::identity());
  // The two unit boxes touch with the ram at x = -1; the limit allows it to sink in by 0.05.
  EXPECT_LT(ram->transform().position().x, -0.95f) << "the ram went through";
  EXPECT_FALSE(kin->IsSleeping());
}

TEST_F(BodyTest, KinematicBodyMovedByHandPushesDynamicBodies) {
  physics().SetGravity({0, 0, 0});
  SceneObject* pusher = Box("Pusher", {0, 0, 0}, {1, 1, 1});
  Body(pusher, true);
  // Bodies added later must not disturb the earlier ones' Bullet side.
  for (int i = 0; i < 40; ++i) Body(Sphere("Idle", {0, 100.0f + 3.0f * float(i), 0}, 0.5f), i % 2 == 0);
  SceneObject* ball = Sphere("Ball", {1.2f, 0, 0}, 0.5f);
  HostBody* b = Body(ball);
  for (int i = 1; i <= 40; ++i) {
    // 0.05 per step of 0.02 s is 2.5 units per second. The pusher reaches the ball at x = 0.2, in
    // the fourth step, and goes on to x = 2. The ball can only gain speed if the hand movement
    // counts as a velocity.
    pusher->transform().SetPosition({0.05f * float(i), 0, 0});
    Steps(1);
  }
  // Box and ball touch with their centres 1 unit apart, so 0.9 tolerates a small overlap.
  EXPECT_GT(ball->transform().position().x, pusher->transform().position().x + 0.9f);
  EXPECT_GT(b->velocity().x, 0.5f);
}

TEST_F(BodyTest, DynamicBoxFallsOntoStaticBoxAndComesToSleep) {
  Box("Ground", {0, 0, 0}, {10, 1, 10});
  SceneObject* box = Box("Box", {0, 3, 0}, {1, 1, 1});
  HostBody* b = Body(box);
  Steps(10);
  EXPECT_LT(box->transform().position().y, 3.0f) << "the pose is written back";
  // The body must still be awake while it falls, or the later check for sleep would prove nothing.
  EXPECT_FALSE(b->IsSleeping());
  Steps(290);  // six seconds in all
  EXPECT_TRUE(b->IsSleeping());
  // The ground's top is at 0.5 and half the box adds another 0.5.
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.05f);
  EXPECT_LT(Quat::Angle(box->transform().rotation(), Quat::identity()), 1.0f);
  EXPECT_LT(b->velocity().magnitude(), 0.05f);

  // Woken, it settles and sleeps again; a push wakes it too.
  b->WakeUp();
  EXPECT_FALSE(b->IsSleeping());
  Steps(200);
  EXPECT_TRUE(b->IsSleeping());
  b->AddForce({0, 0, 50});
  Steps(1);
  EXPECT_FALSE(b->IsSleeping());
  // A force of 50 on a mass of 1 for 0.02 s gives a speed of 1. The lower limit leaves room for
  // friction with the ground.
  EXPECT_GT(b->velocity().z, 0.5f);
}

TEST_F(BodyTest, SleepStopsABodyUntilWoken) {
  physics().SetGravity({0, -9.81f, 0});
  SceneObject* box = Box("Box", {0, 3, 0}, {1, 1, 1});
  HostBody* b = Body(box);
  Steps(5);
  // Put to sleep in mid-air, where nothing but the sleep can hold it up.
  b->Sleep();
  EXPECT_TRUE(b->IsSleeping());
  float y = box->transform().position().y;
  Steps(20);
  // Exact, because a sleeping body must not be moved at all, not even by gravity.
  EXPECT_EQ(box->transform().position().y, y);
  b->WakeUp();
  Steps(20);
  // Twenty steps are 0.4 s, enough to fall about 0.8 from rest, well beyond the 0.1 asked for.
  EXPECT_LT(box->transform().position().y, y - 0.1f);
}

TEST_F(BodyTest, DragSlowsABodyByOneOverOnePlusDragDtEachStep) {
  physics().SetGravity({0, 0, 0});
  struct Case {
    float drag, angularDrag;
  };
  const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.5f}, {4.0f, 3.0f}};
  float z = 0;
  std::vector<HostBody*> bodies;
  for (const Case& c : cases) {
    HostBody* b = Body(Sphere("S", {0, 0, z}, 0.5f));
    b->drag = c.drag;
    b->angularDrag = c.angularDrag;
    b->SetVelocity({5, 0, 0});
    b->SetAngularVelocity({0, 2, 0});
    bodies.push_back(b);
    // Ten units apart in z while they move along x, so the spheres never meet and drag alone
    // changes their speed.
    z += 10;
  }
  Steps(50);
  for (size_t i = 0; i < bodies.size(); ++i) {
    // With a drag of 1 and steps of 0.02 s the factor is 1 / 1.02 per step, which leaves about
    // 1.86 of the 5 after 50 steps. Without drag the speed stays at 5.
    float lin = 5.0f * std::pow(1.0f / (1.0f + cases[i].drag * dt()), 50.0f);
    float ang = 2.0f * std::pow(1.0f / (1.0f + cases[i].angularDrag * dt()), 50.0f);
    // The tolerance scales with the expected speed, as the strongest drag leaves only about 0.11
    // and a fixed margin could hide an error there.
    EXPECT_NEAR(bodies[i]->velocity().x, lin, lin * 1e-3f) << "drag " << cases[i].drag;
    EXPECT_NEAR(bodies[i]->angularVelocity().y, ang, ang * 1e-3f) << "angular drag " << cases[i].angularDrag;
  }
}

TEST_F(BodyTest, DragShortensASlideOnTheGround) {
  Box("Ground", {0, 0, 0}, {100, 1, 100});
  HostBody* plain = Body(Box("Plain", {0, 1, 0}, {1, 1, 1}));
  HostBody* damped = Body(Box("Damped", {0, 1, 5}, {1, 1, 1}));
  damped->drag = 3.0f;
  // Both boxes start 0.5 above their parts of the ground's top only by half their height, so these
  // steps just let the contacts form before the push.
  Steps(10);  // settle on the ground
  plain->SetVelocity({6, 0, 0});
  damped->SetVelocity({6, 0, 0});
  Steps(5);
  // Friction acts on both boxes alike. Drag alone takes the damped one from 6 to about 4.5 in five
  // steps, so a gap of 0.3 is easily reached.
  EXPECT_LT(damped->velocity().x, plain->velocity().x - 0.3f);
  Steps(100);
  // Both started at x = 0, so the position is also the distance covered.
  float plainDistance = plain->transform().position().x, dampedDistance = damped->transform().position().x;
  EXPECT_GT(dampedDistance, 0.1f);
  EXPECT_LT(dampedDistance, plainDistance * 0.8f);
}

TEST_F(BodyTest, ForceModesChangeTheVelocityAsDocumented) {
  physics().SetGravity({0, 0, 0});
  struct Case {
    ForceMode mode;
    float expected;  // velocity after one step of a push of 10 on a mass of 2
  };
  const float h = dt();
  // With steps of 0.02 s this gives 0.1, 0.2, 5 and 10. Force and Impulse are divided by the mass,
  // Force and Acceleration are multiplied by the step time.
  const Case cases[] = {{ForceMode::Force, 10.0f / 2.0f * h},
                        {ForceMode::Acceleration, 10.0f * h},
                        {ForceMode::Impulse, 10.0f / 2.0f},
                        {ForceMode::VelocityChange, 10.0f}};
  for (const Case& c : cases) {
    HostBody* b = Body(Sphere("S", {0, 0, 0}, 0.5f), false, 2.0f);
    b->AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-4f) << int(c.mode);
    Steps(1);  // forces do not linger
    // The velocity must be the same after a second step; a force that was not cleared would have
    // doubled the change.
    EXPECT_NEAR(b->velocity().x, c.expected, 1e-4f) << int(c.mode);
    // The next sphere starts at the same point, so this one has to go first or the two would
    // collide.
    SceneObject::Destroy(&b->sceneObject());
    Steps(1);
  }
}

TEST_F(BodyTest, ForceAtAPointTurnsTheBodyAndPointVelocityFollows) {
  physics().SetGravity({0, 0, 0});
  SceneObject* s = Sphere("S", {0, 0, 0}, 0.5f);
  HostBody* b = Body(s, false, 1.0f);
  // Angular drag would already slow the spin within the one step and spoil the exact figure below.
  b->angularDrag = 0.0f;
  float inertia = 0.4f * 0.25f;  // solid sphere, radius 0.5, mass 1
  EXPECT_NEAR(b->inertiaTensor().x, inertia, 1e-6f);
  // An impulse of 1 along z at (1, 0, 0): spin about -y.
  b->AddForceAtPosition({0, 0, 1}, {1, 0, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(b->velocity().z, 1.0f, 1e-4f);
  // The arm (1,0,0) crossed with the impulse (0,0,1) gives (0,-1,0); divided by the inertia of 0.1
  // that is a spin of -10 about y.
  EXPECT_NEAR(b->angularVelocity().y, -1.0f / inertia, 1e-3f);
  Vec3 c = b->worldCenterOfMass();
  Vec3 p = c + Vec3{0, 0, 0.5f};
  Vec3 expected = b->velocity() + Vec3::Cross(b->angularVelocity(), p - c);
  EXPECT_TRUE(Approx(b->GetPointVelocity(p), expected, 1e-4f));
  // (0,-10,0) x (0,0,0.5) = (-5,0,0). The point lies off the line of the push, so its x velocity
  // comes from the spin alone.
  EXPECT_NEAR(b->GetPointVelocity(p).x, -0.5f / inertia, 1e-2f);  // the spin about -y sweeps +z to -x
}

TEST_F(BodyTest, CompoundBodyTakesItsMassFromItsSolidParts) {
  physics().SetGravity({0, 0, 0});
  SceneObject* root = Object("Root", {5, 0, 0});
  HostBody* b = Body(root, false, 1.0f);
  // Positions are in world space, so the cubes sit at 0 and 2 relative to the root. Their shared
  // centre is therefore at 1 locally and 6 in the world.
  Object("Child1", {5, 0, 0}, &root->transform())->AddComponent<BoxVolume>();
  Object("Child2", {7, 0, 0}, &root->transform())->AddComponent<BoxVolume>();
  auto* ghost = Object("Ghost", {9, 0, 0}, &root->transform())->AddComponent<SphereVolume>();
  ghost->isTrigger = true;  // triggers carry no mass
  EXPECT_TRUE(Approx(b->centerOfMass(), Vec3(1, 0, 0), 1e-5f));
  EXPECT_TRUE(Approx(b->worldCenterOfMass(), Vec3(6, 0, 0), 1e-5f));
  // Two half-mass unit cubes one unit either side of the centre.
  Vec3 i = b->inertiaTensor();
  std::vector<float> moments = {i.x, i.y, i.z};
  // Sorted, so the check does not depend on which axis the tensor lists first.
  std::sort(moments.begin(), moments.end());
  // Along the line through both cubes each adds 0.5 / 6, together 1/6. About the other two axes
  // the offset adds 0.5 * 1 * 1 per cube, so 1 more.
  EXPECT_NEAR(moments[0], 1.0f / 6.0f, 1e-5f);
  EXPECT_NEAR(moments[1], 1.0f / 6.0f + 1.0f, 1e-5f);
  EXPECT_NEAR(moments[2], 1.0f / 6.0f + 1.0f, 1e-5f);

  b->SetDensity(3.0f);
  // Two unit cubes at a density of 3. The ghost is left out here as well.
  EXPECT_NEAR(b->mass, 6.0f, 1e-5f);
  b->SetCenterOfMass({0, 0, 0});
  // The centre is given in the body's own space, so zero means the root's position at x = 5.
  EXPECT_TRUE(Approx(b->worldCenterOfMass(), Vec3(5, 0, 0), 1e-5f));
  b->ResetCenterOfMass();
  EXPECT_TRUE(Approx(b->worldCenterOfMass(), Vec3(6, 0, 0), 1e-5f));
}

TEST_F(BodyTest, TriggerTouchingOnePartOfACompoundNamesThatPart) {
  physics().SetGravity({0, 0, 0});
  SceneObject* root = Object("Root", {0, 0, 0});
  Body(root);
  Object("Child1", {0, 0, 0}, &root->transform())->AddComponent<BoxVolume>();
  Object("Child2", {2, 0, 0}, &root->transform())->AddComponent<BoxVolume>();
  // Reaches from y = 0.3 to 1.3 and so overlaps the top of Child2, while Child1 ends a whole unit
  // away in x.
  SceneObject* t = Box("T", {2, 0.8f, 0}, {1, 1, 1}, true);
  Listen(t);
  Steps(1);
  EXPECT_EQ(log.Take(), Lines({"T.Begin:Child2"}));
  t->transform().SetPosition({0, -0.8f, 0});
  Steps(1);
  // The move ends one overlap and starts another within a single step, and the new one is reported
  // first. Both lines name the child that was touched, not the root that owns the body.
  EXPECT_EQ(log.Take(), Lines({"T.Begin:Child1", "T.End:Child2"}));
}

// The attachment is checked after each change without a step in between, so it has to be up to
// date at once. The nearest enabled body at or above the volume wins.
TEST_F(BodyTest, VolumesJoinAndLeaveTheNearestBody) {
  SceneObject* root = Object("Root", {0, 0, 0});
  SceneObject* child = Object("Child", {1, 0, 0}, &root->transform());
  auto* v = child->AddComponent<BoxVolume>();
  EXPECT_EQ(v->attachedBody(), nullptr);
  HostBody* outer = Body(root);
  EXPECT_EQ(v->attachedBody(), outer);
  HostBody* inner = Body(child);
  EXPECT_EQ(v->attachedBody(), inner);
  inner->SetEnabled(false);
  EXPECT_EQ(v->attachedBody(), outer);
  child->transform().SetParent(nullptr);
  // The child still has its own body, but that one is disabled, and the parent's is out of reach
  // after the move.
  EXPECT_EQ(v->attachedBody(), nullptr);
  // Only the outer body counts; a disabled one is not part of the world.
  EXPECT_EQ(physics().bodyCount(), 1);
}

TEST_F(BodyTest, PoseIsWrittenBackAndAHandMoveTeleports) {
  SceneObject* box = Box("Box", {0, 10, 0}, {1, 1, 1});
  HostBody* b = Body(box);
  Steps(25);  // half a second of free fall
  // The formula gives a drop of 1.23. Moving in steps of 0.02 s falls about 0.05 further, which
  // the tolerance covers.
  EXPECT_NEAR(box->transform().position().y, 10.0f - 0.5f * 9.81f * 0.25f, 0.1f);
  EXPECT_NEAR(b->velocity().y, -9.81f * 0.5f, 0.05f);
  box->transform().SetPosition({3, 20, 0});
  Steps(1);
  EXPECT_NEAR(box->transform().position().x, 3.0f, 1e-5f);
  // The body keeps its speed of about 4.9, so the one step after the move already takes it down by
  // 0.1.
  EXPECT_NEAR(box->transform().position().y, 20.0f, 0.2f);
  EXPECT_LT(b->velocity().y, -4.5f) << "the velocity is kept";
}

TEST_F(BodyTest, CollisionEventCarriesTheOtherObjectAndComesOncePerContact) {
  SceneObject* ground = Box("Ground", {0, 0, 0}, {10, 1, 10});
  ground->tag = "RoadSide";
  SceneObject* ball = Sphere("Ball", {0, 2, 0}, 0.5f);
  ball->tag = "Player";
  HostBody* body = Body(ball);
  Listener* onBall = Listen(ball);
  Listener* onGround = Listen(ground);
  Steps(100);

  // The ball lands and then stays on the ground for the remaining steps, but only the first touch
  // makes an event.
  ASSERT_EQ(onBall->collisions.size(), 1u);
  const HostCollision& c = onBall->collisions[0];
  EXPECT_EQ(c.sceneObject->tag, "RoadSide");
  EXPECT_EQ(c.volume, ground->GetComponent<Volume>());
  // The ground has a volume but no body, so this side of the report is null while the other object
  // is still named.
  EXPECT_EQ(c.body, nullptr);
  EXPECT_EQ(c.thisBody, body);
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_GT(c.contacts[0].normal.y, 0.99f);  // from the ground towards the ball
  EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.05f);
  // The ball drops 1 unit before it touches, which gives about 4.4, so the reported velocity is
  // the one before the impact and not after it.
  EXPECT_LT(c.relativeVelocity.y, -3.0f);  // the ball was falling into the ground
  EXPECT_GT(c.impulse.y, 0.0f);

  ASSERT_EQ(onGround->collisions.size(), 1u);
  const HostCollision& g = onGround->collisions[0];
  EXPECT_EQ(g.sceneObject->tag, "Player");
  EXPECT_EQ(g.body, body);
  // Each side gets the contact from its own point of view: the normal and the relative velocity
  // change sign.
  EXPECT_LT(g.contacts[0].normal.y, -0.99f);
  EXPECT_GT(g.relativeVelocity.y, 3.0f);

  // Lifted off and dropped again: a second event.
  ball->transform().SetPosition({0, 2, 0});
  Steps(100);
  EXPECT_EQ(onBall->collisions.size(), 2u);
}

TEST_F(BodyTest, RemovingABodyMidFallLeavesItsVolumesStatic) {
  SceneObject* box = Box("Box", {0, 5, 0}, {1, 1, 1});
  HostBody* b = Body(box);
  Steps(10);
  float y = box->transform().position().y;
  // Destroys the component only, not the object. The pointer b must not be used after this.
  SceneObject::Destroy(b);
  Steps(20);
  // No body is left to move the box, so it hangs where it was, with its volume still in the scene.
  EXPECT_EQ(box->transform().position().y, y);
  EXPECT_EQ(physics().bodyCount(), 0);
  EXPECT_EQ(box->GetComponent<Volume>()->attachedBody(), nullptr);
}


// The world's pools hold 32 manifolds and pair algorithms; pairs beyond them
// come from the heap and must collide all the same, also when their bodies
// arrive after the world has run.
TEST_F(BodyTest, MoreSolidPairsThanThePoolsHoldAllCollide) {
  Box("Ground", {0, -0.5f, 0}, {200, 1, 200});
  std::vector<SceneObject*> boxes;
  // Takes the first index so that the second batch continues the grid: crate 40 starts row 4 at z
  // = 12 and does not land on an earlier one.
  auto drop = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      // Three units apart, the unit crates don't touch each other, so each brings exactly one
      // pair, the one with the ground.
      boxes.push_back(Box("Crate", {float(i % 10) * 3.0f, 1.5f, float(i / 10) * 3.0f}, {1, 1, 1}));
      Body(boxes.back());
    }
  };
  // Forty pairs already exceed the 32 in the pools; the second batch arrives when these crates
  // have landed.
  drop(0, 40);
  Steps(100);
  drop(40, 40);  // 80 pairs with the ground in all
  Steps(150);
  // The ground's top is at 0, so a resting crate has its centre at 0.5. One whose pair was dropped
  // would have fallen through.
  for (SceneObject* b : boxes) EXPECT_NEAR(b->transform().position().y, 0.5f, 0.05f) << "rests on the ground";
}
}  // namespace
}  // namespace host::test
