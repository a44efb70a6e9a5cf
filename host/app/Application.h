#pragma once
// The running host: clock, frame loop, loaded scenes, project settings and
// services. One Application is current at a time (tests make their own).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Clock.h"
#include "host/app/ProjectSettings.h"
#include "host/scene/Scene.h"

namespace host {

class Backend;

struct ApplicationOptions {
  std::string assetsDir = SOLVANE_ASSETS_DIR;  // folder holding project.json and scenes/
  std::string applicationId = "solvane";        // names the stored-settings folder
  Clock* clock = nullptr;                       // null: the system clock
  Backend* backend = nullptr;                   // null: headless
};

class Application {
 public:
  explicit Application(ApplicationOptions options = {});
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Current();
  static bool HasCurrent();

  const ProjectSettings& project() const { return project_; }
  const ApplicationOptions& options() const { return options_; }

  // One frame of the loop: input, fixed steps, frame hooks, routines and delayed
  // calls, after-frame hooks, render and GUI, end-of-frame routines, deferred
  // destruction and scene switches.
  void RunFrame();
  // Runs frames until Quit is called or frames run out (frames < 0: no limit).
  void Run(int frames = -1);
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Scenes. Loading replaces every loaded scene except objects kept alive
  // across loads; it takes effect at the end of the current frame, or at once
  // when no frame is running. Returns false (and logs) for an unknown scene.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Loads a scene file at once, outside the build list; refused whole on error.
  Scene* LoadSceneFile(const std::string& path, std::string* error = nullptr);
  // An empty scene built in code, made active.
  Scene& CreateScene(std::string name);
  Scene& activeScene();
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }

 private:
  friend class SceneObject;
  friend class Scene;
  ApplicationOptions options_;
  ProjectSettings project_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // [0] is the kept-alive scene
  bool quitRequested_ = false;
};

}  // namespace host
