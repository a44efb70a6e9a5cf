// The application: scene loads by name and build index, objects kept alive
// across loads, deferred switches, quitting, shutdown, and the scheduler's
// place in the frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "../scene/HookRecorder.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace host::test {
namespace {

namespace fs = std::filesystem;

// An assets folder of its own with a two-scene build list.
class ApplicationTest : public ::testing::Test {
 protected:
  // The process id keeps test runs at the same time from sharing a folder.
  static fs::path Dir() { return fs::temp_directory_path() / ("solvane_app_test_" + std::to_string(::getpid())); }
  static void SetUpTestSuite() {
    fs::path d = Dir();
    fs::create_directories(d / "scenes");
    // The position in this list is the build index: First 0, Second 1, Missing 2, FromFile 3.
    // Missing gets neither a builder nor a file. Each temporary stream closes at the end of its
    // statement, so the files are complete before a test reads them.
    std::ofstream(d / "project.json") << R"({"scenes": ["First", "Second", "Missing", "FromFile"]})";
    std::ofstream(d / "scenes" / "FromFile.scene.json") << R"({"objects": [{"name": "Loaded"}]})";
    // Broken is left out of the list and has a number where a name belongs, so it can be reached
    // by path and fails to load.
    std::ofstream(d / "scenes" / "Broken.scene.json") << R"({"objects": [{"name": 5}]})";
  }
  static void TearDownTestSuite() { fs::remove_all(Dir()); }
  static ApplicationOptions Options() {
    ApplicationOptions o;
    o.assetsDir = Dir().string();
    return o;
  }

  ApplicationTest() : host(Options()) {
    for (const char* name : {"First", "Second"}) {
      // The name is captured by value because the callback runs long after the loop has ended.
      host.app().AddSceneBuilder(name, [this, name](Scene& s) {
        SceneObject::CreateIn(s, std::string(name) + "Object")->AddComponent<Recorder>(log, name);
      });
    }
  }

  // Declared before the host and so destroyed after it: the recorders still write their Disable
  // and Destroy lines here while the host shuts down.
  HookLog log;
  HeadlessHost host;
  Lines errors;
  // Declared last, so it stops listening before the vector it fills is gone.
  ScopedLogSubscription sub{[this](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error || t == LogType::Warning) errors.push_back(m);
  }};
};

TEST_F(ApplicationTest, LoadsByNameAndBuildIndex) {
  ASSERT_TRUE(host.app().LoadScene("First"));
  EXPECT_EQ(host.scene().name(), "First");
  EXPECT_EQ(host.scene().buildIndex(), 0);
  EXPECT_NE(SceneObject::Find("FirstObject"), nullptr);

  ASSERT_TRUE(host.app().LoadScene(1));
  EXPECT_EQ(host.scene().name(), "Second");
  EXPECT_EQ(host.scene().buildIndex(), 1);
  EXPECT_EQ(SceneObject::Find("FirstObject"), nullptr);
  // The old scene is disabled and destroyed in full before the first object of the new one is
  // created.
  EXPECT_EQ(log.lines, Lines({"First.Create", "First.Enable", "First.Disable", "First.Destroy", "Second.Create",
                              "Second.Enable"}));
  EXPECT_EQ(host.app().scenes().size(), 2u);  // the kept-alive scene and Second
}

TEST_F(ApplicationTest, UnknownScenesAreRefusedAndTheLoadedOneStays) {
  // Silences stderr for the expected errors; the subscription still receives them.
  Log::SetEchoToStderr(false);
  host.app().LoadScene("First");
  EXPECT_FALSE(host.app().LoadScene("Nowhere"));
  EXPECT_FALSE(host.app().LoadScene(7));
  // -1 is what a scene outside the build list reports as its index, but it cannot be used to load
  // one.
  EXPECT_FALSE(host.app().LoadScene(-1));
  EXPECT_FALSE(host.app().LoadScene("Missing"));  // listed, but no file
  Log::SetEchoToStderr(true);
  EXPECT_EQ(host.scene().name(), "First");
  // One message for each refused load, in the order of the calls.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
  EXPECT_NE(errors[1].find("build index 7"), std::string::npos);
  EXPECT_NE(errors[3].find("Missing"), std::string::npos);
}

