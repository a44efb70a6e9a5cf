/*
 * Builds the list of axis bindings, either the built-in set or the one in the "input" section of a
 * JSON project file. FromProjectFile starts with Defaults, reads and parses the text, and hands
 * the section to FromJson, which runs ReadBinding on each entry. The small field readers leave
 * their target alone when a field is absent, so presets show through. On bad input a reason
 * travels back up, gaining the entry index and then the file path. A valid section replaces the
 * default list as a whole; the two are not merged.
 */
#include "host/input/InputSettings.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/services/Log.h"
#include "host/services/StrictJson.h"
#include "host/services/TextFile.h"

namespace host {
namespace {

AxisBinding Keys(std::string name, KeyCode neg, KeyCode pos, KeyCode altNeg = KeyCode::None,
                 KeyCode altPos = KeyCode::None) {
  AxisBinding b;
  b.name = std::move(name);
  b.type = AxisBinding::Type::Keys;
  b.negative = neg;
  b.positive = pos;
  b.altNegative = altNeg;
  b.altPositive = altPos;
  return b;
}

AxisBinding Button(std::string name, KeyCode pos, KeyCode altPos = KeyCode::None) {
  // Only the positive side has keys, so nothing bound here can pull a button below 0.
  AxisBinding b = Keys(std::move(name), KeyCode::None, pos, KeyCode::None, altPos);
  // At 1000 units per second the step between 0 and 1 takes 1 ms, so a button does not ramp
  // visibly as an axis with the default rate of 3 does.
  b.gravity = 1000.0f;
  b.sensitivity = 1000.0f;
  return b;
}

AxisBinding Mouse(std::string name, int axis) {
  AxisBinding b;
  b.name = std::move(name);
  b.type = AxisBinding::Type::Mouse;
  b.mouseAxis = axis;
  // A scale, not a rate: a motion of 10 becomes 1.0.
  b.sensitivity = 0.1f;
  b.dead = 0.0f;
  return b;
}

AxisBinding Pad(std::string name, GamepadAxis axis, bool invert) {
  AxisBinding b;
  b.name = std::move(name);
  b.type = AxisBinding::Type::Gamepad;
  b.gamepadAxis = axis;
  b.sensitivity = 1.0f;
  b.dead = 0.19f;
  b.invert = invert;
  return b;
}

// Returns true for an absent field and leaves out as it was; false means the field is present but
// wrong, with why set.
bool ReadKey(const nlohmann::json& entry, const char* field, KeyCode& out, std::string& why) {
  auto it = entry.find(field);
  if (it == entry.end()) return true;
  if (!it->is_string()) {
    why = std::string("field \"") + field + "\" must be a key name";
    return false;
  }
  const std::string& s = it->get_ref<const std::string&>();
  // Handled before the lookup because KeyFromName finds no key for an empty name and would turn
  // this into an error. An empty name is how a file unbinds a key.
  if (s.empty()) {
    out = KeyCode::None;
    return true;
  }
  auto key = KeyFromName(s);
  if (!key) {
    why = std::string("field \"") + field + "\": unknown key \"" + s + "\"";
    return false;
  }
  out = *key;
  return true;
}

bool ReadNumber(const nlohmann::json& entry, const char* field, float& out, std::string& why) {
  auto it = entry.find(field);
  if (it == entry.end()) return true;
  // The type test must come first, since get<double>() throws on a value that is not a number.
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0.0) {
    why = std::string("field \"") + field + "\" must be a number of 0 or more";
    return false;
  }
  out = it->get<float>();
  return true;
}

bool ReadBool(const nlohmann::json& entry, const char* field, bool& out, std::string& why) {
  auto it = entry.find(field);
  if (it == entry.end()) return true;
  if (!it->is_boolean()) {
    why = std::string("field \"") + field + "\" must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

// Fills b from one entry. The order matters: name, then type, which may reset b to a preset, then
// the single fields on top of that preset. On failure b may be half filled, so callers must
// discard it.
bool ReadBinding(const nlohmann::json& entry, AxisBinding& b, std::string& why) {
  // A field missing from this list is refused, so a new field must be added here as well as read
  // below. That way a misspelt "gravty" is reported instead of being ignored.
  static const char* known[] = {"name",    "type",  "negative", "positive", "altNegative", "altPositive",
                                "gravity", "sensitivity", "dead", "snap", "invert",     "axis"};
  if (!entry.is_object()) {
    why = "must be an object";
    return false;
  }
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) {
      why = "unknown field \"" + it.key() + "\"";
      return false;
    }
  }
  auto name = entry.find("name");
  if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
    why = "field \"name\" must be a non-empty string";
    return false;
  }
  b.name = name->get<std::string>();
  std::string type = "keys";
  if (auto t = entry.find("type"); t != entry.end()) {
    if (!t->is_string()) {
      why = "field \"type\" must be \"keys\", \"mouse\" or \"gamepad\"";
      return false;
    }
    type = t->get<std::string>();
  }
  if (type == "keys") {
    b.type = AxisBinding::Type::Keys;
  } else if (type == "mouse") {
    // Overwrites the whole binding with the mouse preset, which is why the name is passed back in
    // and why no other field may be read before this point.
    b = Mouse(b.name, 0);
  } else if (type == "gamepad") {
    b = Pad(b.name, GamepadAxis::LeftX, false);
  } else {
    why = "field \"type\" must be \"keys\", \"mouse\" or \"gamepad\"";
    return false;
  }
  // Stops at the first bad field, so why describes that one. These fields are accepted for every
  // binding type.
  if (!ReadKey(entry, "negative", b.negative, why) || !ReadKey(entry, "positive", b.positive, why) ||
      !ReadKey(entry, "altNegative", b.altNegative, why) || !ReadKey(entry, "altPositive", b.altPositive, why) ||
      !ReadNumber(entry, "gravity", b.gravity, why) || !ReadNumber(entry, "sensitivity", b.sensitivity, why) ||
      !ReadNumber(entry, "dead", b.dead, why) || !ReadBool(entry, "snap", b.snap, why) ||
      !ReadBool(entry, "invert", b.invert, why))
    return false;
  // Read after the type is settled, because it is a number for a mouse and a name for a
  // controller. When absent, the preset's axis stays: 0 or LeftX.
  if (auto a = entry.find("axis"); a != entry.end()) {
    if (b.type == AxisBinding::Type::Mouse) {
      if (!a->is_number_integer() || a->get<int>() < 0 || a->get<int>() > 2) {
        why = "field \"axis\" of a mouse binding must be 0, 1 or 2";
        return false;
      }
      b.mouseAxis = a->get<int>();
    } else if (b.type == AxisBinding::Type::Gamepad) {
      // A value that is not a string becomes an empty optional and so shares the error for unknown
      // names.
      auto axis = a->is_string() ? GamepadAxisFromName(a->get<std::string>()) : std::nullopt;
      if (!axis) {
        why = "field \"axis\" of a gamepad binding must be leftx, lefty, rightx, righty, lefttrigger or righttrigger";
        return false;
      }
      b.gamepadAxis = *axis;
    } else {
      why = "field \"axis\" belongs to mouse and gamepad bindings";
      return false;
    }
  }
  return true;
}

}  // namespace

