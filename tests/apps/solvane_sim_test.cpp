// Runs the headless simulator as a separate program on the example scenes and
// on broken input.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

using SimRun = test_support::ProgramRun;
using test_support::ShellQuote;

// Runs the simulator and returns its status, its stdout lines and its stderr. The arguments are
// added unquoted so that one string can hold several; paths must already be quoted.
SimRun Sim(const std::string& args) {
  return test_support::RunProgram(ShellQuote(test_support::BuildProgram("solvane-sim").string()) + " " + args);
}

// Returns the path of an example scene already quoted for the shell, so options are appended after
// a space: Scene("chain") + " --steps 5".
std::string Scene(const std::string& name) { return ShellQuote(std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json"); }

// Shared setup for the simulator tests; it holds no state between them.
class SolvaneSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FAIL in SetUp ends the test before its body, so a missing program gives this one message
    // instead of a row of failed checks.
    if (!fs::exists(test_support::BuildProgram("solvane-sim"))) FAIL() << "solvane-sim not built at " << test_support::BuildProgram("solvane-sim");
  }
};

TEST_F(SolvaneSimTest, EveryExampleSceneRunsAndPrintsOneJsonLinePerPass) {
  struct Case {
    const char* scene;
    // Listed in the order in which the simulator prints them, since they are compared by index.
    std::vector<std::string> bodies;
  };
  const Case cases[] = {
      {"freefall", {"Falling", "Drifting", "Thrown"}},
      {"pendulum", {"Bob"}},
      {"chain", {"Chain/Link0", "Chain/Link1", "Chain/Link2", "Chain/Link3", "Chain/Link4", "Chain/Link5",
                 "Chain/Link6", "Chain/Link7", "Chain/Link8", "Chain/Link9"}},
      {"welded", {"Upper", "Lower"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SimRun r = Sim(Scene(c.scene));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 50u);  // the default number of passes
    for (std::size_t i = 0; i < r.out.size(); ++i) {
      nlohmann::json j = nlohmann::json::parse(r.out[i], nullptr, false);
      // Stops before the fields are read, as a discarded value has none.
      ASSERT_FALSE(j.is_discarded()) << r.out[i];
      // Steps count from 1, so the line at index 0 is step 1 at 0.02 s and the fiftieth is step 50
      // at 1.0 s.
      EXPECT_EQ(j["step"], int(i + 1));
      EXPECT_NEAR(j["time"].get<double>(), 0.02 * double(i + 1), 1e-5);
      EXPECT_EQ(j["contacts"], 0);
      // Checked with ASSERT because the loop below indexes the printed bodies by the expected
      // count.
      ASSERT_EQ(j["bodies"].size(), c.bodies.size());
      for (std::size_t b = 0; b < c.bodies.size(); ++b) {
        const nlohmann::json& body = j["bodies"][b];
        EXPECT_EQ(body["name"], c.bodies[b]);
        EXPECT_EQ(body["pos"].size(), 3u);
        // Position and velocities have three parts, the rotation four: a quaternion.
        EXPECT_EQ(body["rot"].size(), 4u);
        EXPECT_EQ(body["vel"].size(), 3u);
        EXPECT_EQ(body["angvel"].size(), 3u);
        EXPECT_TRUE(body["awake"].is_boolean());
      }
    }
  }
}

// A scene with contacts: the numbers say the stack stands, touches at four
// corners per face, and falls asleep (asleep bodies make no contacts).
TEST_F(SolvaneSimTest, BoxStackReportsItsContactsAndComesToRest) {
  // At the default 0.02 s per pass, 40 passes are 0.8 s, the time in which the stack has to fall
  // asleep.
  SimRun r = Sim(Scene("boxstack") + " --steps 40");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 40u);
  nlohmann::json first = nlohmann::json::parse(r.out.front());
  nlohmann::json last = nlohmann::json::parse(r.out.back());
  EXPECT_EQ(first["contacts"], 40);  // 10 boxes, 4 corners on the face below each
  EXPECT_EQ(last["contacts"], 0);
  ASSERT_EQ(last["bodies"].size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const nlohmann::json& b = last["bodies"][i];
    EXPECT_EQ(b["name"], "Box" + std::to_string(i));
    // Box 0 has its centre at 0.5 and box 9 at 9.5. A stack that sank or toppled would miss these
    // heights by more than the tolerance of 0.01.
    EXPECT_NEAR(b["pos"][1].get<double>(), 0.5 + double(i), 0.01);  // unit boxes stacked from the ground
    EXPECT_NEAR(b["pos"][0].get<double>(), 0.0, 0.01);
    // The fourth part is the scalar part of the quaternion, which is 1 when the box has not
    // turned.
    EXPECT_NEAR(b["rot"][3].get<double>(), 1.0, 1e-4);                // upright
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::abs(b["vel"][k].get<double>()), 0.01);
    EXPECT_FALSE(b["awake"].get<bool>());
  }
}

