// project.json: the shipped file, layer look-ups, and refusal of bad files.
#include <gtest/gtest.h>

#include "host/app/ProjectSettings.h"

namespace host {
namespace {

// Reads the real asset file, so changing its layers, pairs or scene order can fail this test
// without any code change.
TEST(ProjectSettingsTest, ShippedFileLoadsWithTheEngineLayers) {
  ProjectSettings s;
  std::vector<std::string> errors;
  // The result is asserted because a refused file leaves the defaults in place, and those already
  // put "Static" at 8. Without the stop, some look-ups below could pass though nothing was loaded.
  ASSERT_TRUE(ProjectSettings::Load(std::string(SOLVANE_ASSETS_DIR) + "/project.json", s, errors))
      << (errors.empty() ? "" : errors.front());
  EXPECT_EQ(s.NameToLayer("Default"), 0);
  EXPECT_EQ(s.NameToLayer("Static"), 8);
  EXPECT_EQ(s.NameToLayer("Dynamic"), 9);
  EXPECT_EQ(s.LayerToName(9), "Dynamic");
  EXPECT_TRUE(s.LayersOverlap(8, 9));
  EXPECT_TRUE(s.LayersOverlap(9, 9));
  EXPECT_FALSE(s.LayersOverlap(8, 8));  // two resting or static colliders are not paired
  // The build index is the position in the scenes list, so this holds only while freefall is
  // listed first.
  EXPECT_EQ(s.SceneBuildIndex("freefall"), 0);
  EXPECT_EQ(ProjectSettings::SceneFile("freefall"), "scenes/freefall.scene.json");
}

// Uses a settings object that has loaded nothing, so these are the answers of the built-in tables.
// A failed look-up gives -1 or an empty string, not an error.
TEST(ProjectSettingsTest, LookUpsOutsideTheTables) {
  ProjectSettings s;
  EXPECT_EQ(s.NameToLayer("Nope"), -1);
  EXPECT_EQ(s.NameToLayer(""), -1);
  EXPECT_EQ(s.LayerToName(3), "");
  EXPECT_EQ(s.LayerToName(-1), "");
  // Layer indices run from 0 to 31, so 32 is the first one past the end, as -1 is the first one
  // before the start.
  EXPECT_EQ(s.LayerToName(32), "");
  EXPECT_TRUE(s.LayersOverlap(0, 31));  // built-in: every pair
  EXPECT_FALSE(s.LayersOverlap(0, 32));
  EXPECT_EQ(s.SceneBuildIndex("x"), -1);
}

TEST(ProjectSettingsTest, ParsesEverySection) {
  ProjectSettings s;
  std::vector<std::string> errors;
  // The "input" section has to be accepted as known here, although this test reads nothing back
  // from it. An unknown section name would refuse the whole text.
  ASSERT_TRUE(ProjectSettings::Parse(R"({
      "scenes": ["Splash", "Menu", "Game"],
      "layers": {"0": "Default", "8": "Static", "9": "Dynamic", "31": "Last"},
      "overlapPairs": [["Dynamic", "Static"], ["Last", "Last"]],
      "time": {"fixedDeltaTime": 0.01, "maximumDeltaTime": 0.1, "timeScale": 2},
      "input": {"axes": []}})",
                                     "p.json", s, errors));
  EXPECT_EQ(s.scenes(), (std::vector<std::string>{"Splash", "Menu", "Game"}));
  EXPECT_EQ(s.SceneBuildIndex("Game"), 2);
  EXPECT_EQ(s.NameToLayer("Last"), 31);
  EXPECT_TRUE(s.LayersOverlap(9, 8));
  EXPECT_TRUE(s.LayersOverlap(31, 31));
  // Layer 0 has a name but is in no listed pair. The built-in table pairs everything, so false
  // here shows that a given list replaces that table instead of adding to it.
  EXPECT_FALSE(s.LayersOverlap(0, 0));
  // The pair was written as Dynamic, Static, yet Static's mask holds bit 9, so a pair counts in
  // both directions. Comparing the whole mask also shows that no other layer is left in it.
  EXPECT_EQ(s.OverlapMask(8), 1u << 9);
  EXPECT_FLOAT_EQ(s.fixedDeltaTime, 0.01f);
  EXPECT_FLOAT_EQ(s.maximumDeltaTime, 0.1f);
  EXPECT_FLOAT_EQ(s.timeScale, 2.0f);
}

