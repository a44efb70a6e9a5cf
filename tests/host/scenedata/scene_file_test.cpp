/*
 * Tests reading and writing whole scenes as JSON, both as text and through files on disk. A large
 * sample scene is loaded, checked member by member, saved and loaded again. A table of damaged
 * documents then checks that reading yields no scene at all and an error leading to the faulty
 * object and field. Scenes come out of the reader dormant: hooks run once ActivateScene hands the
 * scene to an application. Sink's static counters make that visible, so they are reset before
 * every test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "TestTypes.h"
#include "host/app/Application.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneFile.h"

using namespace scenedata_test;

namespace {

class SceneFileTest : public ::testing::Test {
 protected:
  // The counters are static and keep their values between tests in one process, so without the
  // reset a count would include earlier tests.
  void SetUp() override {
    RegisterTestTypes();
    Sink::createdCount = 0;
    Sink::destroyedCount = 0;
  }

  // For text that is expected to load. A failure is recorded here but still returns null, so
  // callers that go on to use the scene assert on it first. The name "test" and build index 3
  // passed here are checked again by the first test.
  std::unique_ptr<host::Scene> Load(const std::string& text) {
    std::string error;
    auto scene = host::ReadSceneJson(text, "test.scene.json", "test", 3, error);
    EXPECT_TRUE(scene) << error;
    EXPECT_TRUE(error.empty()) << error;
    return scene;
  }

  // Builds a path without creating anything. The process id keeps test processes running at the
  // same time apart, but within one process the same name gives the same path, and callers remove
  // what they create.
  static std::string Temp(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("scenedata_" + std::to_string(::getpid()) + "_" + name))
        .string();
  }
};

// A scene using every part of the format: hierarchy, tags, layers, inactive
// objects, disabled components, poses, and fields of every kind with
// references into the scene.
const char* kFullScene = R"({
  "objects": [
    {"name": "Rig", "tag": "Player", "layer": "Dynamic", "position": [1, 2, 3], "rotation": [0, 0.7071068, 0, 0.7071068],
     "scale": [2, 2, 2],
     "components": [
       {"type": "test.Sink", "fields": {
          "flag": true, "count": 7, "small": 200, "speed": 0.25, "precise": 0.125, "label": "rig",
          "v2": [1, 2], "v3": [3, 4, 5], "v4": [6, 7, 8, 9], "q": [0, 0, 0.7071068, 0.7071068],
          "color": [0.5, 0.25, 1], "matrix": [[2,0,0,0],[0,3,0,0],[0,0,4,0],[0,0,0,1]],
          "mode": "Fast", "bits": ["Red", "Blue"],
          "object": {"ref": "Rig/Wheel"},
          "target": {"ref": "Rig/Wheel", "component": "test.SpecialTarget"},
          "anyComponent": {"ref": "Rig", "component": "test.Target"},
          "settings": {"steps": 4, "watch": {"ref": "Ground"}},
          "shared": {"enabled": false, "samples": 8},
          "ints": [1, 2, 3],
          "points": [{"at": [1, 0, 0], "mode": "Slow"}, {"at": [0, 1, 0]}],
          "targets": [{"ref": "Rig/Wheel", "index": 0}, null, {"ref": "Ground"}],
          "modes": ["Off", "Fast"]}},
       {"type": "test.Target", "enabled": false, "fields": {"value": 5}}
     ],
     "children": [
       {"name": "Wheel", "euler": [0, 90, 0], "components": [
          {"type": "test.Target", "fields": {"value": 1}},
          {"type": "test.SpecialTarget", "fields": {"value": 2, "extra": 0.5}}]},
       {"name": "Hidden", "active": false, "layer": 4}
     ]},
    {"name": "Ground", "layer": 8, "components": [{"type": "test.Target"}]}
  ]
})";

TEST_F(SceneFileTest, LoadsObjectsTransformsAndComponents) {
  auto scene = Load(kFullScene);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->name(), "test");
  EXPECT_EQ(scene->buildIndex(), 3);
  EXPECT_FALSE(scene->isLive());
  auto roots = scene->GetRootObjects();
  ASSERT_EQ(roots.size(), 2u);
  host::SceneObject& rig = *roots[0];
  EXPECT_EQ(rig.name, "Rig");
  EXPECT_EQ(rig.tag, "Player");
  // The layer was given by name and is stored as a number. Hidden and Ground below give theirs as
  // numbers, which are kept as they are.
  EXPECT_EQ(rig.layer, 9);
  EXPECT_EQ(rig.transform().localPosition(), host::Vec3(1, 2, 3));
  EXPECT_EQ(rig.transform().localScale(), host::Vec3(2, 2, 2));
  EXPECT_NEAR(rig.transform().localRotation().y, 0.7071068f, 1e-6f);
  ASSERT_EQ(rig.transform().childCount(), 2);
  host::SceneObject& wheel = rig.transform().GetChild(0)->sceneObject();
  host::SceneObject& hidden = rig.transform().GetChild(1)->sceneObject();
  // The file gave this rotation as Euler angles in degrees, unlike Rig's quaternion. The tolerance
  // allows for rounding in the conversion and back.
  EXPECT_NEAR(wheel.transform().localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_FALSE(hidden.activeSelf());
  EXPECT_EQ(hidden.layer, 4);
  EXPECT_EQ(roots[1]->layer, 8);

  Sink* sink = rig.GetComponent<Sink>();
  ASSERT_NE(sink, nullptr);
  EXPECT_EQ(Sink::createdCount, 0) << "a read scene is dormant";
  EXPECT_TRUE(sink->flag);
  EXPECT_EQ(sink->count, 7);
  EXPECT_EQ(sink->small, 200);
  EXPECT_EQ(sink->speed, 0.25f);
  EXPECT_EQ(sink->label, "rig");
  // The file gives three numbers; the missing alpha is filled in as 1.
  EXPECT_EQ(sink->color, host::Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(sink->matrix(1, 1), 3.0f);
  EXPECT_EQ(sink->mode, Mode::Fast);
  // Red is 1 and Blue is 4, so together they make 5. No single enumerator has that value, hence
  // the cast.
  EXPECT_EQ(sink->bits, Bits(5));
  EXPECT_EQ(sink->settings.steps, 4);
  EXPECT_EQ(sink->settings.samples, 1u) << "missing record members keep their defaults";
  ASSERT_TRUE(sink->shared);
  EXPECT_FALSE(sink->shared->enabled);
  EXPECT_EQ(sink->shared->samples, 8u);
  EXPECT_EQ(sink->ints, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(sink->points.size(), 2u);
  EXPECT_EQ(sink->points[1].at, host::Vec3(0, 1, 0));
  EXPECT_EQ(sink->modes, (std::vector<Mode>{Mode::Off, Mode::Fast}));

  Target* rigTarget = rig.GetComponent<Target>();
  ASSERT_NE(rigTarget, nullptr);
  EXPECT_FALSE(rigTarget->enabled());
  EXPECT_EQ(rigTarget->value, 5);
  // Counts two because SpecialTarget derives from Target and is matched as well.
  auto wheelTargets = wheel.GetComponents<Target>();
  ASSERT_EQ(wheelTargets.size(), 2u);
  auto* special = wheel.GetComponent<SpecialTarget>();
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->value, 2);
  EXPECT_EQ(special->extra, 0.5f);
}

TEST_F(SceneFileTest, ResolvesReferencesToTheRightObjectsAndComponents) {
  auto scene = Load(kFullScene);
  ASSERT_TRUE(scene);
  host::SceneObject* rig = scene->GetRootObjects()[0];
  host::SceneObject* ground = scene->GetRootObjects()[1];
  host::SceneObject* wheel = &rig->transform().GetChild(0)->sceneObject();
  Sink* sink = rig->GetComponent<Sink>();
  EXPECT_EQ(sink->object.get(), wheel);
  // Wheel also has a plain Target that would fit this field. The "component" key in the file is
  // what selects the derived one.
  EXPECT_EQ(sink->target.get(), wheel->GetComponent<SpecialTarget>());
  EXPECT_EQ(sink->anyComponent.get(), rig->GetComponent<Target>());
  EXPECT_EQ(sink->settings.watch.get(), ground);
  ASSERT_EQ(sink->targets.size(), 3u);
  // Both components on Wheel match the list's element type, so the file picks the first by index.
  // Without it the reference would be ambiguous and the load refused.
  EXPECT_EQ(sink->targets[0].get(), wheel->GetComponents<Target>()[0]);
  // A null entry keeps its place, so the reference to Ground stays at position 2.
  EXPECT_FALSE(sink->targets[1]);
  EXPECT_EQ(sink->targets[2].get(), ground->GetComponent<Target>());
}

// Saves a loaded scene and loads the result. The saved text is not compared with the sample, which
// leaves out defaults and uses Euler angles, but with a second save, which has to be identical.
TEST_F(SceneFileTest, SavingAndLoadingGivesTheSameScene) {
  auto first = Load(kFullScene);
  ASSERT_TRUE(first);
  std::string error;
  std::string saved = host::WriteSceneJson(*first, error);
  EXPECT_TRUE(error.empty()) << error;
  auto second = Load(saved);
  ASSERT_TRUE(second) << saved;
  EXPECT_EQ(host::WriteSceneJson(*second), saved);

  // References still point at the corresponding objects of the new scene.
  host::SceneObject* rig = second->GetRootObjects()[0];
  host::SceneObject* wheel = &rig->transform().GetChild(0)->sceneObject();
  Sink* sink = rig->GetComponent<Sink>();
  EXPECT_EQ(sink->object.get(), wheel);
  EXPECT_EQ(sink->target.get(), wheel->GetComponent<SpecialTarget>());
  EXPECT_EQ(sink->targets[0].get(), wheel->GetComponents<Target>()[0]);
  // The expected object comes from the second scene. Both scenes exist at this point, so a
  // reference leading back into the first would be noticed.
  EXPECT_EQ(sink->settings.watch.get(), second->GetRootObjects()[1]);
  EXPECT_FALSE(rig->GetComponent<Target>()->enabled());
  EXPECT_FALSE(rig->transform().GetChild(1)->sceneObject().activeSelf());
  EXPECT_EQ(sink->bits, Bits(5));
  EXPECT_EQ(sink->speed, 0.25f);
  EXPECT_EQ(rig->transform().localRotation(), first->GetRootObjects()[0]->transform().localRotation());
}

TEST_F(SceneFileTest, SavesSceneBuiltInCodeWithoutDontSaveObjects) {
  host::Scene scene("code", 0);
  host::SceneObject* keep = host::SceneObject::CreateIn(scene, "Keep");
  host::SceneObject* temp = host::SceneObject::CreateIn(scene, "Temp", nullptr, host::HideFlags::DontSave);
  // Carries no flag of its own but must disappear along with its parent. The search for "Temp"
  // below finds this name too.
  host::SceneObject::CreateIn(scene, "TempChild", &temp->transform());
  host::SceneObject* editorOnly = host::SceneObject::CreateIn(scene, "EditorOnly", &keep->transform());
  // The narrower flag must also keep an object out of the file, here below a parent that is saved.
  editorOnly->hideFlags = host::HideFlags::DontSaveInEditor;
  Sink* sink = keep->AddComponent<Sink>();
  sink->object = temp;  // not saved: written as null
  sink->settings.watch = keep;
  keep->AddComponent<UnregisteredTarget>();  // no type of its own: not saved

  std::string error;
  std::string text = host::WriteSceneJson(scene, error);
  // Leaving out flagged objects and the unregistered component is normal and must not be reported
  // as an error.
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(text.find("Temp"), std::string::npos) << text;
  EXPECT_EQ(text.find("EditorOnly"), std::string::npos) << text;
  auto loaded = Load(text);
  ASSERT_TRUE(loaded) << text;
  ASSERT_EQ(loaded->GetRootObjects().size(), 1u);
  host::SceneObject* k = loaded->GetRootObjects()[0];
  EXPECT_EQ(k->transform().childCount(), 0);
  // Just the Sink is left; the component without its own registration was not written.
  ASSERT_EQ(k->components().size(), 1u);
  Sink* s = k->GetComponent<Sink>();
  EXPECT_FALSE(s->object);
  EXPECT_EQ(s->settings.watch.get(), k);
}

// Goes through real files. A save that is refused must leave the file already at that path usable,
// and the last part reads a path that no longer exists.
TEST_F(SceneFileTest, FilesRoundTripAndSavingRefusesWhatCouldNotLoadBack) {
  auto scene = Load(kFullScene);
  ASSERT_TRUE(scene);
  std::string path = Temp("roundtrip.scene.json");
  std::string error;
  ASSERT_TRUE(host::WriteSceneFile(*scene, path, error)) << error;
  auto loaded = host::ReadSceneFile(path, "again", 1, error);
  ASSERT_TRUE(loaded) << error;
  // Reading from a file records where the scene came from; the path is compared exactly as it was
  // passed in.
  EXPECT_EQ(loaded->path, path);
  EXPECT_EQ(host::WriteSceneJson(*loaded), host::WriteSceneJson(*scene));

  // A reference to one of two objects sharing a path would not load back.
  host::Scene twins("twins", 0);
  host::SceneObject* a = host::SceneObject::CreateIn(twins, "Twin");
  host::SceneObject::CreateIn(twins, "Twin");
  // The object refers to itself, but its path "Twin" fits two root objects. The reader would
  // reject that reference as ambiguous, so the save has to fail instead.
  a->AddComponent<Sink>()->object = a;
  // Aims at the path that already holds the good scene, so the read below shows whether the
  // refused save touched it.
  EXPECT_FALSE(host::WriteSceneFile(twins, path, error));
  EXPECT_NE(error.find("\"Twin\""), std::string::npos) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
  auto still = host::ReadSceneFile(path, "again", 1, error);
  EXPECT_TRUE(still) << "the refused save left the earlier file in place: " << error;
  // Cleans up and also prepares the next check, which needs the file to be gone.
  std::remove(path.c_str());

  EXPECT_FALSE(host::ReadSceneFile(path, "gone", 1, error));
  EXPECT_NE(error.find(path + ": cannot open"), std::string::npos) << error;
}

// A null text stands for the deeply nested document, which is built in the loop because it is too
// long to write out. Every part listed in "expected" has to occur in the message.
struct BadFile {
  const char* what;
  const char* text;
  std::vector<const char*> expected;  // parts of the message
};

TEST_F(SceneFileTest, BadFilesAreRefusedWholeWithFileObjectAndField) {
  const BadFile cases[] = {
      {"malformed JSON", "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
       {"test.scene.json: malformed JSON at line 2, column 16"}},
      {"empty text", "", {"test.scene.json: malformed JSON at line 1"}},
      {"duplicate key", R"({"objects": [{"name": "A", "name": "B"}]})", {"duplicate key \"name\""}},
      {"not an object", "[]", {"test.scene.json: the document: expected an object"}},
      {"no objects", "{}", {"missing \"objects\""}},
      {"unknown top key", R"({"objects": [], "extra": 1})", {"unknown key \"extra\""}},
      {"objects not a list", R"({"objects": {}})", {"\"objects\": expected an array"}},
      {"object not an object", R"({"objects": [3]})", {"object \"[0]\": expected an object"}},
      {"missing name", R"({"objects": [{"name": "A", "children": [{"tag": "x"}]}]})",
       {"object \"A/[0]\": missing \"name\""}},
      {"name not a string", R"({"objects": [{"name": 5}]})", {"\"name\" must be a string"}},
      {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", {"object \"A\": unknown key \"colour\""}},
      {"bad tag", R"({"objects": [{"name": "A", "tag": ""}]})", {"object \"A\": \"tag\" must be a non-empty string"}},
      {"unknown layer", R"({"objects": [{"name": "A", "layer": "Nope"}]})", {"object \"A\": unknown layer \"Nope\""}},
      {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})", {"layer 32 is outside [0, 31]"}},
      {"layer wrong type", R"({"objects": [{"name": "A", "layer": true}]})", {"\"layer\" must be a layer name or index"}},
      {"bad position", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
       {"object \"A\": \"position\": expected an array of 3 numbers"}},
      {"rotation and euler", R"({"objects": [{"name": "A", "rotation": [0,0,0,1], "euler": [0,0,0]}]})",
       {"either \"rotation\" or \"euler\""}},
      {"zero rotation", R"({"objects": [{"name": "A", "rotation": [0,0,0,0]}]})", {"the quaternion has no length"}},
      {"bad scale", R"({"objects": [{"name": "A", "scale": "big"}]})", {"\"scale\": expected an array of 3 numbers"}},
      {"active not bool", R"({"objects": [{"name": "A", "active": 0}]})", {"\"active\" must be true or false"}},
      {"components not a list", R"({"objects": [{"name": "A", "components": {}}]})", {"\"components\" must be an array"}},
      {"component without type", R"({"objects": [{"name": "A", "components": [{"fields": {}}]}]})",
       {"object \"A\", component #0: missing \"type\""}},
      {"unknown component type", R"({"objects": [{"name": "A", "components": [{"type": "test.Nope"}]}]})",
       {"object \"A\", component \"test.Nope\": unknown component type"}},
      {"unknown component key", R"({"objects": [{"name": "A", "components": [{"type": "test.Sink", "field": {}}]}]})",
       {"component #0: unknown key \"field\""}},
      {"enabled not bool", R"({"objects": [{"name": "A", "components": [{"type": "test.Sink", "enabled": "no"}]}]})",
       {"component \"test.Sink\": \"enabled\" must be true or false"}},
      {"fields not an object", R"({"objects": [{"name": "A", "components": [{"type": "test.Sink", "fields": []}]}]})",
       {"\"fields\" must be an object"}},
      {"unknown field", R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [
          {"type": "test.Sink", "fields": {"sped": 1}}]}]}]})",
       {"test.scene.json: object \"A/B\", component \"test.Sink\", field \"sped\": unknown field"}},
      {"wrong value type", R"({"objects": [{"name": "A", "components": [{"type": "test.Sink", "fields": {"speed": "1"}}]}]})",
       {"object \"A\", component \"test.Sink\", field \"speed\": expected a number, got a string"}},
      {"bad record member", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"settings": {"steps": 1.5}}}]}]})",
       {"field \"settings.steps\": expected an integer"}},
      {"bad list element", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"points": [{}, {"mode": 3}]}}]}]})",
       {"field \"points[1].mode\": 3 is not a value of Mode"}},
      {"reference to nothing", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"object": {"ref": "A/Missing"}}}]}]})",
       {"object \"A\", component \"test.Sink\", field \"object\": reference to \"A/Missing\": no such object"}},
      {"ambiguous path", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"object": {"ref": "B"}}}]}, {"name": "B"}, {"name": "B"}]})",
       {"field \"object\": reference to \"B\" is ambiguous"}},
      {"ambiguous component", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"target": {"ref": "B"}}}]},
          {"name": "B", "components": [{"type": "test.Target"}, {"type": "test.Target"}]}]})",
       {"field \"target\": reference to \"B\" is ambiguous: the object has 2 matching components"}},
      {"reference to a missing component", R"({"objects": [{"name": "A", "components": [
          {"type": "test.Sink", "fields": {"target": {"ref": "A"}}}]}]})",
       {"field \"target\": reference to \"A\": the object has no component"}},
      {"too deep", nullptr, {"malformed JSON: nested deeper than"}},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    // 100000 opening brackets with as many closing ones: the text is balanced, so depth is the one
    // thing wrong with it. A parser that recursed without a limit could run out of stack here.
    std::string text = c.text ? c.text : std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    Sink::createdCount = 0;
    Sink::destroyedCount = 0;
    auto scene = host::ReadSceneJson(text, "test.scene.json", "bad", 0, error);
    EXPECT_FALSE(scene);
    // rfind with position 0 can match at the very start alone, so a result of 0 means the message
    // begins with the file name.
    EXPECT_EQ(error.rfind("test.scene.json: ", 0), 0u) << error;
    for (const char* part : c.expected) EXPECT_NE(error.find(part), std::string::npos) << "got: " << error;
    EXPECT_EQ(Sink::createdCount, 0);
    // Some cases fail after a Sink may already have been built. Throwing away such a partial scene
    // must not call OnDestroy on components that never saw OnCreate.
    EXPECT_EQ(Sink::destroyedCount, 0) << "a refused scene runs no hooks";
  }
}

TEST_F(SceneFileTest, ReferencesMayPointForwardAndBackward) {
  // First refers to Deep, which comes later in the text, and Deep refers back to First. References
  // can therefore be resolved only once the objects and components they name exist, not while each
  // field is first met.
  auto scene = Load(R"({"objects": [
      {"name": "First", "components": [{"type": "test.Sink", "fields": {"target": {"ref": "Last/Deep"}}}]},
      {"name": "Last", "children": [{"name": "Deep", "components": [
          {"type": "test.Target"},
          {"type": "test.Sink", "fields": {"object": {"ref": "First"}, "anyComponent": {"ref": "First", "component": "test.Sink"}}}]}]}]})");
  ASSERT_TRUE(scene);
  host::SceneObject* first = scene->GetRootObjects()[0];
  host::SceneObject* deep = &scene->GetRootObjects()[1]->transform().GetChild(0)->sceneObject();
  EXPECT_EQ(first->GetComponent<Sink>()->target.get(), deep->GetComponent<Target>());
  EXPECT_EQ(deep->GetComponent<Sink>()->object.get(), first);
  EXPECT_EQ(deep->GetComponent<Sink>()->anyComponent.get(), first->GetComponent<Sink>());
}

// Covers the whole route from file text to running components, with layer names taken from a
// project file written by the test itself.
TEST_F(SceneFileTest, ActivationRunsHooksWithTheFileValuesInPlace) {
  // Layer names come from the current application's project settings.
  std::filesystem::path assets = Temp("assets");
  // The directory has to exist before the stream below opens a file in it, as ofstream does not
  // create directories.
  std::filesystem::create_directories(assets);
  {
    // The inner block closes the stream, so the contents are on disk before the application is
    // constructed and looks for them.
    std::ofstream project(assets / "project.json");
    project << R"({"layers": {"0": "Default", "12": "Cars"}})";
  }
  host::ApplicationOptions options;
  options.assetsDir = assets.string();
  // Must exist before the scene is read: "Cars" is turned into a layer number during reading,
  // using this application's settings.
  host::Application app(options);

  auto scene = Load(R"({"objects": [{"name": "Car", "layer": "Cars", "components": [
      {"type": "test.Sink", "fields": {"count": 41}},
      {"type": "test.Sink", "enabled": false}]}]})");
  ASSERT_TRUE(scene);
  EXPECT_EQ(Sink::createdCount, 0);
  // Ownership of the scene moves to the application, leaving the local pointer empty. The rest of
  // the test uses the returned reference.
  host::Scene& live = app.ActivateScene(std::move(scene));
  host::SceneObject* car = live.GetRootObjects()[0];
  EXPECT_EQ(car->layer, 12);
  auto sinks = car->GetComponents<Sink>();
  ASSERT_EQ(sinks.size(), 2u);
  // The disabled Sink is created as well; it differs in that its OnEnable is not called.
  EXPECT_EQ(Sink::createdCount, 2);
  EXPECT_EQ(sinks[0]->countSeenOnCreate, 41) << "fields are set before OnCreate";
  EXPECT_EQ(sinks[0]->enableCalls, 1);
  EXPECT_EQ(sinks[1]->enableCalls, 0);
  // The number 12 is written back under the project's name for it.
  EXPECT_NE(host::WriteSceneJson(live).find("\"layer\": \"Cars\""), std::string::npos);

  std::string error;
  // The project file above names just "Default" and "Cars", so this layer name has nothing to
  // resolve to.
  EXPECT_FALSE(host::ReadSceneJson(R"({"objects": [{"name": "Car", "layer": "Static"}]})", "cars.scene.json", "c", 0,
                                   error))
      << "a layer this project does not name";
  EXPECT_NE(error.find("cars.scene.json: object \"Car\": unknown layer \"Static\""), std::string::npos) << error;
  std::filesystem::remove_all(assets);
}

}  // namespace

namespace {

TEST_F(SceneFileTest, OnlyRegularTextFilesAreReadAndMessagesStayOneLine) {
  std::filesystem::path dir = Temp("kinds");
  std::filesystem::create_directories(dir);
  std::filesystem::path fifo = dir / "pipe.scene.json";
  // Nothing opens this pipe for writing. An ordinary open for reading would wait for a writer and
  // hang the test, so the reader has to recognise the pipe without waiting on it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The length is given explicitly because a string built from the literal alone would end at the
  // NUL. The object before it has 15 characters at offsets 0 to 14, so the NUL is at offset 15;
  // with the 4 characters after it that makes 20. The text up to the NUL is valid JSON, so
  // stopping there would wrongly succeed.
  std::ofstream(dir / "nul.scene.json", std::ios::binary) << std::string("{\"objects\": []}\0{\"x\"", 20);
  // The raw literal stores the escapes as written, and the JSON parser turns them into a real
  // newline and an ESC character in the object's name. The message must show them escaped again,
  // or the name could split the line or control a terminal.
  std::ofstream(dir / "evil.scene.json", std::ios::binary)
      << R"({"objects": [{"name": "Line\nbreak\u001b[2J", "colour": 1}]})";
  struct Case {
    std::filesystem::path path;
    const char* expected;
  } cases[] = {
      {dir, ": cannot load the file: it is a directory, not a regular file"},
      {fifo, ": cannot load the file: it is a FIFO (named pipe), not a regular file"},  // does not block
      {dir / "nul.scene.json", ": cannot load the file: it contains a NUL byte at offset 15"},
      {dir / "evil.scene.json", ": object \"Line\\nbreak\\e[2J\": unknown key \"colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string error;
    EXPECT_FALSE(host::ReadSceneFile(c.path.string(), "bad", 0, error));
    EXPECT_EQ(error.rfind(c.path.string(), 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // Characters below 0x20 are control characters. The cast matters where char is signed: bytes
    // of non-ASCII text would otherwise be negative and fail the comparison.
    for (char ch : error) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "control character in: " << error;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
