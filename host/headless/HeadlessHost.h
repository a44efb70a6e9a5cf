#pragma once
// Test fixture helper: an Application on a hand-driven clock and the headless
// backend, with one-line scene building.
//
//   HeadlessHost host;
//   auto* body = host.Spawn<MyBody>("Box");
//   host.Step(50);   // 50 frames, one fixed step each
#include <functional>
#include <memory>
#include <string>

#include "host/app/Application.h"
#include "host/app/Backend.h"

namespace host {

class HeadlessHost {
 public:
  // The options' clock is replaced by the host's own manual clock.
  explicit HeadlessHost(ApplicationOptions options = {});
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  Application& app() { return *app_; }
  ManualClock& clock() { return clock_; }
  Scene& scene() { return app_->activeScene(); }

  // Runs frames, each after advancing the clock by the current fixed step
  // length (so each frame runs one fixed step at time scale 1).
  void Step(int frames = 1);
  // Runs frames of a given real length.
  void StepFrames(int frames, double frameSeconds);

  // A new object in the active scene (live: hooks run as components are added).
  SceneObject* Create(std::string name, Transform* parent = nullptr);
  // A new object carrying one new component.
  template <class T, class... Args>
  T* Spawn(std::string name, Args&&... args) {
    return Create(std::move(name))->template AddComponent<T>(std::forward<Args>(args)...);
  }

  // Builds a dormant scene in code and loads it the way a scene file loads,
  // replacing the loaded scenes: OnCreate / OnEnable run after build returns,
  // in execution order, then hierarchy order.
  Scene& Load(std::string name, const std::function<void(Scene&)>& build);
  // Loads a scene from JSON text (the scene file format); null and the
  // reason in error when it is refused.
  Scene* LoadJson(const std::string& json, std::string* error = nullptr, std::string name = "test");

 private:
  ManualClock clock_;
  std::unique_ptr<Backend> backend_;  // before app_: outlives it
  std::unique_ptr<Application> app_;
};

}  // namespace host