// The name becomes the end of the generated test name, so it has to be unique and made of letters
// and digits.
struct BadCase {
  const char* name;
  const char* json;
  const char* expected;  // part of the first error
};

class BadProjectTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadProjectTest, IsRefusedWholeWithWhereAndWhat) {
  ProjectSettings s;
  std::vector<std::string> errors;
  EXPECT_FALSE(ProjectSettings::Parse(GetParam().json, "p.json", s, errors));
  ASSERT_FALSE(errors.empty());
  // Only the first error is examined, so the problem a case is about must be the first one
  // reported.
  EXPECT_NE(errors.front().find("p.json"), std::string::npos) << errors.front();
  EXPECT_NE(errors.front().find(GetParam().expected), std::string::npos) << errors.front();
  // Nothing of the bad file was taken.
  EXPECT_TRUE(s.scenes().empty());
  // Default layers must survive as well. The case LayerNameTwice, for example, supplies a layer
  // table without "Static", so a half-applied table would give -1 here.
  EXPECT_EQ(s.NameToLayer("Static"), 8);
}

// Most rows carry the valid scene list ["a"], so that the section under test is the only thing
// wrong. That list also makes the empty-scenes check meaningful: "a" parses well and must still be
// dropped when a later section fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadProjectTest,
    ::testing::Values(
        BadCase{"NotJson", R"({"scenes": [)", "not valid JSON"},
        BadCase{"NotAnObject", R"([1, 2])", "expected an object"},
        BadCase{"UnknownSection", R"({"scenes": ["a"], "layerz": {}})", "layerz: unknown section"},
        BadCase{"SceneNotString", R"({"scenes": ["a", 3]})", "scenes[1]: expected a scene name"},
        BadCase{"SceneWithPath", R"({"scenes": ["../etc"]})", "scenes[0]"},
        BadCase{"SceneTwice", R"({"scenes": ["a", "a"]})", "listed twice"},
        BadCase{"LayerIndexTooBig", R"({"scenes": ["a"], "layers": {"32": "X"}})", "layers.32: layer index"},
        BadCase{"LayerIndexNotNumber", R"({"scenes": ["a"], "layers": {"x": "X"}})", "layers.x"},
        BadCase{"LayerNameEmpty", R"({"scenes": ["a"], "layers": {"3": ""}})", "non-empty layer name"},
        BadCase{"LayerNameTwice", R"({"scenes": ["a"], "layers": {"3": "A", "4": "A"}})", "already used by layer 3"},
        BadCase{"PairUnknownLayer", R"({"scenes": ["a"], "overlapPairs": [["Default", "Nope"]]})",
                "overlapPairs[0]: unknown layer \"Nope\""},
        BadCase{"PairMalformed", R"({"scenes": ["a"], "overlapPairs": [["Default"]]})", "pair of layer names"},
        BadCase{"StepZero", R"({"scenes": ["a"], "time": {"fixedDeltaTime": 0}})", "time.fixedDeltaTime"},
        BadCase{"ScaleNegative", R"({"scenes": ["a"], "time": {"timeScale": -1}})", "time.timeScale"},
        BadCase{"StepHuge", R"({"scenes": ["a"], "time": {"fixedDeltaTime": 1e30}})",
                "time.fixedDeltaTime: must be from 0.0001 to 1"},
        BadCase{"FrameHuge", R"({"scenes": ["a"], "time": {"maximumDeltaTime": 1e300}})",
                "time.maximumDeltaTime: must be from 0.0001 to 10"},
        BadCase{"DuplicateKey", R"({"scenes": ["a"], "scenes": ["b"]})", "duplicate key \"scenes\""},
        BadCase{"TimeUnknown", R"({"scenes": ["a"], "time": {"speed": 1}})", "time.speed: unknown setting"},
        BadCase{"TimeNotNumber", R"({"scenes": ["a"], "time": {"timeScale": "fast"}})", "expected a number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that can't be opened gives exactly one error, which names the path, with no follow-up
// parse errors.
TEST(ProjectSettingsTest, MissingFileIsAnError) {
  ProjectSettings s;
  std::vector<std::string> errors;
  EXPECT_FALSE(ProjectSettings::Load("/nonexistent/project.json", s, errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/nonexistent/project.json"), std::string::npos);
}

}  // namespace
}  // namespace host
