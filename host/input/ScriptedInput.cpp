/*
 * Loads a list of timed input events and plays them into Input frame by frame. Load reads the file
 * and passes its text to Parse, which checks each event with ReadEvent and sorts the list by
 * frame. ApplyNextFrame then walks that list with a cursor that only moves forward, and should be
 * called once per frame. A successful Parse rewinds both the cursor and the frame count.
 */
#include "host/input/ScriptedInput.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "host/input/Input.h"
#include "host/services/StrictJson.h"
#include "host/services/TextEscape.h"
#include "host/services/TextFile.h"

namespace host {

namespace {

constexpr int kMouseButtons = int(KeyCode::Mouse4) - int(KeyCode::Mouse0) + 1;

bool ReadEvent(const nlohmann::json& j, ScriptedEvent& e, std::string& why) {
  // The comma operator sets why and then yields false, so each failure is a single return
  // statement.
  if (!j.is_object()) return why = "is not an object", false;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "frame" && k != "key" && k != "down" && k != "mouse" && k != "button")
      return why = "unknown field \"" + EscapeControls(k) + "\"", false;
  }
  auto frame = j.find("frame");
  if (frame == j.end() || !frame->is_number_integer() || frame->get<std::int64_t>() < 0 ||
      frame->get<std::int64_t>() > ScriptedInput::kMaxFrame)
    return why = "\"frame\" must be a whole number from 0 to " + std::to_string(ScriptedInput::kMaxFrame), false;
  e.frame = frame->get<std::int64_t>();
  auto key = j.find("key");
  auto button = j.find("button");
  auto mouse = j.find("mouse");
  auto down = j.find("down");
  // Both would fill the single e.key, so one of them would be lost.
  if (key != j.end() && button != j.end()) return why = "give \"key\" or \"button\", not both", false;
  if (key != j.end()) {
    if (!key->is_string()) return why = "\"key\" must be a key name", false;
    // An empty name is an error here, unlike in a binding, where it clears the key.
    e.key = KeyFromName(key->get<std::string>());
    if (!e.key) return why = "unknown key \"" + EscapeControls(key->get<std::string>()) + "\"", false;
  }
  if (button != j.end()) {
    if (!button->is_number_integer() || button->get<std::int64_t>() < 0 || button->get<std::int64_t>() >= kMouseButtons)
      return why = "\"button\" must be a whole number from 0 to " + std::to_string(kMouseButtons - 1), false;
    // Buttons become key codes, so playback has one path for both: button 1 is 323 + 1 = 324.
    e.key = MouseButtonKey(int(button->get<std::int64_t>()));
  }
  if (mouse != j.end()) {
    if (!mouse->is_array() || mouse->size() != 2 || !(*mouse)[0].is_number() || !(*mouse)[1].is_number())
      return why = "\"mouse\" must be [x, y] in pixels", false;
    Vec2 p{(*mouse)[0].get<float>(), (*mouse)[1].get<float>()};
    // Tested on the float values that will be stored, after the conversion from JSON.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::abs(p.x) > 1e6f || std::abs(p.y) > 1e6f)
      return why = "\"mouse\" must be finite pixel coordinates", false;
    e.mouse = p;
  }
  if (e.key) {
    if (down == j.end() || !down->is_boolean()) return why = "\"down\" must be true or false", false;
    e.down = down->get<bool>();
  } else if (down != j.end()) {
    return why = "\"down\" needs a \"key\" or a \"button\"", false;
  }
  if (!e.key && !e.mouse) return why = "needs a \"key\", a \"button\" or a \"mouse\" position", false;
  return true;
}

}  // namespace

// A missing file is a failure here, with no fallback script.
bool ScriptedInput::Load(const std::string& path, std::string& error) {
  std::string text;
  TextFileResult read = ReadTextFile(path, kMaxFileBytes, text);
  if (!read) {
    error = EscapeControls(path) + ": " + read.problem;
    return false;
  }
  if (!Parse(text, error)) {
    error = EscapeControls(path) + ": " + error;
    return false;
  }
  return true;
}

bool ScriptedInput::Parse(std::string_view text, std::string& error) {
  nlohmann::json j;
  if (!ParseStrictJson(text, j, error)) return false;
  if (!j.is_array()) {
    error = "the input script must be a JSON list of events";
    return false;
  }
  std::vector<ScriptedEvent> events;
  events.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    ScriptedEvent e;
    std::string why;
    if (!ReadEvent(j[i], e, why)) {
      error = "event " + std::to_string(i) + ": " + why;
      return false;
    }
    events.push_back(e);
  }
  // The sort must be stable to keep file order within a frame: frames 12, 10, 12 become 10, then
  // the first 12, then the second.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
  // Members change only once every event has passed, so a failed Parse keeps the current script
  // and its position.
  events_ = std::move(events);
  next_ = 0;
  frame_ = 0;
  return true;
}

void ScriptedInput::ApplyNextFrame() {
  for (; next_ < events_.size() && events_[next_].frame <= frame_; ++next_) {
    const ScriptedEvent& e = events_[next_];
    // The pointer moves first, so a click in the same event lands at the new position.
    if (e.mouse) Input::SetMousePosition(*e.mouse);
    if (e.key) Input::SetKey(*e.key, e.down);
  }
  // Counts on even after the last event, so frame() is the number of calls since the script was
  // loaded.
  ++frame_;
}

}  // namespace host