TEST_F(ApplicationTest, ScenesWithoutBuilderAreReadFromTheirFiles) {
  ASSERT_TRUE(host.app().LoadScene("FromFile"));
  EXPECT_EQ(host.scene().buildIndex(), 3);
  EXPECT_EQ(host.scene().path, Options().assetsDir + "/scenes/FromFile.scene.json");
  EXPECT_NE(SceneObject::Find("Loaded"), nullptr);

  Log::SetEchoToStderr(false);
  std::string error;
  // A file that cannot be read as a scene gives null, names itself in the error and leaves the
  // active scene alone.
  EXPECT_EQ(host.app().LoadSceneFile(Options().assetsDir + "/scenes/Broken.scene.json", &error), nullptr);
  Log::SetEchoToStderr(true);
  EXPECT_NE(error.find("Broken.scene.json"), std::string::npos) << error;
  EXPECT_EQ(host.scene().name(), "FromFile");

  // Loading by path does not take the index from the list: the same file had index 3 when loaded
  // by name and has -1 here.
  Scene* direct = host.app().LoadSceneFile(Options().assetsDir + "/scenes/FromFile.scene.json");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(&host.scene(), direct);
  EXPECT_EQ(direct->name(), "FromFile");
  EXPECT_EQ(direct->buildIndex(), -1);  // outside the build list
}

TEST_F(ApplicationTest, KeptObjectsSurviveSceneLoads) {
  host.app().LoadScene("First");
  SceneObject* kept = host.Create("Kept");
  kept->AddComponent<Recorder>(log, "Kept");
  SceneObject* child = host.Create("KeptChild", &kept->transform());
  // The child moves along with its root, as the two checks below show.
  SceneObject::DontDestroyOnLoad(kept);
  EXPECT_EQ(&kept->scene(), &host.app().keptAliveScene());
  EXPECT_EQ(&child->scene(), &host.app().keptAliveScene());
  host.Step();

  log.Clear();
  host.app().LoadScene("Second");
  host.Step();
  // No line from Kept appears, so the load neither disabled nor destroyed it.
  EXPECT_EQ(log.Only({"Create", "Enable", "Disable", "Destroy"}),
            Lines({"First.Disable", "First.Destroy", "Second.Create", "Second.Enable"}));
  // Objects in the kept-alive scene get their frame before those of the active scene.
  EXPECT_EQ(log.Only({"Frame"}), Lines({"Kept.Frame", "Second.Frame"}));
  EXPECT_EQ(SceneObject::Find("Kept"), kept);
  EXPECT_EQ(SceneObject::Find("Kept/KeptChild"), child);
  EXPECT_EQ(host.scene().name(), "Second");
}

TEST_F(ApplicationTest, OnlyRootObjectsCanBeKept) {
  Log::SetEchoToStderr(false);
  host.app().LoadScene("First");
  SceneObject* parent = host.Create("Parent");
  SceneObject* child = host.Create("Child", &parent->transform());
  SceneObject::DontDestroyOnLoad(child);
  Log::SetEchoToStderr(true);
  // The refused child stays in the scene it was in, and one message says why.
  EXPECT_EQ(&child->scene(), &host.scene());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("root"), std::string::npos);
}

TEST_F(ApplicationTest, LoadingInsideAFrameWaitsForItsEnd) {
  host.app().LoadScene("First");
  auto* first = SceneObject::Find("FirstObject")->GetComponent<Recorder>();
  // Asks for the other scene from the middle of the frame, while this component's own hook is
  // running.
  first->on["Frame"] = [&](Recorder&) { host.app().LoadScene("Second"); };
  log.Clear();
  host.Step();
  // The frame finishes on the old scene; the switch comes last.
  EXPECT_EQ(log.lines, Lines({"First.Start", "First.FixedStep", "First.Frame", "First.AfterFrame", "First.Gui",
                              "First.Disable", "First.Destroy", "Second.Create", "Second.Enable"}));
  EXPECT_EQ(host.scene().name(), "Second");
}

