// solvane-demos: opens a scene file in a window to watch, pause, step and
// inspect the physics.
//
//   solvane-demos [SCENE.json] [--paused] [--draw-physics] [--inspector]
//                 [--select NAME] [--scene-camera] [--log | --log-folder DIR]
//                 [--real-clock] [--input FILE] [window options]
//
// Window options: --frames N, --screenshot PATH, --width W, --height H,
// --hidden, --fullscreen, --no-vsync, --no-audio. With --frames the program
// stops after N frames, advancing time by 1/60 s per frame.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>

#include "DemoMenu.h"
#include "Viewer.h"
#include "demos/DemoTypes.h"
#include "demos/DemoTools.h"
#include "demos/PhysicsHand.h"
#include "engine/collision/SVRayCollider.h"
#include "host/render/LineDisplay.h"
#include "engine/EngineTypes.h"
#include "engine/debug/FileLogger.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/app/HostTypes.h"
#include "host/input/ScriptedInput.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/window/WindowArgs.h"
#include "host/window/WindowBackend.h"

namespace {

// The viewer's own tools (the demo list, the buttons of its panel) are ImGui
// windows, which follow the window system's pointer, not Input. A scripted
// pointer position and button are therefore also played to the window: the
// pointer is moved there and the button event queued, so a script can click
// through the demo list as a player would.
class ScriptedPointerMirror {
 public:
  explicit ScriptedPointerMirror(const host::ScriptedInput& script) : script_(script) {}

  void Apply(SDL_Window* window) {
    const auto& events = script_.events();
    const std::int64_t frame = script_.frame();
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    for (; next_ < events.size() && events[next_].frame <= frame; ++next_) {
      const host::ScriptedEvent& e = events[next_];
      if (!window) continue;
      if (e.mouse) {
        // Input counts pixels from the bottom left, the window from the top left.
        x_ = int(e.mouse->x);
        y_ = h - 1 - int(e.mouse->y);
        SDL_WarpMouseInWindow(window, x_, y_);
      }
      if (!e.key) continue;
      const int button = int(*e.key) - int(host::KeyCode::Mouse0);
      if (button < 0 || button >= host::kMouseButtonCount) continue;
      static constexpr Uint8 kSdlButton[host::kMouseButtonCount] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT,
                                                                    SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
      SDL_Event ev{};
      ev.type = e.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      ev.button.windowID = SDL_GetWindowID(window);
      ev.button.button = kSdlButton[button];
      ev.button.state = e.down ? SDL_PRESSED : SDL_RELEASED;
      ev.button.clicks = 1;
      ev.button.x = x_;
      ev.button.y = y_;
      SDL_PushEvent(&ev);
    }
  }

 private:
  const host::ScriptedInput& script_;
  std::size_t next_ = 0;
  int x_ = 0, y_ = 0;
};

constexpr const char* kUsage =
    "usage: solvane-demos [SCENE.json] [--paused] [--draw-physics] [--inspector]\n"
    "                     [--select NAME] [--scene-camera] [--log | --log-folder DIR]\n"
    "                     [--real-clock] [--input FILE]\n"
    "                     [--frames N] [--screenshot PATH] [--width W] [--height H]\n"
    "                     [--hidden] [--fullscreen] [--no-vsync] [--no-audio]\n"
    "\n"
    "Opens a scene file with a free camera; without one, a list of the demo\n"
    "scenes to choose from (F1 brings the list back). Space pauses, N steps once, P toggles physics drawing, Tab the\n"
    "inspector, F12 writes a screenshot. --log writes the host log to a file in\n"
    "the program's state folder ($XDG_STATE_HOME/solvane), --log-folder to DIR.\n"
    "--real-clock keeps real time with --frames (profiler times are then real,\n"
    "the picture no longer the same every run). --input FILE replays scripted key\n"
    "and mouse events (see README, \"Scripted input\") at the start of given frames.\n";

}  // namespace

