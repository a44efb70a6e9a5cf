#pragma once
// Named axes and buttons: which keys, mouse motions and controller axes feed
// "Horizontal", "Fire1" and the rest. Several bindings may share one name; the
// strongest of them wins.
//
// The project file may carry them under "input":
//   "input": { "axes": [
//     { "name": "Horizontal", "type": "keys", "negative": "left", "positive": "right",
//       "altNegative": "a", "altPositive": "d", "gravity": 3, "sensitivity": 3, "snap": true },
//     { "name": "Horizontal", "type": "gamepad", "axis": "leftx", "dead": 0.19 },
//     { "name": "Mouse X", "type": "mouse", "axis": 0, "sensitivity": 0.1 } ] }
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "host/input/KeyCode.h"

namespace host {

struct AxisBinding {
  enum class Type { Keys, Mouse, Gamepad };

  std::string name;
  Type type = Type::Keys;
  // Keys: the negative and positive keys and their alternatives.
  KeyCode negative = KeyCode::None;
  KeyCode positive = KeyCode::None;
  KeyCode altNegative = KeyCode::None;
  KeyCode altPositive = KeyCode::None;
  float gravity = 3.0f;      // units per second back to 0 when no key is held
  float sensitivity = 3.0f;  // keys: units per second towards the target; others: a scale
  float dead = 0.001f;       // controller values below this read as 0
  bool snap = true;          // pressing the opposite key jumps to 0 first
  bool invert = false;
  int mouseAxis = 0;         // 0 horizontal motion, 1 vertical motion, 2 scroll wheel
  GamepadAxis gamepadAxis = GamepadAxis::LeftX;
};

struct InputSettings {
  std::vector<AxisBinding> axes;

  // Horizontal, Vertical (arrows, WASD, left stick), Fire1 (left ctrl, left
  // mouse, gamepad a), Fire2, Fire3, Jump, Submit, Cancel, A (key a, gamepad a),
  // Mouse X, Mouse Y, Mouse ScrollWheel.
  static InputSettings Defaults();
  // Reads an "input" section. On any error nothing is changed in out, false
  // is returned and error names the entry and field at fault.
  static bool FromJson(const nlohmann::json& section, InputSettings& out, std::string* error);
  // Reads the "input" section of a project file; a missing file or section
  // gives the defaults, a broken one logs an error and gives the defaults.
  static InputSettings FromProjectFile(const std::string& path);
};

}  // namespace host
