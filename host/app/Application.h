#pragma once
// The running host: clock, frame loop, loaded scenes, project settings and
// services. One Application is current at a time (tests make their own).
//
//   Application app;
//   app.LoadScene("freefall");
//   app.Run();
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Clock.h"
#include "host/app/ProjectSettings.h"
#include "host/scene/Ref.h"
#include "host/scene/Scene.h"
#include "host/time/Time.h"

namespace host {

class Backend;
class Lifecycle;

struct ApplicationOptions {
  std::string assetsDir = SOLVANE_ASSETS_DIR;  // folder holding project.json and scenes/
  std::string applicationId = "solvane";        // names the stored-settings folder
  Clock* clock = nullptr;                       // null: the system clock
  Backend* backend = nullptr;                   // null: headless
};

class Application {
 public:
  // Reads <assetsDir>/project.json (problems are logged and the built-in
  // defaults used) and becomes the current application.
  explicit Application(ApplicationOptions options = {});
  // Disables and destroys every object (their hooks run), then frees them.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The newest live application (the one running a frame, while it does).
  // Current() may only be called while HasCurrent() is true.
  static Application& Current();
  static bool HasCurrent();

  const ProjectSettings& project() const { return project_; }
  const ApplicationOptions& options() const { return options_; }
  Clock& clock() const { return *clock_; }
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  // Real seconds since the application was created.
  double realtimeSinceStartup() const { return clock_->Now() - startClock_; }

  // One frame of the loop: input, fixed steps, frame hooks, routines and delayed
  // calls, after-frame hooks, render and GUI, end-of-frame routines, deferred
  // destruction and scene switches.
  void RunFrame();
  // Called at the start of every frame, before the backend reads its events
  // (scripted input feeds Input here).
  std::function<void(Application&)> onFrameStart;
  // Runs frames until Quit is called or frames run out (frames < 0: no limit).
  void Run(int frames = -1);
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  bool inFrame() const { return inFrame_; }

  // Scenes. Loading replaces every loaded scene except objects kept alive
  // across loads; it takes effect at the end of the current frame, or at once
  // when called from outside a frame and outside component code (a hook or
  // routine running outside a frame gets it at the end of the next frame).
  // Returns false (and logs) for an unknown scene.
  // A scene that fails to load is logged and the loaded scenes stay.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Replaces the loaded scenes with a dormant scene already read or built (at
  // the end of the frame when called inside one). Returns that scene.
  Scene* LoadScene(std::unique_ptr<Scene> dormant);
  // Reads a scene file at once, outside the build list, and loads it as above.
  // Refused whole on error: null, with the reason in error and the log.
  Scene* LoadSceneFile(const std::string& path, std::string* error = nullptr);
  // Scenes built in code: LoadScene(name) runs build on a fresh dormant scene
  // instead of reading scenes/<name>.scene.json.
  void AddSceneBuilder(std::string name, std::function<void(Scene&)> build);
  // An empty scene built in code, added to the loaded ones and made active.
  Scene& CreateScene(std::string name);
  // Adds a dormant scene (built by the scene reader or in code) and makes it
  // active: for every component, in execution order then hierarchy order,
  // OnCreate, then OnEnable when enabled and active.
  Scene& ActivateScene(std::unique_ptr<Scene> dormant);
  // The scene new objects go to (an empty "Untitled" one is made if none is loaded).
  Scene& activeScene();
  void SetActiveScene(Scene& scene);
  // Objects kept alive across loads (DontDestroyOnLoad) live in this scene.
  Scene& keptAliveScene() { return *scenes_[0]; }
  // Every loaded scene; [0] is the kept-alive scene.
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }

  // Calls OnFocusChanged on every active component (backends call this).
  void NotifyFocusChanged(bool focused);

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Lifecycle;

  struct PendingLoad {
    std::string name;
    int buildIndex = -1;
    std::unique_ptr<Scene> scene;  // already read (LoadSceneFile)
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double due;  // game time
  };
  enum class Hook { Start, FixedStep, Frame, AfterFrame, Gui, Focus };

  void RunFixedSteps();
  void RunPendingStarts();
  void Dispatch(Hook hook, bool flag = false);
  static std::uint16_t HookBitOf(Hook hook);
  static std::size_t ListOf(Hook hook);  // index in listeners_ of a per-step hook
  void RebuildDispatchList();
  // A component enabled before its OnStart: started at the next start pass.
  void AddPendingStart(Component& c) {
    pendingStarts_.push_back(&c);
    startsPending_ = true;
  }
  // The pending starts in dispatch order (execution order, then hierarchy
  // order), into out; empties the pending list.
  void TakePendingStarts(std::vector<Component*>& out);
  void RequestDestroy(Object* target, float delay);
  void ProcessDestruction();
  void KeepAlive(SceneObject& object);
  std::unique_ptr<Scene> BuildScene(const std::string& name, int buildIndex, std::string& error);
  bool SwitchScenesNow();
  void UnloadScenes(bool includingKeptAlive);
  // Inside a frame, running load hooks or inside any component code: scene
  // switches wait.
  bool busy() const;

  ApplicationOptions options_;
  ProjectSettings project_;
  std::unique_ptr<Clock> ownClock_;
  std::unique_ptr<Backend> ownBackend_;
  Clock* clock_ = nullptr;
  Backend* backend_ = nullptr;
  Application* previous_ = nullptr;  // current application before this one

  TimeState time_;
  double startClock_ = 0.0;
  double lastFrameClock_ = 0.0;

  std::vector<std::unique_ptr<Scene>> scenes_;  // [0] is the kept-alive scene
  Scene* active_ = nullptr;
  std::map<std::string, std::function<void(Scene&)>, std::less<>> builders_;
  std::unique_ptr<PendingLoad> pendingLoad_;

  // Components whose OnEnable ran, by execution order then hierarchy order;
  // rebuilt lazily after a change.
  struct Entry {
    int order;
    std::uint16_t hooks;  // the component's HookBits, read once here
    Component* component;
  };
  std::vector<Entry> dispatch_;
  std::vector<Component*> listeners_[5];  // dispatch_'s components that override each per-step hook (ListOf)
  std::vector<Component*> snapshot_;  // the list one hook pass walks
  std::vector<Component*> scratch_;   // used while rebuilding
  struct OrderRun {
    int order;
    std::size_t first, count;
  };
  std::vector<Entry> placed_;  // used while rebuilding, then freed
  std::vector<OrderRun> runs_;  // used while rebuilding: entries of one order in a row
  // Components enabled since the last start pass and not started yet (may
  // hold repeats, and components disabled again since).
  std::vector<Component*> pendingStarts_;
  struct StartKey {
    std::size_t first, count;  // in startKeyInts_
    Component* component;
  };
  std::vector<StartKey> startKeys_;         // used while ordering the pending starts
  std::vector<int> startKeyInts_;
  std::vector<const SceneObject*> chain_;
  int dispatchDepth_ = 0;
  bool dispatchDirty_ = true;
  bool startsPending_ = false;

  std::vector<Object*> destroyQueue_;
  std::vector<DelayedDestroy> delayedDestroys_;

  bool inFrame_ = false;
  int activating_ = 0;
  bool quitRequested_ = false;
};

}  // namespace host
