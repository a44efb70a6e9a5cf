#pragma once
// The shipped menu scene on a headless host, with stored settings in memory,
// the run's events cleared and the selected car back at index 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameTypes.h"
#include "game/MainMenuScript.h"
#include "game/RunLog.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/StoredSettings.h"

namespace game::test {

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    RegisterGameTypes();
    host::StoredSettings::OpenInMemory();
    MainMenuScript::CarNum = 0;
    RunLog::SetHeadless(true);
  }
  ~MenuTest() override {
    RunLog::Clear();
    MainMenuScript::CarNum = 0;
    host::StoredSettings::OpenInMemory();
  }

  // Loads "Menu" and runs its first frame; settings given here are stored before it starts.
  MainMenuScript& OpenMenu() {
    EXPECT_TRUE(host.app().LoadScene("Menu"));
    host.Step();
    menu = host::SceneObject::FindObjectOfType<MainMenuScript>();
    EXPECT_NE(menu, nullptr);
    RunLog::Clear();
    return *menu;
  }
  // A button handler call followed by one frame, and the events it made.
  std::vector<std::string> Press(const std::string& name) {
    menu->BtnArgs(name);
    host.Step();
    return RunLog::Take();
  }
  static int Get(const std::string& key) { return host::StoredSettings::GetInt(key); }
  static void Set(const std::string& key, int v) { host::StoredSettings::SetInt(key, v); }
  static bool Active(const std::string& path) {
    host::SceneObject* o = nullptr;
    for (auto& s : host::Application::Current().scenes())
      if (!o) o = s->FindByPath(path);
    return o && o->activeInHierarchy();
  }

  host::HeadlessHost host;
  MainMenuScript* menu = nullptr;
};

}  // namespace game::test
