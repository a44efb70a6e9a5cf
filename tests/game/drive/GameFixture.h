/*
 * Runs the real application in the test's process on a manual clock and a headless backend, so
 * that a test plays a scripted drive frame by frame without waiting for real time. StartDrive
 * stores the level and car, loads the scene and runs one frame. Play then parses a JSON script,
 * lets the runner step the clock and the application together, and parses what the runner wrote to
 * the shared output stream. Settings, input, drift counters, run events and the chosen car are
 * static state, so SetUp resets them before each test builds its application.
 */
#pragma once
// The game in its headless mode, in the test's process: the "Game" scene (or
// the menu), a script of steps played at 60 frames per second, and the
// printed lines read back as JSON.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "game/GamePlayScript.h"
#include "game/MainMenuScript.h"
#include "game/RunLog.h"
#include "game/ScriptRunner.h"
#include "game/packages/vehicle/DriftCounters.h"
#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/headless/HeadlessBackend.h"
#include "host/input/Input.h"
#include "host/render/Screen.h"
#include "host/services/StoredSettings.h"
#include "host/time/Time.h"

namespace game::test {

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameTypes();
    host::StoredSettings::OpenInMemory();
    host::StoredSettings::DeleteAll();
    RunLog::SetHeadless(true);
    RunLog::Clear();
    host::Screen::SetSize(1280, 720);
    host::Input::Reset();
    vehicle::DriftCounters::ResetAll();
    MainMenuScript::CarNum = 0;
    host::ApplicationOptions options;
    options.clock = &clock;
    options.backend = &backend;
    options.applicationId = "solvane-drift-test";
    app = std::make_unique<host::Application>(options);
    // Needs the application to exist, because the assets folder is read from its options.
    host::Input::Configure(host::InputSettings::FromProjectFile(app->options().assetsDir + "/project.json"));
    // The clock moves before the frame runs, so each frame sees exactly kFrameSeconds gone by.
    runner = std::make_unique<ScriptRunner>(
        *app,
        [this] {
          clock.Advance(ScriptRunner::kFrameSeconds);
          app->RunFrame();
        },
        out);
  }
  void TearDown() override {
    // The runner was given a reference to the application, so it goes first.
    runner.reset();
    app.reset();
    host::Input::Reset();
  }

  // Stores the level and loads the drive.
  void StartDrive(int level, int car = 0) {
    host::StoredSettings::SetInt("Level", level);
    MainMenuScript::CarNum = car;
    ASSERT_TRUE(app->LoadScene("Game"));
    runner->Frame();
  }

  // Plays steps (a JSON array); returns the printed lines of this call.
  std::vector<Json> Play(const std::string& script, int expectedStatus = 0) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_TRUE(ParseScript(script, steps, error)) << error;
    // Emptied for each call, so index 0 of the result is the first line this script printed.
    out.str("");
    EXPECT_EQ(runner->Run(steps), expectedStatus) << runner->failure();
    std::vector<Json> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines.push_back(Json::parse(l));
    return lines;
  }
  // The label is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  Json Print(const std::string& label = "now") { return Play("[{\"print\": \"" + label + "\"}]").at(0); }

  static bool Shows(const Json& line, const std::string& name) { return line["texts"].contains(name); }
  static std::string Text(const Json& line, const std::string& name) {
    return line["texts"].contains(name) ? line["texts"][name].get<std::string>() : "<hidden>";
  }

  // The clock, backend and output stream are declared ahead of the application and runner that use
  // them, so they are destroyed after them even if TearDown has not run.
  host::ManualClock clock;
  host::HeadlessBackend backend;
  std::unique_ptr<host::Application> app;
  std::ostringstream out;
  std::unique_ptr<ScriptRunner> runner;
};

}  // namespace game::test
