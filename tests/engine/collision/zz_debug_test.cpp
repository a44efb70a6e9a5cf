/*
 * Steps small scenes of unit boxes on a plane and prints how they move, so that slope, drop and
 * stacking behaviour can be read from the output. The test bodies contain no expectations: a box
 * that slides or a tower that falls shows up only in the printed numbers. A scene is built first,
 * with the surface settings ahead of the plane and the boxes, and then host.Step(1) advances it
 * while a loop samples positions, contact counts and the autoEnabled state.
 */
#include <cstdio>
#include "CollisionScene.h"
#include "engine/bodies/SVMassBehaviour.h"
namespace SV::testing {
namespace {
class Dbg : public CollisionScene {};
TEST_F(Dbg, Slope) {
  surface->SetMode(SVSurfaceParameters::Approx1_1 | SVSurfaceParameters::Approx1_2);
  surface->mu = 2.0f;
  // The tangent of 24.57 degrees is about 0.457, well below the mu of 2 set above.
  Quat tilt = Quat::AngleAxis(24.57f, {0, 0, 1});
  Plane("Slope", {0, 0, 0}, tilt);
  // The half-unit offset is turned with the slope, giving a centre near (-0.208, 0.455, 0), so the
  // bottom face starts flush with the plane.
  host::SceneObject* o = Object("Box", tilt * Vec3{0, 0.5f, 0}, tilt);
  Body(o);
  o->AddComponent<host::BoxVolume>()->size = {1,1,1};
  o->AddComponent<SVMassBehaviour>();
  auto* box = o->AddComponent<SVBoxCollider>();
  for (int i = 0; i < 100; ++i) {
    host.Step(1);
    if (i % 10 == 0) {
      Vec3 p = box->transform().position();
      std::printf("%d t=%d pos %.4f %.4f %.4f coll %zu contacts %d awake %d layer %d\n", i, world->EngineTime, p.x, p.y, p.z, world->collisions.size(), world->currentContact, box->svRigidbody->autoEnabled(), o->layer);
    }
  }
}
// This SetUp replaces the base one and only calls MakeWorld(false); the test accordingly never
// touches surface.
class Dbg2 : public CollisionScene { protected: void SetUp() override { MakeWorld(false); } };
TEST_F(Dbg2, NoSurf) {
  Plane("Ground", {0, 0, 0});
  // With a half height of 0.5 the box starts 0.1 above the plane, so it has to fall before it
  // touches.
  host::SceneObject* o = Object("Box", {0, 0.6f, 0});
  Body(o);
  o->AddComponent<host::BoxVolume>()->size = {1,1,1};
  o->AddComponent<SVMassBehaviour>();
  auto* box = o->AddComponent<SVBoxCollider>();
  for (int i = 0; i < 100; ++i) {
    host.Step(1);
    if (i % 10 == 0) {
      Vec3 p = box->transform().position();
      std::printf("%d t=%d pos %.4f %.4f %.4f coll %zu contacts %d awake %d layer %d\n", i, world->EngineTime, p.x, p.y, p.z, world->collisions.size(), world->currentContact, box->svRigidbody->autoEnabled(), o->layer);
    }
  }
}
}
}
namespace SV::testing {
namespace {
class Dbg3 : public CollisionScene {};
TEST_F(Dbg3, Tower) {
  surface->SetMode(SVSurfaceParameters::Approx1_1 | SVSurfaceParameters::Approx1_2);
  surface->mu = 1.0f;
  Plane("Ground", {0, 0, 0});
  std::vector<SVBoxCollider*> boxes;
  // Centres one unit apart make neighbouring faces meet exactly, with neither gap nor overlap at
  // the start.
  for (int i = 0; i < 10; ++i) {
    host::SceneObject* o = Object("Box" + std::to_string(i), {0, 0.5f + i, 0});
    Body(o);
    o->AddComponent<host::BoxVolume>()->size = {1,1,1};
    o->AddComponent<SVMassBehaviour>();
    boxes.push_back(o->AddComponent<SVBoxCollider>());
  }
  for (int step = 0; step < 3000; ++step) {
    host.Step(1);
    // Prints steps 0 to 9 to show the first contacts, then every hundredth step.
    if (step % 100 == 0 || step < 10) {
      std::printf("step %d coll %zu contacts %d:", step, world->collisions.size(), world->currentContact);
      // Taking 0.5 off y makes an undisturbed box i read as i, so box 3 shows 3.000.
      for (auto* b : boxes) { Vec3 p = b->transform().position(); std::printf(" (%.3f %.3f %.3f %d)", p.x, p.y - 0.5f, p.z, b->svRigidbody->autoEnabled()); }
      std::printf("\n");
    }
  }
}
}
}
namespace SV::testing {
namespace {
class Dbg4 : public CollisionScene, public ::testing::WithParamInterface<int> {};
TEST_P(Dbg4, TowerN) {
  int N = GetParam();
  surface->SetMode(SVSurfaceParameters::Approx1_1 | SVSurfaceParameters::Approx1_2);
  surface->mu = 1.0f;
  Plane("Ground", {0, 0, 0});
  std::vector<SVBoxCollider*> boxes;
  for (int i = 0; i < N; ++i) {
    host::SceneObject* o = Object("Box" + std::to_string(i), {0, 0.5f + i, 0});
    // With auto-disable off the bodies are not put to rest, so slow drift stays visible through
    // all 3000 steps.
    Body(o)->autoDisable.enabled = false;
    o->AddComponent<host::BoxVolume>()->size = {1,1,1};
    o->AddComponent<SVMassBehaviour>();
    boxes.push_back(o->AddComponent<SVBoxCollider>());
  }
  for (int step = 0; step < 3000; ++step) {
    host.Step(1);
    // Step 2999 is named because the loop ends before 3000, the next multiple of 500.
    if (step % 500 == 0 || step == 2999) {
      std::printf("N %d step %d coll %zu contacts %d:", N, step, world->collisions.size(), world->currentContact);
      for (auto* b : boxes) { Vec3 p = b->transform().position(); Vec3 e = b->transform().rotation().eulerAngles(); std::printf(" (%.4f %.4f %.4f | %.2f %.2f %.2f)", p.x, p.y - 0.5f, p.z, e.x, e.y, e.z); }
      std::printf("\n");
    }
  }
}
INSTANTIATE_TEST_SUITE_P(N, Dbg4, ::testing::Values(1, 2, 3));
}
}
namespace SV::testing {
namespace {
class Dbg5 : public CollisionScene {};
TEST_F(Dbg5, Tower10) {
  surface->SetMode(SVSurfaceParameters::Approx1_1 | SVSurfaceParameters::Approx1_2);
  // Environment variables vary this run without a rebuild; with MU unset, mu is 1.
  surface->mu = getenv("MU") ? atof(getenv("MU")) : 1.0f;
  // Replaces the mode set above rather than adding to it. atoi reads decimal only, so combined
  // flags must be given as one decimal sum.
  if (getenv("MODE")) surface->SetMode(atoi(getenv("MODE")));
  if (getenv("W")) world->qs.w = atof(getenv("W"));
  if (getenv("IT")) world->SetNumIterations(atoi(getenv("IT")));
  Plane("Ground", {0, 0, 0});
  std::vector<SVBoxCollider*> boxes;
  for (int i = 0; i < 10; ++i) {
    // A spacing of 0.999 for unit boxes sinks each one 0.001 into what lies below, the plane
    // included, so contacts exist from the start.
    host::SceneObject* o = Object("Box" + std::to_string(i), {0, 0.499f + 0.999f * i, 0});
    Body(o);
    o->AddComponent<host::BoxVolume>()->size = {1,1,1};
    o->AddComponent<SVMassBehaviour>();
    boxes.push_back(o->AddComponent<SVBoxCollider>());
  }
  float wd = 0, wdrift = 0;
  for (int step = 0; step < 3000; ++step) {
    host.Step(1);
    for (SVCollision* r : world->collisions) for (auto& g : r->contactGeoms) wd = std::fmax(wd, g.depth);
    // Distance from the starting position; the expression must match the one used to place the
    // boxes. Unlike wd it is never reset, so it holds the peak of the whole run.
    for (int i = 0; i < 10; ++i) wdrift = std::fmax(wdrift, (boxes[i]->transform().position() - Vec3{0, 0.499f + 0.999f * i, 0}).magnitude());
    if (false) {
      for (SVCollision* r : world->collisions) {
        std::printf("  pair %s-%s n=%zu", r->col0->sceneObject().name.c_str(), r->col1->sceneObject().name.c_str(), r->contactGeoms.size());
        for (auto& g : r->contactGeoms) std::printf(" [%.2f %.2f %.2f d%.4f]", g.normal.x, g.normal.y, g.normal.z, g.depth);
        std::printf("\n");
      }
    }
    if (false) {
      std::printf("  vy:"); for (auto* b : boxes) std::printf(" %.3f", b->svRigidbody->velocities.current.linear.y);
      std::printf("\n  w:"); for (auto* b : boxes) { Vec3 w = b->svRigidbody->velocities.current.angular; Vec3 v = b->svRigidbody->velocities.current.linear; std::printf(" (%.3f %.3f %.3f|%.3f %.3f)", w.x, w.y, w.z, v.x, v.z); }
      std::printf("\n  y:"); for (int i = 0; i < 10; ++i) std::printf(" %.4f", boxes[i]->transform().position().y - 0.499f - 0.999f * i);
      std::printf("\n");
    }
    // EVERY replaces the default schedule entirely: EVERY=50 prints steps 0, 50 and so on up to
    // 2950, without the closing line at 2999.
    if (getenv("EVERY") ? step % atoi(getenv("EVERY")) == 0 : (step % 500 == 0 || step == 2999)) {
      int awake = 0; for (auto* b : boxes) awake += b->svRigidbody->autoEnabled();
      // Squared lengths scaled by a million: a linear speed of 0.001 prints as 1.
      if (getenv("VEL")) { for (auto* b : boxes) { auto& v = b->svRigidbody->velocities.average; std::printf(" %.0f/%.0f", v.linear.sqrMagnitude()*1e6, v.angular.sqrMagnitude()*1e6);} std::printf("\n"); }
      if (getenv("POS")) { for (auto* b : boxes) { Vec3 p = b->transform().position(); std::printf(" (%.2f %.2f %.2f)", p.x, p.y, p.z);} std::printf("\n"); }
      std::printf("step %d depth %.4f drift %.4f awake %d contacts %d\n", step, wd, wdrift, awake, world->currentContact);
      // Restarts the maximum, so the printed depth covers only the steps since the previous
      // report.
      wd = 0;
    }
  }
}
}
}