// --joints adds each joint's getters by name, in their own units; without
// it the line keeps its old shape.
TEST_F(SolvaneSimTest, JointsFlagListsEveryJointWithItsGetters) {
  // With equal --steps and --every, one line is printed, after the last pass.
  SimRun plain = Sim(Scene("hingemotor") + " --steps 100 --every 100");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(nlohmann::json::parse(plain.out.back()).contains("joints"));

  struct Case {
    const char* scene;
    const char* joint;
    const char* type;
    // The fields expected besides name and type; the ball joint has none.
    std::vector<std::string> getters;
  };
  const Case cases[] = {
      {"hingemotor", "Axle", "SV.SVHinge", {"angle", "angleRate"}},
      {"sliderlift", "Rail", "SV.SVSlider", {"position", "positionRate"}},
      {"hinge2buggy", "SuspensionFrontLeft", "SV.SVHinge2", {"angle1", "angle1Rate", "angle2Rate", "position"}},
      {"hinge3caster", "CasterSwivel", "SV.SVHinge3", {"angle1", "angle1Rate", "angle2Rate"}},
      {"universalshaft", "Cross", "SV.SVUniversal", {"angle1", "angle2"}},
      {"distancerope", "Rope0", "SV.SVDistance", {"distance", "targetDistance"}},
      {"mixedchain", "Joint1Ball", "SV.SVBall", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    SimRun r = Sim(Scene(c.scene) + " --steps 100 --every 100 --joints");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.size(), 1u);
    nlohmann::json joints = nlohmann::json::parse(r.out[0])["joints"];
    // Found by name, because a scene can hold several joints and their order does not matter here.
    auto it = std::find_if(joints.begin(), joints.end(), [&](const nlohmann::json& j) { return j["name"] == c.joint; });
    ASSERT_NE(it, joints.end());
    EXPECT_EQ((*it)["type"], c.type);
    // The exact size also catches a getter too many: name and type make 2, so the hinge has 4
    // fields and the ball joint 2.
    EXPECT_EQ(it->size(), 2 + c.getters.size());
    for (const std::string& g : c.getters) EXPECT_TRUE((*it)[g].is_number()) << g;
  }

  // The values are the getters': the motor turns the wheel at 180 degrees per
  // second, reported as pi radians per second, and its angle in degrees.
  SimRun r = Sim(Scene("hingemotor") + " --steps 51 --every 1 --joints");
  // With a line for each pass, index 49 is pass 50 and index 50 is pass 51, so the two angles are
  // one pass apart.
  nlohmann::json at50 = nlohmann::json::parse(r.out[49])["joints"][0];
  nlohmann::json at51 = nlohmann::json::parse(r.out[50])["joints"][0];
  EXPECT_NEAR(at51["angleRate"].get<double>(), 3.14159265, 1e-3);
  double step = at51["angle"].get<double>() - at50["angle"].get<double>();
  // The angle jumps from 180 to -180 degrees. Going from 178.2 to -178.2 gives -356.4, and adding
  // 360 restores the true turn of 3.6 degrees, which is 180 x 0.02.
  if (step < -180) step += 360;
  EXPECT_NEAR(step, 180 * 0.02, 1e-2);
}

TEST_F(SolvaneSimTest, StepsEveryAndDtShapeTheOutput) {
  // Thirty passes with a line every ten give the lines for passes 10, 20 and 30; the last one is
  // at 30 x 0.01 = 0.3 s.
  SimRun r = Sim(Scene("freefall") + " --steps 30 --every 10 --dt 0.01");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 3u);
  nlohmann::json last = nlohmann::json::parse(r.out[2]);
  EXPECT_EQ(last["step"], 30);
  EXPECT_NEAR(last["time"].get<double>(), 0.3, 1e-5);
  // The falling body: 30 passes of 0.01 s under -9.81.
  EXPECT_NEAR(last["bodies"][0]["vel"][1].get<double>(), -9.81 * 0.3, 1e-3);

  // Zero passes is a valid request that prints nothing, unlike "--every 0", which is refused
  // below.
  SimRun none = Sim(Scene("pendulum") + " --steps 0");
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(none.out.empty());
}

