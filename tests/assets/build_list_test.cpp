// The shipped project: every scene of the build list in assets/project.json
// loads through the application by name and by build index from
// assets/scenes, and runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demos/DemoTypes.h"
#include "engine/EngineTypes.h"
#include "game/GameTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/services/Log.h"

namespace {

TEST(BuildListTest, EveryListedSceneLoadsByNameAndByBuildIndex) {
  SV::RegisterEngineTypes();
  SV::RegisterDemoTypes();
  game::RegisterGameTypes();
  std::vector<std::string> problems;
  host::ScopedLogSubscription listen([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Error || type == host::LogType::Exception || type == host::LogType::Assert)
      problems.push_back(message);
  });
  host::HeadlessHost host;  // default options: the shipped assets folder
  host::Application& app = host.app();
  const std::vector<std::string>& scenes = app.project().scenes();
  ASSERT_FALSE(scenes.empty()) << "assets/project.json lists no scenes";

  for (int index = 0; index < int(scenes.size()); ++index) {
    const std::string& name = scenes[index];
    SCOPED_TRACE(name);
    const std::string file = std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json";
    for (bool byIndex : {false, true}) {
      SCOPED_TRACE(byIndex ? "by build index" : "by name");
      ASSERT_TRUE(byIndex ? app.LoadScene(index) : app.LoadScene(name));
      host::Scene& active = app.activeScene();
      EXPECT_EQ(active.name(), name);
      EXPECT_EQ(active.buildIndex(), index);
      EXPECT_EQ(active.path, file);
      EXPECT_GT(active.objectCount(), 0u);
      EXPECT_EQ(app.scenes().size(), 2u) << "the kept-alive scene and the loaded one";
      host.Step(10);
      EXPECT_EQ(&app.activeScene(), &active);
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.front();

  // Quitting stops the loop before its next frame.
  int frames = host::Time::frameCount();
  app.Quit();
  app.Run(5);
  EXPECT_EQ(host::Time::frameCount(), frames);
}

}  // namespace
