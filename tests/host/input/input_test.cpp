// Input state: per-frame key and button edges, named keys, axes with their
// sensitivity, gravity and snapping, mouse and controller axes, touches, and
// bindings read from the project file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "host/input/Input.h"
#include "host/services/Log.h"

namespace host::test {
namespace {

// Input is state shared by the whole program, so bindings and held keys are put back before and
// after each test. Otherwise one test's keys would leak into the next.
class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    Input::Configure(InputSettings::Defaults());
    Input::Reset();
  }
  ~InputTest() override {
    Input::Configure(InputSettings::Defaults());
    Input::Reset();
  }
  // One frame: events already fed, axes advanced by dt, then the frame ends.
  void EndFrame() { Input::EndFrame(); }

  std::vector<std::string> errors;
  // Declared after the list it writes to. Members are destroyed in reverse order, so the
  // subscription ends while the list still exists.
  ScopedLogSubscription sub{[this](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  }};
};

TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Input::SetKey(KeyCode::Space, true);
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyDown("space"));
  EXPECT_TRUE(Input::anyKeyDown());
  // Edges are cleared by the end of the frame, while the held state stays until the key is
  // released.
  EndFrame();
  Input::SetKey(KeyCode::Space, true);  // a repeat changes nothing
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  Input::SetKey(KeyCode::Space, false);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EndFrame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::anyKey());

  // Down and up inside one frame: both edges, not held.
  Input::SetKey(KeyCode::Return, true);
  // Releasing must not cancel the press seen in the same frame, or a very quick tap would be lost.
  Input::SetKey(KeyCode::Return, false);
  EXPECT_TRUE(Input::GetKeyDown("return"));
  EXPECT_TRUE(Input::GetKeyUp("return"));
  EXPECT_FALSE(Input::GetKey("return"));
}

TEST_F(InputTest, MouseButtonsAreKeysToo) {
  Input::SetMousePosition({100, 50});
  Input::SetMouseButton(1, true);
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_TRUE(Input::GetKey(KeyCode::Mouse1));
  EXPECT_TRUE(Input::GetKey("mouse 1"));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7)) << "out of range reads as up";
  // Screen positions come back as a three-part vector with zero depth.
  EXPECT_EQ(Input::mousePosition(), (Vec3{100, 50, 0}));
}

TEST_F(InputTest, UnknownNamesReadAsNothingAndAreReportedOnce) {
  EXPECT_FALSE(Input::GetKey("hyper"));
  EXPECT_FALSE(Input::GetKey("hyper"));
  EXPECT_EQ(Input::GetAxis("Throttle"), 0.0f);
  EXPECT_FALSE(Input::GetButton("Throttle"));
  // Five reads, but the repeated key and the repeated name differ: "hyper" counts once, while
  // "Throttle" counts once as an axis and once as a button.
  EXPECT_EQ(errors.size(), 3u) << "one per unknown name and kind";
}

TEST_F(InputTest, KeyAxesMoveAtTheirSensitivityAndFallBackAtTheirGravity) {
  Input::SetKey(KeyCode::RightArrow, true);
  // The raw value follows the key at once, before any Update; the smoothed one needs time to pass.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  Input::Update(0.1f);
  // The default sensitivity is 3 a second: 0.1 s x 3 = 0.3. The next 0.5 s would reach 1.8 and is
  // held at 1.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-6f);
  Input::Update(0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  Input::SetKey(KeyCode::RightArrow, false);
  Input::Update(0.1f);
  // With no key held the value falls back at the gravity, also 3 a second: 1 - 0.3 = 0.7.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-6f);
  // The opposite key snaps through zero first.
  Input::SetKey(KeyCode::A, true);
  Input::Update(0.1f);
  // Snapping drops 0.7 to 0 before moving, so 0.1 s ends at -0.3. Without it the value would be
  // 0.7 - 0.3 = 0.4.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
  // Both directions held: they cancel.
  Input::SetKey(KeyCode::D, true);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, MouseAxesFollowThisFramesMotionAndWheel) {
  // Sets a starting point and ends the frame, so that the jump to it isn't counted as motion
  // below.
  Input::SetMousePosition({100, 100});
  EndFrame();
  Input::SetMousePosition({130, 90});
  // Moves within one frame add up: from 100, 100 to 140, 80 is 40 across and -20 down, and each is
  // multiplied by 0.1.
  Input::SetMousePosition({140, 80});
  Input::AddScroll({0, 2});
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 4.0f);   // 40 pixels x 0.1
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -2.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_EQ(Input::mouseScrollDelta(), (Vec2{0, 2}));
  EndFrame();
  // Without new motion the axis drops to zero at once; there is no gradual fall as with keys.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

TEST_F(InputTest, ControllerSticksDriveTheSameAxesPastTheirDeadZone) {
  Input::SetGamepadAxis(GamepadAxis::LeftX, 0.1f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f) << "inside the dead zone";
  Input::SetGamepadAxis(GamepadAxis::LeftX, -0.6f);
  // Read without an Update, so the stick isn't smoothed. Past the dead zone the value is passed on
  // as it is, not rescaled.
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.6f);
  Input::SetGamepadAxis(GamepadAxis::LeftY, -1.0f);  // pushed forward
  // The stick reports forward as negative, and the binding turns it round so that forward is
  // positive.
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1.0f);
  // The stronger of keys and stick wins.
  Input::SetKey(KeyCode::RightArrow, true);
  // A full second brings the key part to 1, which is larger in size than the stick's -0.6 and so
  // decides the sign too.
  Input::Update(1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  Input::SetGamepadConnected(false);
  // Disconnecting clears the stick values; otherwise the last push would act on with no controller
  // there.
  EXPECT_FLOAT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftY), 0.0f);
}