// The error has to lead to the spot: the file, the object with its parent and the field, all in
// one line.
TEST_F(SolvaneSimTest, BrokenSceneEndsWithStatusTwoAndOneLine) {
  fs::path dir = fs::temp_directory_path() / ("solvane-sim-broken-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "broken.scene.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // simulator opens it. The faulty field sits on a child, which the message must name as Box/Lid.
  std::ofstream(file) << R"({"objects": [{"name": "World", "components": [{"type": "SV.SVEngine"}]},
    {"name": "Box", "children": [{"name": "Lid", "components": [
      {"type": "SV.SVRigidbody", "fields": {"linearDamping": "lots"}}]}]}]})";
  SimRun r = Sim(ShellQuote(file.string()));
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("broken.scene.json"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Box/Lid"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("linearDamping"), std::string::npos) << r.err;

  SimRun missing = Sim(ShellQuote((dir / "missing.scene.json").string()));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.scene.json"), std::string::npos);
  fs::remove_all(dir);
}

// These scenes load correctly, but their world does not advance. The simulator must report that as
// an error instead of ending quietly without output.
TEST_F(SolvaneSimTest, SceneThatRunsNoPassesSaysWhichFileAndWhy) {
  fs::path dir = fs::temp_directory_path() / ("solvane-sim-idle-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    const char* scene;
    // The reason expected in the message, which differs for each way of standing still: component
    // disabled, object inactive, time scale zero.
    const char* cause;
  } cases[] = {
      {"disabled", R"({"objects": [{"name": "World", "components": [{"type": "SV.SVEngine", "enabled": false}]}]})",
       "the world (SV.SVEngine on \"World\") is disabled"},
      {"inactive", R"({"objects": [{"name": "World", "active": false, "components": [{"type": "SV.SVEngine"}]}]})",
       "the world (SV.SVEngine on \"World\") is on an inactive object"},
      {"stopped", R"({"objects": [{"name": "World", "components": [{"type": "SV.SVEngine"},
          {"type": "SV.SVTimeSettings", "fields": {"timeScale": 0}}]}]})",
       "the time scale is 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / (std::string(c.name) + ".scene.json");
    std::ofstream(file) << c.scene;
    SimRun r = Sim(ShellQuote(file.string()) + " --steps 3");
    EXPECT_EQ(r.status, 2);
    // The line starts with the program and the full path, so it can be traced when many scenes are
    // run.
    EXPECT_NE(r.err.find("solvane-sim: " + file.string() + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.cause), std::string::npos) << r.err;
  }
  fs::remove_all(dir);
}

// Scripted keys reach the scene's hooks one frame per pass: the buggy drives
// forward while "up" is held and stops being driven when it is released.
TEST_F(SolvaneSimTest, InputScriptDrivesTheBuggy) {
  const fs::path dir = fs::temp_directory_path() / ("solvane_sim_input_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Writes a file into this test's folder and returns its path quoted, ready to be put on the
  // command line.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return ShellQuote((dir / name).string());
  };
  // Reads how far the chassis has come along z from one printed line. Without a chassis the test
  // is marked as failed, and 0 keeps the comparisons going.
  auto chassisZ = [](const std::string& line) {
    nlohmann::json j = nlohmann::json::parse(line);
    for (const auto& b : j["bodies"])
      if (b["name"] == "Buggy/Chassis") return b["pos"][2].get<double>();
    ADD_FAILURE() << "no chassis in " << line;
    return 0.0;
  };
  // The key goes down at frame 0 and up at frame 200. With a line every 100 passes, the first two
  // lines cover the driven stretch and the third covers the time after the release.
  const std::string drive = write("drive.json", R"([{"frame": 0, "key": "up", "down": true},
                                                    {"frame": 200, "key": "up", "down": false}])");
  // The same scene without keys over 200 passes: it must stay within 0.05, so the distance in the
  // driven run comes from the key and not from drift.
  SimRun idle = Sim(Scene("buggy") + " --steps 200 --every 200");
  ASSERT_EQ(idle.status, 0) << idle.err;
  SimRun driven = Sim(Scene("buggy") + " --steps 300 --every 100 --input " + drive);
  ASSERT_EQ(driven.status, 0) << driven.err;
  ASSERT_EQ(driven.out.size(), 3u);
  EXPECT_LT(std::abs(chassisZ(idle.out[0])), 0.05);
  EXPECT_GT(chassisZ(driven.out[1]), 5.0);
  // Released at frame 200: it coasts and brakes, no longer accelerating.
  EXPECT_LT(chassisZ(driven.out[2]) - chassisZ(driven.out[1]), chassisZ(driven.out[1]) - chassisZ(driven.out[0]) + 1.0);

  // Events count from 0 in this message, unlike the steps of a game script, which count from 1.
  SimRun bad = Sim(Scene("buggy") + " --input " + write("bad.json", R"([{"frame": 0, "key": "warp", "down": true}])"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("event 0: unknown key \"warp\""), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());
  fs::remove_all(dir);
}

