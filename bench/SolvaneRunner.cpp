// The measured side: the same scene as a host scene file, stepped through the
// host's frame loop (so the host's overlap pass, Solvane's broad phase, is
// part of every step, as it is in a game).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench/Runner.h"
#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVCollision.h"
#include "engine/collision/SVContactGeom.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "host/media/Mesh.h"
#include "engine/core/PassTimings.h"
#include "engine/core/QuickStep.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/SVBall.h"
#include "engine/joints/SVHinge.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/app/HostTypes.h"
#include "host/scene/SceneFile.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace bench {

namespace {

using nlohmann::json;

json Arr(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
json Arr(const Quat& q) { return json::array({q.x, q.y, q.z, q.w}); }

json Component(const char* type, json fields = json::object()) {
  return json{{"type", type}, {"fields", std::move(fields)}};
}

json SceneJson(const SceneDesc& s, int iterations) {
  json objects = json::array();
  // Hard contacts with Coulomb friction bounded by the normal force, no bounce:
  // the contact model Bullet uses by default.
  json world = {{"name", "World"},
                {"components",
                 json::array({Component("SV.SVSurfaceParameters",
                                        {{"mode", int(2048 | 4096)}, {"mu", s.friction}, {"bounce", s.restitution}}),
                              Component("SV.SVEngine", {{"numIterations", iterations},
                                                         {"Gravity", Arr(s.gravity)},
                                                         {"threadCount", s.solverThreads}}),
                              Component("SV.SVTimeSettings", {{"fixedDeltaTime", s.dt}})})}};
  objects.push_back(world);
  for (size_t i = 0; i < s.bodies.size(); ++i) {
    const BodyDesc& b = s.bodies[i];
    json comps = json::array();
    switch (b.shape) {
      case Shape::Box:
        comps.push_back(Component("host.BoxVolume", {{"size", Arr(b.size)}, {"isTrigger", true}}));
        comps.push_back(Component("SV.SVBoxCollider"));
        break;
      case Shape::Sphere:
        comps.push_back(Component("host.SphereVolume", {{"radius", b.size.x}, {"isTrigger", true}}));
        comps.push_back(Component("SV.SVSphereCollider"));
        break;
      case Shape::Mesh: {
        // The host box around the mesh is its broad-phase volume; the
        // collision data is built in code after loading.
        Vec3 lo = s.mesh.vertices[0], hi = lo;
        for (const Vec3& v : s.mesh.vertices) {
          lo = Vec3::Min(lo, v);
          hi = Vec3::Max(hi, v);
        }
        comps.push_back(Component("host.BoxVolume", {{"size", Arr(hi - lo)}, {"center", Arr((lo + hi) * 0.5f)}, {"isTrigger", true}}));
        comps.push_back(Component("SV.SVTrimeshCollider"));
        break;
      }
      case Shape::Plane:
        // The plane is infinite; its host volume only has to reach every body.
        comps.push_back(Component("host.BoxVolume", {{"size", Arr(Vec3{4000, 0.2f, 4000})}, {"center", Arr(Vec3{0, -0.1f, 0})}, {"isTrigger", true}}));
        comps.push_back(Component("SV.SVPlaneCollider"));
        break;
    }
    if (b.mass > 0.0f) {
      comps.push_back(Component("SV.SVMassBehaviour", {{"computeMode", 1}, {"value", b.mass}}));
      json body = json::object();
      if (!s.sleeping) body["autoDisable"] = {{"enabled", false}};
      comps.push_back(Component("SV.SVRigidbody", body));
    }
    json o = {{"name", "Body " + std::to_string(i)},
              {"position", Arr(b.pos)},
              {"rotation", Arr(b.rot)},
              {"components", comps}};
    objects.push_back(o);
  }
  for (size_t i = 0; i < s.joints.size(); ++i) {
    const JointDesc& j = s.joints[i];
    json fields = {{"body1", {{"ref", "Body " + std::to_string(j.a)}}}};
    if (j.b >= 0) fields["body0"] = {{"ref", "Body " + std::to_string(j.b)}};
    const char* type = "SV.SVBall";
    if (j.kind == JointKind::Hinge) {
      type = "SV.SVHinge";
      fields["axis"] = j.axis == 0 ? "X" : (j.axis == 1 ? "Y" : "Z");
      // Stops in degrees.
      if (j.lo <= j.hi) fields["limot"] = {{"lostop", j.lo * 57.29578f}, {"histop", j.hi * 57.29578f}};
    }
    objects.push_back({{"name", "Joint " + std::to_string(i)},
                       {"position", Arr(j.anchor)},
                       {"components", json::array({Component(type, fields)})}});
  }
  return json{{"objects", objects}};
}

class SolvaneRunner final : public Runner {
 public:
  void Build(const SceneDesc& scene, int iterations) override {
    host::Log::SetEchoToStderr(false);
    host::ApplicationOptions options;
    options.clock = &clock_;
    app_ = std::make_unique<host::Application>(options);
    host::RegisterHostTypes();  // no backend here to do it
    SV::RegisterEngineTypes();
    std::string error;
    inTurn_ = scene.solverThreads == 1;
    // The scene's text alone is kept while it is read (as a game reads a
    // file): the description's own tree would otherwise stay beside the
    // reader's and set the peak memory of scenes with many bodies.
    std::string text = SceneJson(scene, iterations).dump();
    auto loaded = host::ReadSceneJson(text, "bench", "bench", 0, error);
    text = std::string();
    if (!loaded) {
      std::fprintf(stderr, "bench scene refused: %s\n", error.c_str());
      std::abort();
    }
    app_->ActivateScene(std::move(loaded));
    if (!scene.mesh.triangles.empty()) {
      auto mesh = std::make_shared<host::Mesh>();
      mesh->SetVertices(scene.mesh.vertices);
      mesh->SetTriangles(scene.mesh.triangles);
      auto data = std::make_shared<SV::SVTrimeshData>();
      data->mesh = mesh;
      data->CreateFromMesh(nullptr);
      for (size_t i = 0; i < scene.bodies.size(); ++i)
        if (scene.bodies[i].shape == Shape::Mesh)
          app_->activeScene().FindByPath("Body " + std::to_string(i))->GetComponent<SV::SVTrimeshCollider>()->data = data;
    }
    dt_ = scene.dt;
    host::Time::SetFixedDeltaTime(dt_);
    for (const BodyDesc& b : scene.bodies) masses_.push_back(b.mass);
    // The first frame runs the set-up (start hooks, mass, colliders).
    Step();
    for (size_t i = 0; i < scene.bodies.size(); ++i) {
      auto* o = app_->activeScene().FindByPath("Body " + std::to_string(i));
      bodies_.push_back(o ? o->GetComponent<SV::SVRigidbody>() : nullptr);
      objects_.push_back(o);
    }
  }

  // One frame of exactly one fixed step.
  void Step() override {
    clock_.Advance(dt_);
    auto t0 = std::chrono::steady_clock::now();
    app_->RunFrame();
    frameSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  void SetSolverThreads(int threads) override {
    if (SV::SVEngine* world = SV::SVEngine::Instance()) world->threadCount = threads;
  }

  void ResetSplit(bool profile) override {
    SV::PassTimings::Instance().enabled = profile;
    SV::PassTimings::Instance().Reset();
    frameSeconds_ = 0;
  }

  // The host frame, less the engine's pass and pair tests, is mostly the
  // host's overlap pass (its broad phase and the reports).
  PassSplit Split() override {
    const SV::PassTimings& t = SV::PassTimings::Instance();
    PassSplit s;
    if (!t.enabled) return s;
    s.parts = {{"overlap reports", frameSeconds_ - t.pass - t.pairTests},
               {"pair tests", t.pairTests},
               {"island search", t.islands - t.solver},
               {"solver rows", t.solver - t.solverSweeps},
               {"solver sweeps", t.solverSweeps},
               {"integration", t.integration},
               {"other pass work", t.pass - t.islands - t.integration}};
    s.rowSweeps = t.rowSweeps;
    if (!inTurn_) {
      // Islands solved at once are timed as one section; the search also
      // counts their rows and takes their shuffle draws.
      s.parts[2].first = "island search, rows counted, draws";
      s.parts[3].first = "islands solved at once";
      s.parts.erase(s.parts.begin() + 4);
    }
    return s;
  }

  float DeepestPenetration() override {
    float deepest = 0.0f;
    auto* world = SV::SVEngine::Instance();
    if (!world) return 0.0f;
    for (SV::SVCollision* c : world->Collisions())
      for (const SV::SVContactGeom& g : c->contactGeoms) deepest = std::max(deepest, g.depth);
    return deepest;
  }

  int ContactPoints() override {
    int points = 0;
    if (auto* world = SV::SVEngine::Instance())
      for (SV::SVCollision* c : world->Collisions()) points += int(c->contactGeoms.size());
    return points;
  }

  Vec3 BodyPosition(int index) override {
    return objects_[index] ? objects_[index]->transform().position() : Vec3{};
  }

  float JointError() override {
    float worst = 0.0f;
    SV::SVEngine* world = SV::SVEngine::Instance();
    if (!world) return 0.0f;
    for (SV::SVJoint* j : world->Joints()) {
      const SV::SVRigidbody* b1 = j->FirstBody();
      const SV::SVRigidbody* b2 = j->SecondBody();
      Vec3 a1, a0;
      if (auto* h = dynamic_cast<SV::SVHinge*>(j)) {
        a1 = h->anchor1_;
        a0 = h->anchor0_;
      } else if (auto* b = dynamic_cast<SV::SVBall*>(j)) {
        a1 = b->anchor1_;
        a0 = b->anchor0_;
      } else {
        continue;
      }
      Vec3 p1 = b1->transform().TransformPoint(a1);
      Vec3 p2 = b2 ? b2->transform().TransformPoint(a0) : j->transform().position();
      worst = std::max(worst, Vec3::Distance(p1, p2));
    }
    return worst;
  }

  float KineticEnergy() override {
    double e = 0.0;
    for (SV::SVRigidbody* b : bodies_) {
      if (!b) continue;
      const auto& v = b->velocities.current;
      // I·w in world axes from the body's world inertia.
      Vec3 w = v.angular;
      host::Quat q = b->transform().rotation();
      Vec3 wl = host::Quat::Inverse(q) * w;
      const host::Mat4& I = b->mass.I;
      Vec3 Iw{I(0, 0) * wl.x + I(0, 1) * wl.y + I(0, 2) * wl.z, I(1, 0) * wl.x + I(1, 1) * wl.y + I(1, 2) * wl.z,
              I(2, 0) * wl.x + I(2, 1) * wl.y + I(2, 2) * wl.z};
      e += 0.5 * b->mass.mass * v.linear.sqrMagnitude() + 0.5 * Vec3::Dot(wl, Iw);
    }
    return float(e);
  }

 private:
  host::ManualClock clock_;
  std::unique_ptr<host::Application> app_;
  std::vector<SV::SVRigidbody*> bodies_;
  std::vector<host::SceneObject*> objects_;
  std::vector<float> masses_;
  float dt_ = 0.02f;
  double frameSeconds_ = 0;
  bool inTurn_ = true;  // islands solved one after another (threadCount 1)
};

}  // namespace

std::unique_ptr<Runner> MakeSolvaneRunner() { return std::make_unique<SolvaneRunner>(); }

bool SetSolvaneSweepKernel(const std::string& name) {
  if (name == "automatic") SV::SetSweepKernel(SV::SweepKernel::Automatic);
  else if (name == "one-row") SV::SetSweepKernel(SV::SweepKernel::OneRow);
  else if (name == "eight-rows") SV::SetSweepKernel(SV::SweepKernel::EightRows);
  else return false;
  return true;
}

}  // namespace bench