TEST_F(InputTest, NamedButtonsCollectTheirKeys) {
  struct ButtonCase {
    const char* button;
    KeyCode key;
  };
  // Fire1 appears three times to show that any one of its keys is enough by itself.
  const ButtonCase cases[] = {{"Fire1", KeyCode::Mouse0}, {"Fire1", KeyCode::LeftControl}, {"Fire1", KeyCode::GamepadA},
                              {"A", KeyCode::A},          {"Jump", KeyCode::Space},        {"Submit", KeyCode::KeypadEnter}};
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " by " + KeyName(c.key));
    Input::SetKey(c.key, true);
    EXPECT_TRUE(Input::GetButton(c.button));
    EXPECT_TRUE(Input::GetButtonDown(c.button));
    EndFrame();
    EXPECT_FALSE(Input::GetButtonDown(c.button));
    Input::SetKey(c.key, false);
    EXPECT_TRUE(Input::GetButtonUp(c.button));
    EXPECT_FALSE(Input::GetButton(c.button));
    // Clears the release edge, so the next row, which may use the same button, starts with nothing
    // pending.
    EndFrame();
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(InputTest, TouchesGoThroughTheirPhases) {
  // 7 is the finger's own id, while GetTouch takes a position in the list of current touches.
  Input::TouchDown(7, {10, 10});
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EndFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  Input::TouchMove(7, {15, 12});
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  // The movement since the last frame: 15 - 10 and 12 - 10.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{5, 2}));
  EndFrame();
  Input::TouchUp(7, {15, 12});
  // A lifted finger stays in the list until the frame ends, so that its Ended phase can be read
  // once.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EndFrame();
  EXPECT_EQ(Input::touchCount(), 0);
  Input::TouchMove(7, {1, 1});  // a finger that is not down is ignored
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST(KeyNames, RoundTripAndAliases) {
  // Code 0 is left out, and codes without a name are skipped. A name shared by two codes would
  // fail here, since it can lead back to only one of them.
  for (int k = 1; k < int(KeyCode::Count); ++k) {
    std::string name = KeyName(KeyCode(k));
    if (name.empty()) continue;
    auto back = KeyFromName(name);
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(int(*back), k) << name;
  }
  struct Alias {
    const char* name;
    KeyCode key;
  };
  // Upper case is accepted, and several spellings may lead to one key: "enter" and "[enter]" both
  // give the keypad's.
  const Alias aliases[] = {{"Left Shift", KeyCode::LeftShift}, {"enter", KeyCode::KeypadEnter},
                           {"[enter]", KeyCode::KeypadEnter},  {"joystick button 2", KeyCode::GamepadX},
                           {"F12", KeyCode::F12},              {"[7]", KeyCode::Keypad7}};
  for (const Alias& a : aliases) EXPECT_EQ(KeyFromName(a.name), a.key) << a.name;
  // The empty name, numbers out of range and "shift" without a side must give no key at all
  // instead of a near match.
  for (const char* bad : {"", "f16", "mouse 9", "joystick button 99", "shift"})
    EXPECT_FALSE(KeyFromName(bad).has_value()) << bad;
}

TEST(InputBindings, ReadFromJsonWithReasonsForBadEntries) {
  InputSettings s;
  std::string error;
  nlohmann::json good = nlohmann::json::parse(R"({"axes": [
      {"name": "Steer", "negative": "q", "positive": "e", "gravity": 10, "sensitivity": 5, "snap": false},
      {"name": "Steer", "type": "gamepad", "axis": "rightx", "dead": 0.2, "invert": true},
      {"name": "Zoom", "type": "mouse", "axis": 2, "sensitivity": 1}]})");
  ASSERT_TRUE(InputSettings::FromJson(good, s, &error)) << error;
  // The two "Steer" entries stay separate, which lets one name take both keys and a stick. The
  // axis is a name for a gamepad but a number for a mouse.
  ASSERT_EQ(s.axes.size(), 3u);
  EXPECT_EQ(s.axes[0].positive, KeyCode::E);
  EXPECT_FALSE(s.axes[0].snap);
  EXPECT_EQ(s.axes[1].gamepadAxis, GamepadAxis::RightX);
  EXPECT_TRUE(s.axes[1].invert);
  EXPECT_EQ(s.axes[2].mouseAxis, 2);

  struct Bad {
    const char* json;
    const char* says;
  };
  // One fault per row; the second text is a piece of the reason that has to be reported.
  const Bad bad[] = {
      {R"({"axes": [{"name": "X", "positive": "hyper"}]})", "unknown key"},
      {R"({"axes": [{"name": "X", "speed": 3}]})", "unknown field"},
      {R"({"axes": [{"positive": "a"}]})", "name"},
      {R"({"axes": [{"name": "X", "gravity": -1}]})", "gravity"},
      {R"({"axes": [{"name": "X", "type": "mouse", "axis": 5}]})", "axis"},
      {R"({"axes": [{"name": "X", "type": "wheel"}]})", "type"},
      {R"({"axes": {}})", "array"},
      {R"({"bindings": []})", "unknown field"},
  };
  for (const Bad& b : bad) {
    // Starts with the defaults instead of an empty list, so a partly applied result would show as
    // a different count.
    InputSettings out = InputSettings::Defaults();
    std::string why;
    EXPECT_FALSE(InputSettings::FromJson(nlohmann::json::parse(b.json), out, &why)) << b.json;
    EXPECT_NE(why.find(b.says), std::string::npos) << why;
    EXPECT_EQ(out.axes.size(), InputSettings::Defaults().axes.size()) << "nothing changed on error";
  }
}

