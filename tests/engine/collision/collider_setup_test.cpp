// One-time set-up of the collider kinds, their bounds, segments and the
// capsule's spheres and display.
#include "CollisionScene.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/SVCapsuleCollider.h"
#include "engine/collision/SVContact.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/HostBody.h"
#include "host/render/LineDisplay.h"

namespace SV::testing {
namespace {

// Builds small scenes with the CollisionScene helpers and checks what a collider takes from its
// host volume, and the geometry it answers with afterwards. Where a test assembles an object by
// hand, it sizes the volume and sets the mass options first and then calls InitAfterResetScales,
// so the checks see values carried over by that call. The later tests pass colliders to
// CollideWithRay or SVCollision and compare the contacts with hand-worked positions and depths.
// The fixture adds no state of its own; world and the helpers come from the base.
class ColliderSetup : public CollisionScene {};

// The collider takes over the host objects: after set-up its volume no longer blocks as a solid
// and the host body is kinematic, so the host physics does not move it.
TEST_F(ColliderSetup, HostVolumeBecomesATriggerAndItsBodyKinematic) {
  host::SceneObject* o = Object("Box", {0, 0, 0});
  auto* hostBody = o->AddComponent<host::HostBody>();
  auto* volume = o->AddComponent<host::BoxVolume>();
  volume->size = {2, 3, 4};
  auto* mb = o->AddComponent<SVMassBehaviour>();
  mb->computeMode = ComputeMode::ValueIsFinalMass;
  mb->value = 12;
  auto* box = o->AddComponent<SVBoxCollider>();
  box->InitAfterResetScales();
  EXPECT_TRUE(volume->isTrigger);
  EXPECT_TRUE(hostBody->isKinematic);
  EXPECT_EQ(box->size, (Vec3{2, 3, 4}));
  EXPECT_FLOAT_EQ(mb->mass.mass, 12.0f);
  EXPECT_FLOAT_EQ(mb->mass.I(0, 0), 1.0f * (9 + 16));  // 12 / 12 (y^2 + z^2)
}

// The same ball of radius 2 is filled under each compute mode. As a density, 2 gives 2 * 4/3 pi *
// 8, about 67.02; as a final mass, 3 is taken unchanged; with DoNotCompute the value 5 is ignored
// and the mass stays 0.
TEST_F(ColliderSetup, SphereReadsItsRadiusAndFillsItsMass) {
  struct Case {
    ComputeMode mode;
    float value, expectedMass;
  };
  const Case cases[] = {
      {ComputeMode::ValueIsFinalMass, 3, 3},
      {ComputeMode::ValueIsDensity, 2, 2 * 4.1887903f * 8},
      {ComputeMode::DoNotCompute, 5, 0},
  };
  for (const auto& c : cases) {
    host::SceneObject* o = Object("Ball", {0, 0, 0});
    o->AddComponent<host::SphereVolume>()->radius = 2;
    auto* mb = o->AddComponent<SVMassBehaviour>();
    mb->computeMode = c.mode;
    mb->value = c.value;
    auto* sphere = o->AddComponent<SVSphereCollider>();
    sphere->InitAfterResetScales();
    EXPECT_FLOAT_EQ(sphere->radius, 2.0f);
    EXPECT_NEAR(mb->mass.mass, c.expectedMass, 1e-4f);
  }
}

TEST_F(ColliderSetup, BoundsOfSphereBoxAndTheBase) {
  // Turned 45 degrees about y, the unit box spans cos 45 + sin 45 = 1.4142 along x and z, while
  // its height stays 1. The bounds are axis-aligned in the frame given by the matrix, not in the
  // box's own.
  SVBoxCollider* box = Box("Box", {1, 2, 3}, {1, 1, 1}, Quat::AngleAxis(45.0f, {0, 1, 0}));
  host::Bounds b = box->GetBounds(Mat4::identity());
  EXPECT_TRUE(host::Approx(b.size(), {1.4142135f, 1, 1.4142135f}, 1e-5f));
  EXPECT_TRUE(host::Approx(b.center, {1, 2, 3}, 1e-5f));
  // In a frame moved by (-1, 0, 0).
  b = box->GetBounds(Mat4::Translate({-1, 0, 0}));
  EXPECT_TRUE(host::Approx(b.center, {0, 2, 3}, 1e-5f));

  SVSphereCollider* sphere = Sphere("Ball", {0, 1, 0}, 0.5f);
  b = sphere->GetBounds(Mat4::identity());
  EXPECT_TRUE(host::Approx(b.size(), {1, 1, 1}));
  EXPECT_TRUE(host::Approx(b.center, {0, 1, 0}));

  // The base: a cube whose edge is the half-diagonal of the volume's bounds.
  SVRayCollider* ray = Ray("Ray", {0, 0, 0}, {0, 0, 1}, 2);
  b = ray->GetBounds(Mat4::identity());
  // The ray's volume has half-extents 0.025, 0.025 and 1 (half of its length 2), so the expected
  // edge is sqrt(1.00125), about 1.0006.
  float e = Vec3{0.025f, 0.025f, 1.0f}.magnitude();
  EXPECT_TRUE(host::Approx(b.size(), {e, e, e}, 1e-5f));
  EXPECT_TRUE(host::Approx(b.center, {0, 0, 0}));
}

// The segment is in world space and runs from the object's position along its direction for the
// full length: (0, 1, 0) plus 3 along z ends at (0, 1, 3).
TEST_F(ColliderSetup, RaySegmentAndItsLineDisplay) {
  SVRayCollider* ray = Ray("Ray", {0, 1, 0}, {0, 0, 1}, 3);
  SVRayCollider::SVRay seg = ray->GetRay();
  EXPECT_TRUE(host::Approx(seg.origin, {0, 1, 0}));
  EXPECT_TRUE(host::Approx(seg.end, {0, 1, 3}));
  EXPECT_EQ(&seg[0], &seg.origin);
  EXPECT_EQ(&seg[1], &seg.end);
  // An index beyond 1 is not rejected: it yields the end, just as 1 does.
  EXPECT_EQ(&seg[7], &seg.end);
  host::Ray half;
  float len = 0;
  ray->GetRay(half, len);
  EXPECT_TRUE(host::Approx(half.direction, {0, 0, 1}));
  EXPECT_FLOAT_EQ(len, 3.0f);

  auto* line = ray->sceneObject().AddComponent<host::LineDisplay>();
  // The line was added after the ray had been made, so the set-up has to run again to fill it in.
  ray->InitAfterResetScales();
  EXPECT_FALSE(line->useWorldSpace);
  ASSERT_EQ(line->positionCount(), 2);
  // The points are local to the object, so the end is (0, 0, 3) without the object's own height of
  // 1.
  EXPECT_EQ(line->GetPosition(1), (Vec3{0, 0, 3}));
}

TEST_F(ColliderSetup, SegmentAgainstSphereAndPlane) {
  SVSphereCollider* sphere = Sphere("Ball", {0, 0, 0}, 1);
  // Through the sphere, both ends outside: one contact at the point nearest the centre.
  SVRayCollider* through = Ray("Through", {0.5f, 0, -3}, {0, 0, 1}, 6);
  ContactGeomList list;
  ASSERT_EQ(sphere->CollideWithRay(*through, list), 1);
  EXPECT_TRUE(host::Approx(list[0].pos, {0.5f, 0, 0}, 1e-5f));
  EXPECT_NEAR(list[0].depth, 0.5f, 1e-5f);
  // Nearest point beyond the end: only the ends count, and the end is inside.
  SVRayCollider* stub = Ray("Stub", {0, 0, -3}, {0, 0, 1}, 2.5f);
  // Emptied before each new query so that list[0] is the contact of that query and not of the one
  // before.
  list.clear();
  ASSERT_EQ(sphere->CollideWithRay(*stub, list), 1);
  EXPECT_TRUE(host::Approx(list[0].pos, {0, 0, -0.5f}, 1e-5f));

  SVPlaneCollider* ground = Plane("Ground", {0, 0, 0});
  // Runs from y = 1 down to y = -0.5, so it crosses the plane; the contact is placed at the end
  // below it, not at the crossing point.
  SVRayCollider* dip = Ray("Dip", {5, 1, 0}, {0, -1, 0}, 1.5f);
  list.clear();
  EXPECT_EQ(ground->CollideWithRay(*dip, list), 1);  // only the lower end is below
  EXPECT_TRUE(host::Approx(list[0].pos, {5, -0.5f, 0}, 1e-5f));
  // Both ends lie at y = -1, below the plane, and each gives its own contact.
  SVRayCollider* under = Ray("Under", {5, -1, 0}, {1, 0, 0}, 1);
  list.clear();
  EXPECT_EQ(ground->CollideWithRay(*under, list), 2);
}

// The box volume of 1 x 1 x 3 sets the whole shape: radius 1 / 2 = 0.5, and length 3 - 2 * 0.5 = 2
// between the outer sphere centres, which puts the spheres at z = 1, 0 and -1.
TEST_F(ColliderSetup, CapsuleSizesItsSpheresAndDisplay) {
  host::SceneObject* o = Object("Capsule", {0, 2, 0});
  Body(o);
  o->AddComponent<host::BoxVolume>()->size = {1, 1, 3};
  auto* mb = o->AddComponent<SVMassBehaviour>();
  mb->computeMode = ComputeMode::ValueIsFinalMass;
  mb->value = 2;
  host::SceneObject* visual = Object("Visual", {0, 2, 0}, Quat::identity(), &o->transform());
  auto* display = visual->AddComponent<host::MeshDisplay>();
  display->SetSharedMaterial(std::make_shared<host::Material>(host::Color{0.2f, 0.4f, 0.6f, 1}));
  auto* capsule = o->AddComponent<SVCapsuleCollider>();
  // Adding the capsule is enough to switch off a display that already exists below it;
  // InitAfterResetScales switches it on again once the size is known.
  EXPECT_FALSE(display->enabled());  // hidden until sized

  SVSphereCollider* spheres[3];
  const char* names[3] = {"ZP", "Z0", "ZN"};
  // Position and radius are deliberately unlike the final ones, so the checks below pass only if
  // the capsule places and resizes the spheres itself.
  for (int i = 0; i < 3; ++i) spheres[i] = Sphere(names[i], {7, 7, 7}, 0.1f, false, &o->transform());
  capsule->sphereZP = spheres[0];
  capsule->sphereZ0 = spheres[1];
  capsule->sphereZN = spheres[2];
  capsule->InitAfterResetScales();

  EXPECT_FLOAT_EQ(capsule->radius, 0.5f);
  EXPECT_FLOAT_EQ(capsule->length, 2.0f);
  const float z[3] = {1, 0, -1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(spheres[i]->transform().localPosition(), (Vec3{0, 0, z[i]}));
    EXPECT_FLOAT_EQ(spheres[i]->radius, 0.5f);
    // The new radius must reach the host volume as well as the collider, or the two would disagree
    // about the sphere's size.
    EXPECT_FLOAT_EQ(spheres[i]->sceneObject().GetComponent<host::SphereVolume>()->radius, 0.5f);
    // The spheres act on the capsule's body, so their contacts push the capsule as a whole.
    EXPECT_EQ(spheres[i]->svRigidbody.get(), o->GetComponent<SVRigidbody>());
  }
  EXPECT_EQ(display->transform().localScale(), (Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(display->GetBlendShapeWeight(0), 1.0f);
  EXPECT_FLOAT_EQ(display->GetBlendShapeWeight(1), 1.0f);
  EXPECT_TRUE(display->enabled());
  EXPECT_FLOAT_EQ(mb->mass.mass, 2.0f);

  // The capsule's own shape pairs with nothing.
  SVPlaneCollider* ground = Plane("Ground", {0, 1.6f, 0});
  SVCollision r;
  EXPECT_EQ(r.Collide(capsule, ground), 0);
  r.Clear();
  EXPECT_EQ(r.Collide(ground, capsule), 0);

  // Tint follows the layer.
  capsule->showAutoDisabled = true;
  o->layer = world->LAYER_STATIC;
  capsule->OnFrame();
  EXPECT_EQ(display->material()->color, capsule->disabledColor);
  o->layer = world->LAYER_DYNAMIC;
  capsule->OnFrame();
  // The material's first colour comes back, so the capsule has to keep it while the disabled tint
  // is shown.
  EXPECT_EQ(display->material()->color, (host::Color{0.2f, 0.4f, 0.6f, 1}));
}

// Contacts for a capsule come from its spheres. With the centres at y = 0.49 and a radius of 0.5,
// each one sinks 0.01 into the ground.
TEST_F(ColliderSetup, CapsuleLyingOnAPlaneTouchesWithItsThreeSpheres) {
  host::SceneObject* o = Object("Capsule", {0, 0.49f, 0});
  Body(o);
  o->AddComponent<host::BoxVolume>()->size = {1, 1, 3};
  auto* capsule = o->AddComponent<SVCapsuleCollider>();
  SVSphereCollider* spheres[3];
  for (int i = 0; i < 3; ++i) spheres[i] = Sphere("S", {0, 0.49f, 0}, 0.1f, false, &o->transform());
  capsule->sphereZP = spheres[0];
  capsule->sphereZ0 = spheres[1];
  capsule->sphereZN = spheres[2];
  capsule->InitAfterResetScales();
  SVPlaneCollider* ground = Plane("Ground", {0, 0, 0});
  for (SVSphereCollider* s : spheres) {
    // A fresh result for each sphere keeps contactGeoms[0] the contact of that sphere alone.
    SVCollision r;
    ASSERT_EQ(r.Collide(s, ground), 1);
    EXPECT_NEAR(r.contactGeoms[0].depth, 0.01f, 1e-5f);
    EXPECT_NEAR(r.contactGeoms[0].pos.y, -0.01f, 1e-5f);  // the sphere's lowest point
    EXPECT_NEAR(r.contactGeoms[0].pos.z, s->transform().position().z, 1e-5f);
  }
}

// The host capsule's height of 3 includes both caps, leaving 3 - 2 * 0.5 = 2 between their
// centres. That is the shape of the 1 x 1 x 3 box volume above, so the same scale and blend
// weights are expected.
TEST_F(ColliderSetup, CapsuleHelperSizesToTheHostCapsule) {
  host::SceneObject* o = Object("HostCapsule", {0, 0, 0});
  auto* cap = o->AddComponent<host::CapsuleVolume>();
  cap->radius = 0.5f;
  cap->height = 3;
  auto* display = o->AddComponent<host::MeshDisplay>();
  auto* helper = o->AddComponent<CapsuleHelper>();
  helper->UpdateSize();
  EXPECT_EQ(display->transform().localScale(), (Vec3{1, 1, 1}));
  EXPECT_FLOAT_EQ(display->GetBlendShapeWeight(0), 1.0f);
  EXPECT_FLOAT_EQ(display->GetBlendShapeWeight(1), 1.0f);
}

// A contact object sits at its point, its forward axis along the normal,
// whether the world's object is at the origin or moved and turned.
TEST_F(ColliderSetup, ContactObjectsSitAtTheirPointFacingTheNormal) {
  SVSphereCollider* s = Sphere("Ball", {0.3f, 0.45f, -0.2f}, 0.5f);
  SVPlaneCollider* ground = Plane("Ground", {0, 0, 0});
  const struct {
    Vec3 worldPos;
    Quat worldRot;
  } cases[] = {{{0, 0, 0}, Quat::identity()}, {{2, -1, 4}, Quat::Euler(10, 70, -20)}};
  for (const auto& c : cases) {
    // The world is posed before SetupContact, so the contact object has to come out right in world
    // space under a parent that is moved and turned.
    world->transform().SetPositionAndRotation(c.worldPos, c.worldRot);
    SVCollision r;
    ASSERT_EQ(r.Collide(s, ground), 1);
    r.SetupContact(*world);
    // The last entry is read because the second pass may still find the contact of the first pass
    // in the list.
    const SVContact* contact = world->Contacts().back();
    const SVContactGeom& g = r.contactGeoms[0];
    const Vec3 p = contact->transform().position();
    const Vec3 f = contact->transform().rotation() * Vec3{0, 0, 1};
    EXPECT_NEAR((p - g.pos).magnitude(), 0, 1e-5f);
    // The forward axis has unit length, so the normal is normalised before the two are compared.
    EXPECT_NEAR((f - g.normal.normalized()).magnitude(), 0, 1e-5f);
  }
}

}  // namespace
}  // namespace SV::testing