int main(int argc, char** argv) {
  host::WindowArgs args;
  std::vector<std::string> rest;
  std::string error;
  if (!host::WindowArgs::Parse(argc, argv, args, rest, error)) {
    std::fprintf(stderr, "solvane-demos: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  viewer::ViewerOptions options;
  bool logToFile = false;
  bool realClock = false;
  std::string logFolder;
  std::string inputFile;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--paused") {
      options.paused = true;
    } else if (a == "--draw-physics") {
      options.drawPhysics = true;
    } else if (a == "--inspector") {
      options.inspector = true;
    } else if (a == "--scene-camera") {
      options.sceneCamera = true;
    } else if (a == "--real-clock") {
      realClock = true;
    } else if (a == "--log") {
      logToFile = true;
    } else if (a == "--log-folder" && i + 1 < rest.size()) {
      logToFile = true;
      logFolder = rest[++i];
    } else if (a == "--input" && i + 1 < rest.size()) {
      inputFile = rest[++i];
    } else if (a == "--select" && i + 1 < rest.size()) {
      options.select = rest[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "solvane-demos: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (options.scenePath.empty()) {
      options.scenePath = a;
    } else {
      std::fprintf(stderr, "solvane-demos: more than one scene given\n%s", kUsage);
      return 2;
    }
  }
  viewer::DemoMenu menu;
  menu.open = options.scenePath.empty();  // no scene given: choose one from the list

  host::ScriptedInput script;
  if (!inputFile.empty() && !script.Load(inputFile, error)) {
    std::fprintf(stderr, "solvane-demos: --input %s\n", error.c_str());
    return 2;
  }
  host::RegisterHostTypes();
  SV::RegisterEngineTypes();
  SV::RegisterDemoTypes();
  SV::RegisterDemoTools();

  args.window.title = "Solvane demos";
  if (!menu.open) args.window.title += " - " + std::filesystem::path(options.scenePath).filename().string();
  std::unique_ptr<host::WindowBackend> window = host::WindowBackend::Create(args.window, &error);
  if (!window) {
    std::fprintf(stderr, "solvane-demos: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  host::ManualClock clock;
  host::ApplicationOptions appOptions;
  appOptions.backend = window.get();
  if (args.frameTime > 0.0f && !realClock) appOptions.clock = &clock;
  host::Application app(appOptions);
  ScriptedPointerMirror pointer(script);
  if (!inputFile.empty())
    app.onFrameStart = [&script, &pointer, &window](host::Application&) {
      pointer.Apply(window->window());  // before the script counts the frame
      script.ApplyNextFrame();
    };

  // The viewer's objects live across scene loads (reloading keeps the view).
  host::SceneObject* root = host::SceneObject::CreateIn(app.CreateScene("viewer"), "Viewer");
  root->hideFlags = host::HideFlags::HideInHierarchy;
  host::SceneObject::DontDestroyOnLoad(root);
  host::SceneObject* camObject = host::SceneObject::Create("Viewer Camera", &root->transform());
  camObject->tag = "MainCamera";
  auto* camera = camObject->AddComponent<host::Camera>();
  camera->farClipPlane = 2000.0f;
  auto* freeCamera = camObject->AddComponent<viewer::FreeCamera>();
  // The mouse hand: left drag pulls engine and host bodies in every scene.
  host::SceneObject* handObject = host::SceneObject::Create("Mouse Hand", &root->transform());
  handObject->AddComponent<SV::SVRayCollider>()->length = camera->farClipPlane;
  handObject->AddComponent<host::LineDisplay>()->SetColor(host::Color::white());
  auto* hand = handObject->AddComponent<SV::PhysicsHand>();
  hand->force = 60.0f;  // lifts a unit-mass body with a sag of g / 60 (about 0.16 m)
  hand->friction = 6.0f;
  auto* v = root->AddComponent<viewer::Viewer>();
  v->options = options;
  v->window = window.get();
  v->camera = camera;
  v->freeCamera = freeCamera;
  v->mouseHand = hand;
  window->onImGui = [v, &menu](host::Application& a) {
    v->DrawUi(a);
    menu.Draw(*v);
  };
  if (logToFile) {
    auto* logger = root->AddComponent<SV::FileLogger>();
    logger->folder = logFolder;
    std::fprintf(stderr, "solvane-demos: logging to %s\n", logger->logName().string().c_str());
  }

  if (!menu.open && !v->LoadScene()) {
    std::fprintf(stderr, "solvane-demos: the scene was refused (see the log above)\n");
    return 2;
  }
  int status = host::RunWindowed(app, *window, args, realClock ? nullptr : &clock);
  window->onImGui = nullptr;
  return status;
}