InputSettings InputSettings::Defaults() {
  InputSettings s;
  // Twelve names spread over 21 bindings: the controller versions are separate entries that repeat
  // a name, since one binding has a single type.
  s.axes = {
      Keys("Horizontal", KeyCode::LeftArrow, KeyCode::RightArrow, KeyCode::A, KeyCode::D),
      Keys("Vertical", KeyCode::DownArrow, KeyCode::UpArrow, KeyCode::S, KeyCode::W),
      Button("Fire1", KeyCode::LeftControl, KeyCode::Mouse0),
      Button("Fire2", KeyCode::LeftAlt, KeyCode::Mouse1),
      Button("Fire3", KeyCode::LeftShift, KeyCode::Mouse2),
      Button("Jump", KeyCode::Space),
      Button("Submit", KeyCode::Return, KeyCode::KeypadEnter),
      Button("Cancel", KeyCode::Escape),
      Button("A", KeyCode::A),
      Mouse("Mouse X", 0),
      Mouse("Mouse Y", 1),
      Mouse("Mouse ScrollWheel", 2),
      Pad("Horizontal", GamepadAxis::LeftX, false),
      // Controllers report y growing downwards; pushing the stick forward is +1.
      Pad("Vertical", GamepadAxis::LeftY, true),
      Button("Fire1", KeyCode::GamepadA),
      Button("Fire2", KeyCode::GamepadB),
      Button("Fire3", KeyCode::GamepadX),
      Button("Jump", KeyCode::GamepadY),
      Button("Submit", KeyCode::GamepadStart),
      Button("Cancel", KeyCode::GamepadBack),
      Button("A", KeyCode::GamepadA),
  };
  return s;
}

bool InputSettings::FromJson(const nlohmann::json& section, InputSettings& out, std::string* error) {
  auto fail = [&](std::string msg) {
    if (error) *error = std::move(msg);
    return false;
  };
  if (!section.is_object()) return fail("\"input\" must be an object");
  // Checked before "axes" is looked up, so a misspelt "axis" is named in the error instead of
  // being reported as a missing array.
  for (auto it = section.begin(); it != section.end(); ++it)
    if (it.key() != "axes") return fail("\"input\": unknown field \"" + it.key() + "\"");
  auto axes = section.find("axes");
  if (axes == section.end() || !axes->is_array()) return fail("\"input\": \"axes\" must be an array");
  // Entries collect in a local object and reach out only after the last one passes. It starts
  // empty, so an empty "axes" array is valid and leaves no bindings at all.
  InputSettings parsed;
  for (std::size_t i = 0; i < axes->size(); ++i) {
    AxisBinding b;
    std::string why;
    if (!ReadBinding((*axes)[i], b, why)) return fail("\"input\": axes[" + std::to_string(i) + "]: " + why);
    parsed.axes.push_back(std::move(b));
  }
  out = std::move(parsed);
  return true;
}

InputSettings InputSettings::FromProjectFile(const std::string& path) {
  InputSettings s = Defaults();
  std::string text;
  TextFileResult read = ReadTextFile(path, 16u << 20, text);
  // Tested before the general failure below, because a project without a file is normal and must
  // not log an error.
  if (read.status == TextFileStatus::Missing) return s;
  if (!read) {
    Log::Error(path + ": " + read.problem + "; using the default input bindings");
    return s;
  }
  nlohmann::json doc;
  std::string parseError;
  // Text that parses but holds, say, a list also ends here; parseError may then be empty, and the
  // message leaves out the brackets.
  if (!ParseStrictJson(text, doc, parseError, 64) || !doc.is_object()) {
    Log::Error(path + ": not a JSON object" + (parseError.empty() ? "" : " (" + parseError + ")") +
               "; using the default input bindings");
    return s;
  }
  auto section = doc.find("input");
  if (section == doc.end()) return s;
  std::string error;
  // Relies on FromJson leaving s untouched when it fails, so s still holds the defaults that the
  // message promises.
  if (!FromJson(*section, s, &error)) Log::Error(path + ": " + error + "; using the default input bindings");
  return s;
}

}  // namespace host
