// solvane-game: the drift game.
//
//   solvane-game [--settings-dir DIR] [--scene NAME] [--script FILE] [window options]
//   solvane-game --headless --script FILE [--settings-dir DIR] [--scene NAME]
//   either with [--feed-url URL]: the cross-promotion feed's address for this run
//
// The game starts with its first scene ("Start") and runs the chain through
// "Splash" and the loading bar to the "Menu". --headless runs without a
// window at 60 frames per second of game time, playing the script's steps
// (see game/ScriptRunner.h); with a window, --script plays the steps on
// screen (and "screenshot" steps write pictures), then the program ends.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/API_Manager.h"
#include "game/GameTypes.h"
#include "game/RunLog.h"
#include "game/ScriptRunner.h"
#include "game/packages/store/StorePage.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/headless/HeadlessBackend.h"
#include "host/input/Input.h"
#include "host/render/Screen.h"
#include "host/services/Log.h"
#include "host/services/StoredSettings.h"
#include "host/services/TextFile.h"
#include "host/services/WebRequest.h"
#ifdef SOLVANE_GAME_WINDOW
#include "host/window/Renderer.h"
#include "host/window/WindowArgs.h"
#include "host/window/WindowBackend.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: solvane-game [--settings-dir DIR] [--scene NAME] [--script FILE]\n"
    "                    [--frames N] [--screenshot PATH] [--width W] [--height H]\n"
    "                    [--hidden] [--fullscreen] [--no-vsync] [--no-audio]\n"
    "                    [--quality low|medium|high] [--report-frame-times]\n"
    "       solvane-game --headless --script FILE [--settings-dir DIR] [--scene NAME]\n"
    "       either with [--feed-url URL] (http or https): the promotion feed for this run\n"
    "\n"
    "Starts the drift game at its first scene (or at --scene NAME). Stored\n"
    "settings live in DIR/settings.json (default: the user's data folder).\n"
    "--headless plays a script of steps without a window and prints one JSON\n"
    "line per \"print\" step; a button that cannot be pressed ends the run\n"
    "with status 3. F11 toggles full screen, F12 writes a screenshot.\n";

constexpr const char* kFirstScene = "Start";
constexpr const char* kApplicationId = "solvane-drift";

struct GameArgs {
  bool headless = false;
  std::string script;
  std::string settingsDir;
  std::string scene = kFirstScene;
  std::optional<std::string> feedUrl;
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "solvane-game: %s\n", message.c_str());
  return 2;
}

// Scripts are small; anything larger than this is not one.
constexpr std::size_t kMaxScriptBytes = 8u << 20;