TEST(InputBindings, ProjectFileSectionOrDefaults) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "solvane_input_test";
  fs::create_directories(dir);
  std::vector<std::string> errors;
  ScopedLogSubscription sub([&](const std::string& m, const std::string&, LogType t) {
    if (t == LogType::Error) errors.push_back(m);
  });
  std::size_t defaults = InputSettings::Defaults().axes.size();
  EXPECT_EQ(InputSettings::FromProjectFile((dir / "missing.json").string()).axes.size(), defaults);
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the next line reads it.
  std::ofstream(dir / "none.json") << R"({"scenes": []})";
  EXPECT_EQ(InputSettings::FromProjectFile((dir / "none.json").string()).axes.size(), defaults);
  std::ofstream(dir / "own.json") << R"({"input": {"axes": [{"name": "Only", "positive": "x"}]}})";
  // A section of its own replaces the defaults instead of adding to them, hence a single axis.
  EXPECT_EQ(InputSettings::FromProjectFile((dir / "own.json").string()).axes.size(), 1u);
  // Checked before the bad files are written: a missing file or a missing section quietly gives
  // the defaults.
  EXPECT_TRUE(errors.empty());
  std::ofstream(dir / "broken.json") << R"({"input": {"axes": [{"name": 3}]}})";
  EXPECT_EQ(InputSettings::FromProjectFile((dir / "broken.json").string()).axes.size(), defaults);
  std::ofstream(dir / "garbage.json") << "{not json";
  EXPECT_EQ(InputSettings::FromProjectFile((dir / "garbage.json").string()).axes.size(), defaults);
  // One report for the axis name of the wrong type and one for the text that can't be parsed. Both
  // fall back to the defaults.
  EXPECT_EQ(errors.size(), 2u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host::test
