// Baking scale into meshes and volumes before the simulation, and the time
// settings component.
#include "engine/bodies/SVResetScale.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/bodies/SVTimeSettings.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/support/WorldFixture.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/Volume.h"
#include "host/time/Time.h"
#include "engine/support/WorldAccess.h"

namespace SV {
namespace {

using testing::WorldFixture;

// Builds a new mesh on each call, so two objects given one do not share vertices. The vertices
// differ in sign and size per axis, so a wrongly scaled axis would show.
host::MeshDisplay* GiveMesh(host::SceneObject& o) {
  auto mesh = std::make_shared<host::Mesh>();
  mesh->SetVertices({Vec3{1, 1, 1}, Vec3{-1, 0.5f, 0}, Vec3{0, 0, -2}});
  auto* display = o.AddComponent<host::MeshDisplay>();
  display->SetSharedMesh(mesh);
  return display;
}

TEST(SVResetScaleTest, ScaledChildUnderScaledParentKeepsItsLookAndPose) {
  WorldFixture f;
  host::SceneObject* parent = f.host.Create("Parent");
  parent->transform().SetPosition(Vec3{1, 2, 3});
  parent->transform().SetRotation(Quat::AngleAxis(30, Vec3{0, 1, 0}));
  parent->transform().SetLocalScale(Vec3{3, 3, 3});
  host::SceneObject* child = f.host.Create("Child", &parent->transform());
  child->transform().SetLocalPosition(Vec3{1, 0, 0});
  child->transform().SetLocalRotation(Quat::AngleAxis(45, Vec3{1, 0, 0}));
  // Both scales are uniform, so the child's turn under its parent causes no shear and the total
  // scale is simply 3 x 2 = 6.
  child->transform().SetLocalScale(Vec3{2, 2, 2});
  host::MeshDisplay* parentMesh = GiveMesh(*parent);
  host::MeshDisplay* childMesh = GiveMesh(*child);
  std::shared_ptr<host::Mesh> sharedBefore = childMesh->sharedMesh();
  // Queued child first: the world still resets the parent before the child.
  child->AddComponent<SVResetScale>();
  parent->AddComponent<SVResetScale>();

  // Recorded while the scales still apply: the child sits 3 units from its parent, local 1 times
  // scale 3. Once the parent's scale is 1, the local offset has to grow to 3 for the world
  // position to hold.
  Vec3 parentPos = parent->transform().position(), childPos = child->transform().position();
  Quat parentRot = parent->transform().rotation(), childRot = child->transform().rotation();
  f.Step();

  for (host::SceneObject* o : {parent, child}) EXPECT_TRUE(host::Approx(o->transform().localScale(), Vec3{1, 1, 1}));
  EXPECT_TRUE(host::Approx(parent->transform().position(), parentPos, 1e-5f));
  EXPECT_TRUE(host::Approx(child->transform().position(), childPos, 1e-5f));
  EXPECT_TRUE(host::Approx(parent->transform().rotation(), parentRot, 1e-5f));
  EXPECT_TRUE(host::Approx(child->transform().rotation(), childRot, 1e-5f));
  // The child's mesh takes the product of both scales, so (1, 1, 1) becomes 6 on each axis and z
  // -2 becomes -12; the parent's takes only its own 3.
  EXPECT_TRUE(host::Approx(childMesh->sharedMesh()->vertices()[0], Vec3{6, 6, 6}, 1e-5f));
  EXPECT_TRUE(host::Approx(childMesh->sharedMesh()->vertices()[2], Vec3{0, 0, -12}, 1e-5f));
  EXPECT_TRUE(host::Approx(parentMesh->sharedMesh()->vertices()[1], Vec3{-3, 1.5f, 0}, 1e-5f));
  // Bounds have to be refreshed with the vertices; stale ones would still give a maximum of 1.
  EXPECT_TRUE(host::Approx(childMesh->sharedMesh()->bounds().max(), Vec3{6, 6, 6}, 1e-5f));
  // The object's own copy was changed, not the shared asset.
  EXPECT_TRUE(host::Approx(sharedBefore->vertices()[0], Vec3{1, 1, 1}));
  // The pass empties the queue, so the same request is not baked again in the next one.
  EXPECT_TRUE(testing::WorldAccess::resetScales(*f.world).empty());
}

TEST(SVResetScaleTest, VolumesTakeTheScale) {
  struct Case {
    const char* name;
    Vec3 scale;
    Vec3 boxSize, expectedBox;
    float radius, expectedRadius;
  };
  // Boxes scale per axis, while a sphere has one radius and a ray one length, both taken from z:
  // in the last row 0.5 x 3 = 1.5 and 2 x 3 = 6, though x and y have scale 1.
  const Case cases[] = {
      {"uniform", Vec3{2, 2, 2}, Vec3{1, 2, 1}, Vec3{2, 4, 2}, 0.5f, 1.0f},
      {"unit", Vec3{1, 1, 1}, Vec3{1, 2, 3}, Vec3{1, 2, 3}, 0.25f, 0.25f},
      {"stretched", Vec3{1, 1, 3}, Vec3{1, 1, 1}, Vec3{1, 1, 3}, 0.5f, 1.5f},  // spheres follow z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldFixture f;
    host::SceneObject* boxed = f.host.Create("Boxed");
    boxed->transform().SetLocalScale(c.scale);
    auto* box = boxed->AddComponent<host::BoxVolume>();
    box->size = c.boxSize;
    boxed->AddComponent<SVResetScale>();  // captures the size on creation
    host::SceneObject* round = f.host.Create("Round");
    round->transform().SetLocalScale(c.scale);
    auto* sphere = round->AddComponent<host::SphereVolume>();
    sphere->radius = c.radius;
    round->AddComponent<SVResetScale>();
    host::SceneObject* pointer = f.host.Create("Pointer");
    pointer->transform().SetLocalScale(c.scale);
    auto* ray = pointer->AddComponent<SVRayCollider>();
    // Set before the reset component is added, like the box size and the radius above.
    ray->length = 2.0f;
    pointer->AddComponent<SVResetScale>();
    f.Step();
    EXPECT_NEAR(ray->length, 2.0f * c.scale.z, 1e-5f);
    EXPECT_TRUE(host::Approx(box->size, c.expectedBox, 1e-5f));
    EXPECT_NEAR(sphere->radius, c.expectedRadius, 1e-5f);
    EXPECT_TRUE(host::Approx(boxed->transform().localScale(), Vec3{1, 1, 1}));
  }
}

TEST(SVResetScaleTest, ReEnablingBeforeThePassBakesOnceAndALaterResetKeepsTheSize) {
  WorldFixture f;
  host::SceneObject* o = f.host.Create("Scaled");
  o->transform().SetLocalScale(Vec3{2, 2, 2});
  host::MeshDisplay* display = GiveMesh(*o);
  auto* box = o->AddComponent<host::BoxVolume>();
  auto* reset = o->AddComponent<SVResetScale>();
  // Switching off and on asks for the reset again before a pass has run. Two bakes at scale 2
  // would take the vertex (1, 1, 1) to 4.
  reset->SetEnabled(false);
  reset->SetEnabled(true);
  f.Step();
  EXPECT_TRUE(host::Approx(display->sharedMesh()->vertices()[0], Vec3{2, 2, 2}));
  EXPECT_TRUE(host::Approx(box->size, Vec3{2, 2, 2}));

  // Much later the reset runs again on the now unscaled object.
  reset->SetEnabled(false);
  reset->SetEnabled(true);
  f.Step();
  EXPECT_TRUE(host::Approx(display->sharedMesh()->vertices()[0], Vec3{2, 2, 2}));
  // With the scale now 1, a reset that started again from the size held at creation, 1, would
  // shrink the box from 2 back to 1.
  EXPECT_TRUE(host::Approx(box->size, Vec3{2, 2, 2}));
}

TEST(SVTimeSettingsTest, DrivesTheHostClock) {
  WorldFixture f;
  auto* ts = f.host.Create("Time")->AddComponent<SVTimeSettings>();
  ts->fixedDeltaTime = 0.01f;
  ts->maximumAllowedTimeStep = 0.05f;
  ts->timeScale = 1.0f;
  // Multiplied with timeScale, so the clock should run at 1 x 0.5 = 0.5 once a step has passed.
  ts->timeScaleScaler = 0.5f;
  f.Step();
  EXPECT_FLOAT_EQ(host::Time::fixedDeltaTime(), 0.01f);
  EXPECT_FLOAT_EQ(host::Time::maximumDeltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(host::Time::timeScale(), 0.5f);

  // Half speed: 0.2 s of frames give 0.1 s of game time, ten passes of 0.01 s.
  int before = f.world->PassCount();
  f.host.StepFrames(10, 0.02);
  // One pass either way is allowed, as the frame times may not add up to exactly ten fixed steps
  // in floating point.
  EXPECT_NEAR(f.world->PassCount() - before, 10, 1);
}

TEST(SVTimeSettingsTest, SceneValuesOutsideTheirRangeAreRefusedWithTheRange) {
  // The scene text names the component type as a string, so the types must be registered before
  // loading; otherwise a load could fail for a reason other than the range.
  RegisterEngineTypes();
  host::HeadlessHost host;
  host::Log::SetEchoToStderr(false);
  struct Case {
    const char* fields;
    const char* expected;
  } cases[] = {
      {R"({"fixedDeltaTime": 0})", "field \"fixedDeltaTime\": 0 is outside [0.0001, 1]"},
      {R"({"fixedDeltaTime": 1e30})", "field \"fixedDeltaTime\": 1e+30 is outside [0.0001, 1]"},
      {R"({"timeScale": -2})", "field \"timeScale\": -2 is outside [0, 100]"},
      {R"({"maximumAllowedTimeStep": 1e6})", "field \"maximumAllowedTimeStep\": 1e+06 is outside [0.0001, 10]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    std::string error;
    std::string scene = std::string(R"({"objects": [{"name": "Time", "components": [{"type": "SV.SVTimeSettings",
        "fields": )") + c.fields + "}]}]}";
    // One value out of range refuses the whole scene, not just the field. The message is searched
    // for the expected text, so it may hold more around it.
    EXPECT_EQ(host.LoadJson(scene, &error), nullptr);
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // The bounds themselves are accepted.
  std::string error;
  EXPECT_NE(host.LoadJson(R"({"objects": [{"name": "Time", "components": [{"type": "SV.SVTimeSettings",
      "fields": {"fixedDeltaTime": 0.0001, "maximumAllowedTimeStep": 10, "timeScale": 100}}]}]})",
                          &error),
            nullptr)
      << error;
  // Echo was switched off through a static call, so it is switched on again for later tests.
  host::Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace SV