// Stored settings in DIR/settings.json, or the user's data folder.
bool OpenSettings(const GameArgs& args) {
  if (args.settingsDir.empty()) {
    host::StoredSettings::OpenForApplication(kApplicationId);
    return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(args.settingsDir, ec);
  if (!std::filesystem::is_directory(args.settingsDir, ec)) return false;
  host::StoredSettings::Open(std::filesystem::path(args.settingsDir) / "settings.json");
  return true;
}

// Loads the first scene; false with a message when the build list lacks it.
bool StartScene(host::Application& app, const std::string& scene) {
  if (app.project().SceneBuildIndex(scene) < 0) {
    std::fprintf(stderr, "solvane-game: no scene \"%s\" in the build list of assets/project.json\n", scene.c_str());
    return false;
  }
  return app.LoadScene(scene);
}

int RunHeadless(const GameArgs& args, const std::vector<game::ScriptStep>& steps) {
  game::RunLog::SetHeadless(true);
  host::Screen::SetSize(1280, 720);
  host::ManualClock clock;
  host::HeadlessBackend backend;
  host::ApplicationOptions options;
  options.clock = &clock;
  options.backend = &backend;
  options.applicationId = kApplicationId;
  host::Application app(options);
  // The window reads the project's input bindings itself; without one, here.
  host::Input::Configure(host::InputSettings::FromProjectFile(app.options().assetsDir + "/project.json"));
  if (!StartScene(app, args.scene)) return 2;
  game::ScriptRunner runner(
      app,
      [&] {
        clock.Advance(game::ScriptRunner::kFrameSeconds);
        app.RunFrame();
      },
      std::cout);
  int status = runner.Run(steps);
  if (status == 3) std::fprintf(stderr, "solvane-game: %s\n", runner.failure().c_str());
  return status;
}

#ifdef SOLVANE_GAME_WINDOW
int RunWindow(const GameArgs& args, host::WindowArgs& window, const std::vector<game::ScriptStep>* steps) {
  window.window.title = "Solvane Drift";
  // The drive is drawn at the cheap quality unless asked otherwise: it must
  // hold 60 frames per second on software renderers.
  if (!window.qualityGiven) window.window.quality = host::RenderQuality::Low;
  window.window.presentDirect = true;  // screenshots are taken by request
  std::string error;
  std::unique_ptr<host::WindowBackend> backend = host::WindowBackend::Create(window.window, &error);
  if (backend) {
    host::RenderSettings& r = backend->renderer().settings;
    r.grid = false;             // the tracks have their own ground
    r.shadowDistance = 45.0f;   // shadows around the car, not over the whole track
    r.hazeDistance = 420.0f;
  }
  if (!backend) {
    std::fprintf(stderr, "solvane-game: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  // The menu has its own floor; no editor grid under it.
  backend->renderer().settings.grid = false;
  host::ManualClock clock;
  host::ApplicationOptions options;
  options.backend = backend.get();
  options.applicationId = kApplicationId;
  const bool manual = steps || window.frameTime > 0.0f;
  if (manual) options.clock = &clock;
  host::Application app(options);
  if (!StartScene(app, args.scene)) return 2;
  if (!steps) return host::RunWindowed(app, *backend, window, &clock);
  // With --report-frame-times a scripted drive is timed frame by frame; the
  // line goes to standard error (standard output carries the print lines).
  std::vector<double> times;
  auto frame = [&] {
    clock.Advance(game::ScriptRunner::kFrameSeconds);
    auto start = std::chrono::steady_clock::now();
    app.RunFrame();
    if (window.reportFrameTimes)
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  game::ScriptRunner runner(app, frame, std::cout, [&](const std::string& path) {
    backend->RequestScreenshot(path);
    frame();
    return backend->lastScreenshot() == path;
  });
  int status = runner.Run(*steps);
  if (status == 3) std::fprintf(stderr, "solvane-game: %s\n", runner.failure().c_str());
  if (window.reportFrameTimes) {
    if (times.size() > 60) times.erase(times.begin(), times.begin() + 30);
    host::FrameTimeSummary f = host::SummariseFrameTimes(std::move(times));
    std::fprintf(stderr, "frame times: %d frames, median %.2f ms, p99 %.2f ms\n", f.frames, f.median * 1000.0,
                 f.p99 * 1000.0);
  }
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  GameArgs args;
  std::vector<std::string> rest;
#ifdef SOLVANE_GAME_WINDOW
  host::WindowArgs window;
  std::string error;
  if (!host::WindowArgs::Parse(argc, argv, window, rest, error)) {
    std::fprintf(stderr, "solvane-game: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
#else
  for (int i = 1; i < argc; ++i) rest.emplace_back(argv[i]);
#endif
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= rest.size()) return false;
      out = rest[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--headless") {
      args.headless = true;
    } else if (a == "--script") {
      if (!value(args.script)) return Fail("--script needs a file");
    } else if (a == "--settings-dir") {
      if (!value(args.settingsDir) || args.settingsDir.empty()) return Fail("--settings-dir needs a folder");
    } else if (a == "--feed-url") {
      std::string feed;
      if (!value(feed) || !host::WebRequest::AcceptedAddress(feed)) return Fail("--feed-url needs an http or https address");
      args.feedUrl = feed;
    } else if (a == "--scene") {
      if (!value(args.scene) || args.scene.empty()) return Fail("--scene needs a scene name");
    } else {
      std::fprintf(stderr, "solvane-game: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (args.headless && args.script.empty()) return Fail("--headless needs --script FILE");

  std::vector<game::ScriptStep> steps;
  if (!args.script.empty()) {
    std::string text, problem;
    if (host::TextFileResult read = host::ReadTextFile(args.script, kMaxScriptBytes, text); !read)
      return Fail("cannot read the script " + args.script + ": " + read.problem);
    if (!game::ParseScript(text, steps, problem)) return Fail(args.script + ": " + problem);
  }
  if (!OpenSettings(args)) return Fail("cannot use the settings folder " + args.settingsDir);

  game::RegisterGameTypes();
  game::StorePage::ConfigureFromProject(std::string(SOLVANE_ASSETS_DIR) + "/project.json");
  game::API_Manager::urlOverride = args.feedUrl;

  if (args.headless) return RunHeadless(args, steps);
#ifdef SOLVANE_GAME_WINDOW
  return RunWindow(args, window, args.script.empty() ? nullptr : &steps);
#else
  return Fail("built without a window: use --headless --script FILE");
#endif
}
