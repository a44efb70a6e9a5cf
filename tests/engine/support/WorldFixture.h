#pragma once
// Shared scaffolding of the engine tests: a headless host with a world, bodies
// built in code, stand-in colliders (spheres and a floor at a fixed height)
// with an in-test broad phase, and a joint whose rows a test writes itself.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVMassBehaviour.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollider.h"
#include "engine/collision/SVCollision.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/core/SVEngine.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV::testing {

class StubFloor;

// A sphere that tests itself against other stub spheres and the stub floor.
class StubSphere : public SVCollider {
 public:
  float radius = 0.5f;
  int tests = 0;  // pair tests run with this sphere first

  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;
};

// The plane y = height, normal up. It runs no tests of its own.
class StubFloor : public SVCollider {
 public:
  float height = 0.0f;
};

inline bool StubSphere::CanHandleCollision(SVCollider& other) {
  return dynamic_cast<StubSphere*>(&other) || dynamic_cast<StubFloor*>(&other);
}

inline int StubSphere::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  tests += 1;
  Vec3 p = transform().position();
  SVContactGeom g;
  if (auto* floor = dynamic_cast<StubFloor*>(&other)) {
    g.depth = radius - (p.y - floor->height);
    g.normal = Vec3{0, 1, 0};
    g.pos = Vec3{p.x, floor->height, p.z};
  } else {
    auto& s = static_cast<StubSphere&>(other);
    Vec3 d = p - s.transform().position();
    float dist = d.magnitude();
    g.depth = radius + s.radius - dist;
    g.normal = dist > 0 ? d / dist : Vec3{0, 1, 0};
    g.pos = s.transform().position() + g.normal * (s.radius - 0.5f * g.depth);
  }
  if (!(g.depth > 0)) return 0;
  contactGeoms.push_back(g);
  return 1;
}

// Reports every pair of the world's colliders once per fixed step, after the
// world's pass (as the host's overlap detection does), with the collider's
// own pairing rules: no static pairs, no pairs within a body, none across a
// joint unless the world allows it.
class StubBroadphase : public host::Component {
 public:
  bool reportTwice = false;  // each pair reported by both colliders, as the host does
  void OnFixedStep() override {
    SVEngine* world = SVEngine::Instance();
    if (!world) return;
    const auto all = world->Colliders();
    std::vector<SVCollider*> cs(all.begin(), all.end());
    for (std::size_t i = 0; i < cs.size(); ++i)
      for (std::size_t j = i + 1; j < cs.size(); ++j) {
        SVRigidbody* a = cs[i]->svRigidbody.get();
        SVRigidbody* b = cs[j]->svRigidbody.get();
        if (a == b) continue;
        if (!world->collisionBetweenConnectedBodies && SVRigidbody::AreConnected(a, b)) continue;
        world->RegisterCollision(cs[i], cs[j]);
        if (reportTwice) world->RegisterCollision(cs[j], cs[i]);
      }
  }
};

// A joint whose row count and rows come from the test.
class ScriptedJoint : public SVJoint {
 public:
  int rows = 0;
  std::function<void(ScriptedJoint&, ConstraintRows)> fill;
  int info2Calls = 0;
  const Constraint* firstRow = nullptr;  // where the rows of the last getInfo2 started
  float fps = 0.0f;                      // the step context's rate seen by the last getInfo2
  int firstBodyIndex = -2, secondBodyIndex = -2;  // island indices seen during the solve

  void getInfo1(Info1& info) override { info.m = rows; }
  void getInfo2(ConstraintRows J, const StepContext& step) override {
    info2Calls += 1;
    fps = step.fps;
    firstRow = J.data();
    firstBodyIndex = FirstBody() ? FirstBody()->tag : -1;
    secondBodyIndex = SecondBody() ? SecondBody()->tag : -1;
    if (fill) fill(*this, J);
  }
  void InitAfterResetScales() override {}
};

// A headless host with a world object (the world plus its default surface).
struct WorldFixture {
  host::HeadlessHost host;
  SVEngine* world = nullptr;

  WorldFixture() {
    RegisterEngineTypes();
    host::SceneObject* w = host.Create("World");
    w->AddComponent<SVSurfaceParameters>();
    world = w->AddComponent<SVEngine>();
  }

  // A body at pos; with mass > 0 it gets that mass as a unit-size box.
  SVRigidbody* Body(const std::string& name, Vec3 pos, float mass = 0.0f, host::Transform* parent = nullptr) {
    host::SceneObject* o = host.Create(name, parent);
    o->transform().SetPosition(pos);
    auto* b = o->AddComponent<SVRigidbody>();
    if (mass > 0) {
      b->massFromAttachedMassBehaviours = false;
      b->mass.SetBoxTotal(mass, Vec3{1, 1, 1});
    }
    return b;
  }

  StubSphere* Sphere(SVRigidbody* body, float radius) {
    auto* s = body->sceneObject().AddComponent<StubSphere>();
    s->radius = radius;
    s->SetSVRigidbody(body);
    return s;
  }

  StubFloor* Floor(float height = 0.0f) {
    host::SceneObject* o = host.Create("Floor");
    auto* f = o->AddComponent<StubFloor>();
    f->height = height;
    return f;
  }

  StubBroadphase* Broadphase() { return host.Create("Broadphase")->AddComponent<StubBroadphase>(); }

  void Step(int n = 1) { host.Step(n); }
};

}  // namespace SV::testing
