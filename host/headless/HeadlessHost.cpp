/*
 * Runs an Application on simulated time: each step moves the manual clock first and then runs one
 * frame, so the frame sees the new time. Nothing waits for real time.
 */
#include "host/headless/HeadlessHost.h"

#include "host/app/HostTypes.h"
#include "host/headless/HeadlessBackend.h"
#include "host/scene/SceneFile.h"
#include "host/services/Log.h"

namespace host {

HeadlessHost::HeadlessHost(ApplicationOptions options) {
  RegisterHostTypes();
  options.clock = &clock_;
  // A backend passed in by the caller is used as it is and not owned here; backend_ then stays
  // null.
  if (!options.backend) {
    backend_ = std::make_unique<HeadlessBackend>();
    options.backend = backend_.get();
  }
  app_ = std::make_unique<Application>(std::move(options));
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Step(int frames) {
  for (int i = 0; i < frames; ++i) {
    // Read again for each frame, so a step length changed during one frame applies from the next.
    clock_.Advance(app_->time().fixedDeltaTime);
    app_->RunFrame();
  }
}

void HeadlessHost::StepFrames(int frames, double frameSeconds) {
  for (int i = 0; i < frames; ++i) {
    clock_.Advance(frameSeconds);
    app_->RunFrame();
  }
}

SceneObject* HeadlessHost::Create(std::string name, Transform* parent) {
  if (parent) return SceneObject::Create(std::move(name), parent);
  return SceneObject::CreateIn(app_->activeScene(), std::move(name));
}

Scene& HeadlessHost::Load(std::string name, const std::function<void(Scene&)>& build) {
  auto scene = std::make_unique<Scene>(std::move(name), -1);
  if (build) build(*scene);
  return *app_->LoadScene(std::move(scene));
}

Scene* HeadlessHost::LoadJson(const std::string& json, std::string* error, std::string name) {
  std::string why;
  std::unique_ptr<Scene> scene = ReadSceneJson(json, name + ".scene.json", name, -1, why);
  if (!scene) {
    // Logged even when the caller passes no error string. Returning here leaves the loaded scenes
    // untouched, as LoadScene is not reached.
    Log::Error("LoadJson: " + why);
    if (error) *error = why;
    return nullptr;
  }
  return app_->LoadScene(std::move(scene));
}

}  // namespace host