// Loads a scene, then goes on using its component until its first wait.
Routine LoadThenCarryOn(Application& app, Recorder& owner) {
  // This only asks for the switch. If the scene were replaced here, the next line would write to a
  // destroyed component.
  app.LoadScene("Second");
  owner.on["Frame"] = nullptr;
  co_await NextFrame{};
}

// Each case makes one kind of hook ask for the load, then checks that the old scene is still
// active until the next step and that the loader is gone after it.
TEST_F(ApplicationTest, LoadingFromAHookOutsideAFrameWaitsForTheHooksToFinish) {
  // Hooks run outside a frame too: when a component is added, enabled or
  // activated from plain code. A load asked for there must not free the
  // objects whose hooks are still running.
  host.app().LoadScene("First");
  struct Case {
    const char* what;
    std::function<void(SceneObject&)> run;  // runs a hook of the object's loader component
  };
  const Case cases[] = {
      {"OnCreate of an added component", [](SceneObject&) {}},
      {"OnEnable of an enabled component", [](SceneObject& o) {
         // Switched off first, because the added component is already enabled and the hook needs a
         // change. Disabling asks for nothing, as the loader has no handler for it.
         o.GetComponent<Recorder>()->SetEnabled(false);
         o.GetComponent<Recorder>()->SetEnabled(true);
       }},
      {"OnEnable of an activated object", [](SceneObject& o) {
         o.SetActive(false);
         o.SetActive(true);
       }},
      {"OnFocusChanged", [this](SceneObject&) { host.app().NotifyFocusChanged(false); }},
      {"the first run of a routine", [this](SceneObject& o) {
         Recorder* r = o.GetComponent<Recorder>();
         r->StartRoutine(LoadThenCarryOn(host.app(), *r));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.app().LoadScene("First");
    ASSERT_EQ(host.scene().name(), "First");
    SceneObject* o = host.Create("Loader");
    // The case is picked by its text, so this string and the one in the table must change
    // together.
    bool armed = std::string(c.what) == "OnCreate of an added component";
    // Made apart from the object so that the handlers are in place before AddComponent runs
    // OnCreate.
    auto loader = std::make_unique<Recorder>(log, "Loader");
    // armed is captured by reference, so the copies stored under the four hook names all see it
    // when it is set later. It outlives them, since the loader is destroyed in the step below.
    auto load = [&armed, this](Recorder&) {
      if (armed) host.app().LoadScene("Second");
    };
    loader->on["Create"] = load;
    loader->on["Enable"] = load;
    loader->on["Focus"] = load;
    loader->on["Blur"] = load;
    Component* added = o->AddComponent(std::move(loader));
    // The component is returned even when its OnCreate has asked for another scene.
    ASSERT_NE(added, nullptr);
    if (!armed) {
      armed = true;
      c.run(*o);
    }
    EXPECT_EQ(host.scene().name(), "First") << "the switch waits";
    host.Step();
    EXPECT_EQ(host.scene().name(), "Second");
    EXPECT_EQ(SceneObject::Find("Loader"), nullptr);
  }
}

TEST_F(ApplicationTest, ReloadingTheActiveSceneStartsItAfresh) {
  host.app().LoadScene("First");
  host.Step();
  SceneObject* before = SceneObject::Find("FirstObject");
  // The Ref turns empty when its object is destroyed. A raw pointer would not tell, as the new
  // object could get the same address.
  Ref<SceneObject> ref = before;
  log.Clear();
  host.app().LoadScene(host.scene().buildIndex());
  host.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(log.Only({"Destroy", "Create", "Start"}), Lines({"First.Destroy", "First.Create", "First.Start"}));
}

TEST_F(ApplicationTest, QuitStopsTheLoop) {
  struct Quitter : Component {
    void OnFrame() override {
      // Quit lets the current frame finish and Run then returns, at 3 of the 100 frames allowed.
      // The scene is not torn down by that, so q can still be read.
      if (++frames == 3) Application::Current().Quit();
    }
    int frames = 0;
  };
  auto* q = host.Spawn<Quitter>("Q");
  host.app().Run(100);
  EXPECT_EQ(q->frames, 3);
  EXPECT_TRUE(host.app().quitRequested());
}

TEST(ApplicationShutdownTest, DisablesAndDestroysEverything) {
  // Outside the inner block, so that it outlives the host and catches the hooks run by its
  // destructor.
  HookLog log;
  {
    HeadlessHost host;
    host.Spawn<Recorder>("A", log, "A");
    SceneObject* kept = host.Create("K");
    kept->AddComponent<Recorder>(log, "K");
    SceneObject::DontDestroyOnLoad(kept);
    host.Step();
    log.Clear();
  }
  // The kept-alive scene goes first, and each object is disabled before it is destroyed.
  EXPECT_EQ(log.lines, Lines({"K.Disable", "K.Destroy", "A.Disable", "A.Destroy"}));
  EXPECT_FALSE(Application::HasCurrent());
}

TEST(ApplicationShutdownTest, ProjectProblemsFallBackToDefaults) {
  fs::path dir = fs::temp_directory_path() / ("solvane_bad_project_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A number where a list of names is expected.
  std::ofstream(dir / "project.json") << R"({"scenes": 5})";
  Lines errors;
  Log::SetEchoToStderr(false);
  // Subscribed before the host is made, because the project is read during its construction.
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  ApplicationOptions o;
  o.assetsDir = dir.string();
  HeadlessHost host(o);
  Log::SetEchoToStderr(true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("scenes"), std::string::npos);
  // The default project still supplies its named layers.
  EXPECT_EQ(host.app().project().NameToLayer("Dynamic"), 9);
  fs::remove_all(dir);
}

// Delayed calls and routines run at their points of the frame.
class Scripted : public Component {
  HOST_COMPONENT(Scripted)
 public:
  void Ping() { log->Add("Ping"); }
  // Waits twice and logs after each wait, so it ends within the two frames stepped below.
  Routine AfterFixedSteps() {
    for (int i = 0; i < 2; ++i) {
      co_await NextFixedStep{};
      log->Add("Routine.AfterFixed");
    }
  }
  void OnFixedStep() override { log->Add("Hook.FixedStep"); }
  void OnFrame() override { log->Add("Hook.Frame"); }
  // Null until the test sets it, which has to happen before the first step because the hooks use
  // it unchecked.
  HookLog* log = nullptr;
};

// Registers Ping under its name, the text that Invoke is given.
HOST_DEFINE_COMPONENT(Scripted, "test.Scripted") { t.Method("Ping", &Scripted::Ping); }

TEST(FrameLoopTest, DelayedCallsAndRoutinesRunAtTheirPointsOfTheFrame) {
  HeadlessHost host;
  HookLog log;
  auto* s = host.Spawn<Scripted>("S");
  s->log = &log;
  // One step gets the start-up over, so the log below holds two plain frames.
  host.Step();
  log.Clear();
  s->Invoke("Ping", 0.03f);
  s->StartRoutine(s->AfterFixedSteps());
  host.Step(2);
  // The routine resumes after the fixed-step hook and before the frame hook. Ping falls due in the
  // second frame and comes after that frame's hook.
  EXPECT_EQ(log.lines, Lines({"Hook.FixedStep", "Routine.AfterFixed", "Hook.Frame", "Hook.FixedStep",
                              "Routine.AfterFixed", "Hook.Frame", "Ping"}));
}

}  // namespace
}  // namespace host::test
