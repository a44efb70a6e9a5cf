#pragma once
// A live headless scene with a world (and optionally its surface) and helpers
// that build collider objects the way a scene file would: an optional body,
// the host volume of the broad phase and the collider.
#include <gtest/gtest.h>

#include <string>

#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVCollision.h"
#include "engine/collision/SVContact.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/collision/SVSurfaceParameters.h"
#include "engine/collision/SVWheelCollider.h"
#include "engine/core/SVEngine.h"
#include "host/headless/HeadlessHost.h"
#include "host/physics/Volume.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV::testing {

using host::Quat;

class CollisionScene : public ::testing::Test {
 protected:
  host::HeadlessHost host;
  SVEngine* world = nullptr;
  SVSurfaceParameters* surface = nullptr;

  // withSurface = false leaves the world's object without a surface component.
  void MakeWorld(bool withSurface = true) {
    host::Log::SetEchoToStderr(false);
    host::SceneObject* w = host.Create("World");
    world = w->AddComponent<SVEngine>();
    if (withSurface) {
      surface = w->AddComponent<SVSurfaceParameters>();
      world->SetDefaultSurface(surface);
    }
  }
  void SetUp() override { MakeWorld(); }

  host::SceneObject* Object(const std::string& name, const Vec3& pos, const Quat& rot = Quat::identity(),
                            host::Transform* parent = nullptr) {
    host::SceneObject* o = host.Create(name, parent);
    o->transform().SetPositionAndRotation(pos, rot);
    return o;
  }

  // A body on its own object: add it before the colliders below it.
  SVRigidbody* Body(host::SceneObject* o) { return o->AddComponent<SVRigidbody>(); }

  template <class C>
  C* AddCollider(host::SceneObject* o) {
    return o->AddComponent<C>();
  }

  SVSphereCollider* Sphere(const std::string& name, const Vec3& pos, float radius, bool body = true,
                           host::Transform* parent = nullptr) {
    host::SceneObject* o = Object(name, pos, Quat::identity(), parent);
    if (body) Body(o);
    o->AddComponent<host::SphereVolume>()->radius = radius;
    auto* s = o->AddComponent<SVSphereCollider>();
    s->radius = radius;
    return s;
  }

  SVBoxCollider* Box(const std::string& name, const Vec3& pos, const Vec3& size, const Quat& rot = Quat::identity(),
                     bool body = true) {
    host::SceneObject* o = Object(name, pos, rot);
    if (body) Body(o);
    o->AddComponent<host::BoxVolume>()->size = size;
    auto* b = o->AddComponent<SVBoxCollider>();
    b->size = size;
    return b;
  }

  // A static plane through pos with the given up axis; its volume covers the
  // slab one unit below it.
  SVPlaneCollider* Plane(const std::string& name, const Vec3& pos, const Quat& rot = Quat::identity()) {
    host::SceneObject* o = Object(name, pos, rot);
    auto* v = o->AddComponent<host::BoxVolume>();
    v->size = {100, 1, 100};
    v->center = {0, -0.5f, 0};
    return o->AddComponent<SVPlaneCollider>();
  }

  SVRayCollider* Ray(const std::string& name, const Vec3& pos, const Vec3& dir, float length, bool body = false) {
    host::SceneObject* o = Object(name, pos, Quat::LookRotation(dir));
    if (body) Body(o);
    auto* v = o->AddComponent<host::BoxVolume>();
    v->size = {0.05f, 0.05f, length};
    v->center = {0, 0, length / 2};
    auto* r = o->AddComponent<SVRayCollider>();
    r->length = length;
    return r;
  }

  // A wheel with its broad-phase sphere; the axle is the object's local Z.
  SVWheelCollider* Wheel(const std::string& name, const Vec3& pos, float r, float s, const Quat& rot = Quat::identity(),
                         bool body = true) {
    host::SceneObject* o = Object(name, pos, rot);
    if (body) Body(o);
    o->AddComponent<host::SphereVolume>()->radius = r + s;
    auto* w = o->AddComponent<SVWheelCollider>();
    w->r = r;
    w->s = s;
    return w;
  }

  static host::Volume& VolumeOf(SVCollider& c) { return *c.sceneObject().GetComponent<host::Volume>(); }

  // The host's overlap report of b to a.
  static void Report(SVCollider& a, SVCollider& b) { a.OnOverlapBegin(VolumeOf(b)); }
};

}  // namespace SV::testing
