// Scripted input: events parsed from JSON, refused with the event and the
// reason, and applied at the start of their frames in file order.
#include <gtest/gtest.h>

#include <string>

#include "host/input/Input.h"
#include "host/input/ScriptedInput.h"

namespace host {
namespace {

// Each ApplyNextFrame call plays one frame, counted from 0, so list order matters only among
// events of the same frame. The release of "up" is listed first but belongs to frame 2, and must
// wait for the third call. Input is static state shared with other tests, hence the Reset at both
// ends.
TEST(ScriptedInputTest, EventsApplyAtTheStartOfTheirFramesInFileOrder) {
  Input::Reset();
  ScriptedInput script;
  std::string error;
  ASSERT_TRUE(script.Parse(R"([
      {"frame": 2, "key": "up", "down": false},
      {"frame": 0, "key": "up", "down": true},
      {"frame": 1, "mouse": [100, 50], "button": 0, "down": true},
      {"frame": 2, "key": "space", "down": true},
      {"frame": 2, "key": "space", "down": false},
      {"frame": 3, "button": 0, "down": false}])",
                           error))
      << error;
  // Six entries give six events: the one carrying both a mouse position and a button still counts
  // as one.
  ASSERT_EQ(script.events().size(), 6u);

  script.ApplyNextFrame();  // frame 0
  EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::UpArrow));
  // Closing the frame turns the press into a hold: in frame 1 GetKey is still true while
  // GetKeyDown is false.
  Input::EndFrame();

  script.ApplyNextFrame();  // frame 1
  EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::UpArrow));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition().x, 100.0f);
  EXPECT_EQ(Input::mousePosition().y, 50.0f);
  Input::EndFrame();

  script.ApplyNextFrame();  // frame 2: up released; space pressed and released within the frame
  EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
  // The press is remembered apart from the held state, so a tap that begins and ends in one frame
  // is still seen.
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  // No event of frame 2 touches button 0; it stays held from frame 1 until its release in frame 3.
  EXPECT_TRUE(Input::GetMouseButton(0));
  Input::EndFrame();

  script.ApplyNextFrame();  // frame 3
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Input::EndFrame();
  Input::Reset();
}

TEST(ScriptedInputTest, BadScriptsAreRefusedNamingTheEventAndTheReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages are matched as substrings, and event numbers count from 0: in the second row the
  // valid event is 0 and the stray 5 is event 1.
  const Case cases[] = {
      {R"({"frame": 0})", "a JSON list of events"},
      {R"([{"frame": 0, "key": "up", "down": true}, 5])", "event 1: is not an object"},
      {R"([{"key": "up", "down": true}])", "event 0: \"frame\" must be a whole number"},
      {R"([{"frame": -1, "key": "up", "down": true}])", "event 0: \"frame\" must be a whole number"},
      {R"([{"frame": 1.5, "key": "up", "down": true}])", "event 0: \"frame\" must be a whole number"},
      {R"([{"frame": 0, "key": "hyperdrive", "down": true}])", "event 0: unknown key \"hyperdrive\""},
      {R"([{"frame": 0, "key": "up"}])", "event 0: \"down\" must be true or false"},
      {R"([{"frame": 0, "button": 9, "down": true}])", "event 0: \"button\" must be a whole number from 0 to 4"},
      {R"([{"frame": 0, "mouse": [1], "down": true}])", "event 0: \"mouse\" must be [x, y]"},
      {R"([{"frame": 0, "mouse": [1, 2], "down": true}])", "event 0: \"down\" needs a \"key\" or a \"button\""},
      {R"([{"frame": 0, "key": "a", "button": 0, "down": true}])", "event 0: give \"key\" or \"button\", not both"},
      {R"([{"frame": 0}])", "event 0: needs a \"key\", a \"button\" or a \"mouse\" position"},
      {R"([{"frame": 0, "key": "a", "down": true, "repeat": 2}])", "event 0: unknown field \"repeat\""},
      {R"([{"frame": 0, "key": "a", "down": true, "key": "b"}])", "duplicate"},
      {R"([{"frame": 0, )", "malformed JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh script and error per row keep an earlier row's message from satisfying the search
    // below.
    ScriptedInput script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  ScriptedInput script;
  std::string error;
  // A file that cannot be read must be named by its path, as there is no event to point to.
  EXPECT_FALSE(script.Load("/nonexistent/solvane-input.json", error));
  EXPECT_NE(error.find("/nonexistent/solvane-input.json"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
