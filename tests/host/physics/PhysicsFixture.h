/*
 * Gives physics tests a headless host, short helpers for building objects, and a record of what
 * the engine reports. A test builds its scene, attaches listeners, runs fixed steps and then
 * compares the lines taken from the log. The listeners of one test write to the same log, so the
 * order of reports across objects can be checked too.
 */
#pragma once
// Scenes of host volumes and bodies for the physics tests, and a listener
// that writes every report it gets as "<object>.<Report>:<other object>".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/headless/HeadlessHost.h"
#include "host/physics/HostBody.h"
#include "host/physics/HostCollision.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Volume.h"
#include "host/scene/SceneObject.h"

namespace host::test {

using Lines = std::vector<std::string>;

struct ReportLog {
  Lines lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
  // The lines since the last call.
  Lines Take() {
    // Swapping with an empty list hands over the lines and clears the log in one go, so the next
    // call returns only what came in since.
    Lines out;
    out.swap(lines);
    return out;
  }
};

class Listener : public Component {
 public:
  explicit Listener(ReportLog& log) : log_(log) {}

  // Optional hooks for a test to act in the middle of a report. The line is logged first, so it
  // comes before whatever the hook sets off.
  std::function<void(Volume&)> onBegin, onStay;
  std::vector<HostCollision> collisions;

  void OnOverlapBegin(Volume& other) override {
    Add("Begin", other);
    if (onBegin) onBegin(other);
  }
  void OnOverlapStay(Volume& other) override {
    Add("Stay", other);
    if (onStay) onStay(other);
  }
  void OnOverlapEnd(Volume& other) override { Add("End", other); }
  void OnHostCollision(const HostCollision& c) override {
    // Copied, so a test can look at the contacts after the step. The scene object in it is held by
    // pointer and must still exist when it is read.
    collisions.push_back(c);
    log_.Add(sceneObject().name + ".Collision:" + c.sceneObject->name);
  }

 private:
  void Add(const char* what, Volume& other) {
    log_.Add(sceneObject().name + "." + what + ":" + other.sceneObject().name);
  }
  ReportLog& log_;
};

class PhysicsTest : public ::testing::Test {
 protected:
  explicit PhysicsTest(ApplicationOptions options = {}) : host(std::move(options)) {}

  PhysicsWorld& physics() { return host.scene().physics(); }
  float dt() { return host.app().time().fixedDeltaTime; }

  // The position is set after parenting and is in world space: a child created at (7, 0, 0) under
  // a root at x = 5 sits 2 units from it.
  SceneObject* Object(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
    SceneObject* o = host.Create(name, parent);
    o->transform().SetPosition(position);
    return o;
  }
  // Without a call to Body the box has no body of its own, which makes it fixed scenery.
  SceneObject* Box(const std::string& name, const Vec3& position, const Vec3& size, bool trigger = false) {
    SceneObject* o = Object(name, position);
    auto* v = o->AddComponent<BoxVolume>();
    v->size = size;
    v->isTrigger = trigger;
    return o;
  }
  SceneObject* Sphere(const std::string& name, const Vec3& position, float radius, bool trigger = false) {
    SceneObject* o = Object(name, position);
    auto* v = o->AddComponent<SphereVolume>();
    v->radius = radius;
    v->isTrigger = trigger;
    return o;
  }
  // Add the body to the object that holds the volume or to a parent of it; a volume joins the
  // nearest body at or above it.
  static HostBody* Body(SceneObject* o, bool kinematic = false, float mass = 1.0f) {
    auto* b = o->AddComponent<HostBody>();
    b->isKinematic = kinematic;
    b->mass = mass;
    return b;
  }
  Listener* Listen(SceneObject* o) { return o->AddComponent<Listener>(log); }
  // Runs fixed steps, one per frame.
  void Steps(int n) { host.Step(n); }

  HeadlessHost host;
  ReportLog log;
};

}  // namespace host::test