// The box stack fed by a key script: each engine key adds its body (a
// compound is one), Shift makes the host's kind instead (not an engine body),
// and after 15 s every engine body has come to rest asleep.
TEST_F(SolvaneSimTest, InputScriptFillsTheBoxStackAndThePileSleeps) {
  const fs::path dir = fs::temp_directory_path() / ("solvane_sim_boxstack_" + std::to_string(getpid()));
  fs::create_directories(dir);
  nlohmann::json events = nlohmann::json::array();
  // Each key is held for one frame, and the next follows 20 frames after the last: presses at 1,
  // 21, 41, 61 and 81. At 0.02 s per pass that leaves 0.4 s between bodies. The loop ends with the
  // counter at 101.
  int frame = 1;
  for (const char* key : {"b", "s", "c", "x", "w"}) {
    events.push_back({{"frame", frame}, {"key", key}, {"down", true}});
    events.push_back({{"frame", frame + 1}, {"key", key}, {"down", false}});
    frame += 20;
  }
  // Shift goes down at 101, one frame before "b" at 102, and both are released at 103, so Shift is
  // held at the moment of the press.
  events.push_back({{"frame", frame}, {"key", "left shift"}, {"down", true}});
  events.push_back({{"frame", frame + 1}, {"key", "b"}, {"down", true}});
  events.push_back({{"frame", frame + 2}, {"key", "b"}, {"down", false}});
  events.push_back({{"frame", frame + 2}, {"key", "left shift"}, {"down", false}});
  std::ofstream(dir / "pile.json") << events.dump();

  // 750 passes of 0.02 s are the 15 s, and a line every 250 gives three lines, of which the last
  // is examined.
  SimRun r = Sim(Scene("demo_boxstack") + " --steps 750 --every 250 --input " + ShellQuote((dir / "pile.json").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 3u);
  nlohmann::json last = nlohmann::json::parse(r.out[2]);
  std::vector<std::string> names;
  for (const auto& b : last["bodies"]) {
    names.push_back(b["name"]);
    EXPECT_FALSE(b["awake"].get<bool>()) << b["name"] << " asleep after 15 s";
    EXPECT_GT(b["pos"][1].get<double>(), 0.0) << b["name"] << " on the ground";
  }
  // Sorted so that the order of printing does not matter; the expected list has to stay in
  // alphabetical order for the same reason.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"BoxStack/Box 0", "BoxStack/Capsule 2", "BoxStack/Compound 3",
                                             "BoxStack/Sphere 1", "BoxStack/Wheel 4"};
  // The number in each name follows the order of the key presses, from Box 0 to Wheel 4. Comparing
  // the full list also shows that the box made with Shift did not join the engine's bodies.
  EXPECT_EQ(names, expected);
  EXPECT_EQ(last["contacts"], 0) << "asleep bodies make no contacts";
  fs::remove_all(dir);
}

TEST_F(SolvaneSimTest, HelpAndBadArguments) {
  // Asking for help is a success and prints the usage on stdout; wrong arguments print it on
  // stderr with status 2.
  SimRun help = Sim("--help");
  EXPECT_EQ(help.status, 0);
  ASSERT_FALSE(help.out.empty());
  EXPECT_NE(help.out[0].find("usage: solvane-sim SCENE.json"), std::string::npos);

  // Step lengths the host would change (below 0.0001 s, above 1 s) are refused, not adjusted.
  for (const char* args : {"", "--steps", "--steps -1 x.json", "--every 0 x.json", "--dt abc x.json", "--dt 0 x.json",
                           "--dt 0.00009 x.json", "--dt 1e-7 x.json", "--dt 1.5 x.json", "--dt 1e30 x.json",
                           "--frobnicate x.json", "a.json b.json"}) {
    SCOPED_TRACE(args);
    SimRun r = Sim(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("solvane-sim: "), std::string::npos);
    // The usage text after the message shows that the arguments were refused, so x.json does not
    // have to exist.
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

}  // namespace
