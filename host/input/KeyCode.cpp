/*
 * Translates between key codes and the names used in bindings. Letters, digits, keypad digits,
 * function keys and mouse buttons are computed by offset from the first code of their run, so
 * those runs in the enum must stay consecutive. The irregular keys come from two tables that serve
 * both directions. Parsing lowers the case of its input first, so names in the tables must be
 * lower case to be found.
 */
#include "host/input/KeyCode.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

namespace host {
namespace {

// One key may have several rows. Parsing accepts each of them, while KeyName returns the first row
// it does not skip.
struct Named {
  const char* name;
  KeyCode key;
};

// Keys whose names are not a single character or a numbered family.
constexpr Named kNamed[] = {
    {"backspace", KeyCode::Backspace},
    {"tab", KeyCode::Tab},
    {"return", KeyCode::Return},
    {"pause", KeyCode::Pause},
    {"escape", KeyCode::Escape},
    {"space", KeyCode::Space},
    {"delete", KeyCode::Delete},
    {"[.]", KeyCode::KeypadPeriod},
    {"[/]", KeyCode::KeypadDivide},
    {"[*]", KeyCode::KeypadMultiply},
    {"[-]", KeyCode::KeypadMinus},
    {"[+]", KeyCode::KeypadPlus},
    {"enter", KeyCode::KeypadEnter},
    {"[enter]", KeyCode::KeypadEnter},
    {"[=]", KeyCode::KeypadEquals},
    {"up", KeyCode::UpArrow},
    {"down", KeyCode::DownArrow},
    {"right", KeyCode::RightArrow},
    {"left", KeyCode::LeftArrow},
    {"insert", KeyCode::Insert},
    {"home", KeyCode::Home},
    {"end", KeyCode::End},
    {"page up", KeyCode::PageUp},
    {"page down", KeyCode::PageDown},
    {"caps lock", KeyCode::CapsLock},
    {"scroll lock", KeyCode::ScrollLock},
    {"right shift", KeyCode::RightShift},
    {"left shift", KeyCode::LeftShift},
    {"right ctrl", KeyCode::RightControl},
    {"left ctrl", KeyCode::LeftControl},
    {"right alt", KeyCode::RightAlt},
    {"left alt", KeyCode::LeftAlt},
    {"right cmd", KeyCode::RightCommand},
    {"left cmd", KeyCode::LeftCommand},
    {"print screen", KeyCode::Print},
    {"menu", KeyCode::Menu},
    {"gamepad a", KeyCode::GamepadA},
    {"gamepad b", KeyCode::GamepadB},
    {"gamepad x", KeyCode::GamepadX},
    {"gamepad y", KeyCode::GamepadY},
    {"gamepad back", KeyCode::GamepadBack},
    {"gamepad guide", KeyCode::GamepadGuide},
    {"gamepad start", KeyCode::GamepadStart},
    {"gamepad left stick", KeyCode::GamepadLeftStick},
    {"gamepad right stick", KeyCode::GamepadRightStick},
    {"gamepad left shoulder", KeyCode::GamepadLeftShoulder},
    {"gamepad right shoulder", KeyCode::GamepadRightShoulder},
    {"gamepad dpad up", KeyCode::GamepadDpadUp},
    {"gamepad dpad down", KeyCode::GamepadDpadDown},
    {"gamepad dpad left", KeyCode::GamepadDpadLeft},
    {"gamepad dpad right", KeyCode::GamepadDpadRight},
};

// Printable keys that are their own character.
constexpr std::pair<char, KeyCode> kPunctuation[] = {
    {'\'', KeyCode::Quote},      {',', KeyCode::Comma},        {'-', KeyCode::Minus},
    {'.', KeyCode::Period},      {'/', KeyCode::Slash},        {';', KeyCode::Semicolon},
    {'=', KeyCode::Equals},      {'[', KeyCode::LeftBracket},  {'\\', KeyCode::Backslash},
    {']', KeyCode::RightBracket}, {'`', KeyCode::BackQuote},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast is needed because std::tolower is undefined for negative values, which bytes above
  // 127 become where char is signed.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Reads one or two decimal digits and nothing else: "7" and "07" give 7, while "", "+7" and "100"
// give nothing. The length limit keeps v at 99 or below, so it cannot overflow.
std::optional<int> ParseIndex(std::string_view s) {
  if (s.empty() || s.size() > 2) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string KeyName(KeyCode key) {
  int k = int(key);
  // The letter and digit codes equal their ASCII characters, so the code is the name: KeyCode::C
  // is 99, which is 'c'.
  if (key >= KeyCode::A && key <= KeyCode::Z) return std::string(1, char(k));
  if (key >= KeyCode::Alpha0 && key <= KeyCode::Alpha9) return std::string(1, char(k));
  // Built with snprintf: GCC 12 warns falsely about short string concatenations.
  char buf[16];
  if (key >= KeyCode::Keypad0 && key <= KeyCode::Keypad9) {
    std::snprintf(buf, sizeof buf, "[%d]", k - int(KeyCode::Keypad0));
    return buf;
  }
  if (key >= KeyCode::F1 && key <= KeyCode::F15) {
    std::snprintf(buf, sizeof buf, "f%d", k - int(KeyCode::F1) + 1);
    return buf;
  }
  if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse4) {
    std::snprintf(buf, sizeof buf, "mouse %d", k - int(KeyCode::Mouse0));
    return buf;
  }
  for (const auto& [c, code] : kPunctuation)
    if (code == key) return std::string(1, c);
  // The keypad key has two rows, and skipping "enter" makes "[enter]" its one written name.
  for (const Named& n : kNamed)
    if (n.key == key && std::string_view(n.name) != "enter") return n.name;
  return {};
}

std::optional<KeyCode> KeyFromName(std::string_view raw) {
  std::string name = Lower(raw);
  // A one-character name is settled here, so "f" is the letter key and never reaches the
  // function-key branch.
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return KeyCode(int(KeyCode::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return KeyCode(int(KeyCode::Alpha0) + (c - '0'));
    for (const auto& [p, code] : kPunctuation)
      if (p == c) return code;
    return std::nullopt;
  }
  for (const Named& n : kNamed)
    if (name == n.name) return n.key;
  // Keypad digits, for example "[7]" gives 256 + 7 = 263. Keypad signs such as "[+]" were already
  // found in the table.
  if (name.size() == 3 && name[0] == '[' && name[2] == ']' && name[1] >= '0' && name[1] <= '9')
    return KeyCode(int(KeyCode::Keypad0) + (name[1] - '0'));
  // Numbering starts at 1, hence the - 1: "f12" gives 282 + 12 - 1 = 293. "f0" and "f16" fail the
  // range test and fall through to no result. Reading name[0] is valid even for an empty string,
  // where it is the terminating zero.
  if (name[0] == 'f')
    if (auto n = ParseIndex(std::string_view(name).substr(1)); n && *n >= 1 && *n <= 15)
      return KeyCode(int(KeyCode::F1) + *n - 1);
  constexpr std::string_view mouse = "mouse ";
  if (name.starts_with(mouse))
    if (auto n = ParseIndex(std::string_view(name).substr(mouse.size())); n && *n < kMouseButtonCount)
      return MouseButtonKey(*n);
  constexpr std::string_view joy = "joystick button ";
  // A second spelling for controller buttons: "joystick button 7" gives 350 + 7 = 357,
  // GamepadLeftStick. KeyName writes that key as "gamepad left stick", so this form is only read.
  if (name.starts_with(joy))
    if (auto n = ParseIndex(std::string_view(name).substr(joy.size())); n && *n < kGamepadButtonCount)
      return GamepadButtonKey(*n);
  return std::nullopt;
}

std::optional<GamepadAxis> GamepadAxisFromName(std::string_view raw) {
  // The index is cast straight to GamepadAxis, so this order must match the enum: "righty" is at
  // 3, the value of RightY.
  static constexpr std::array<const char*, 6> names = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                       "righttrigger"};
  std::string name = Lower(raw);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (name == names[i]) return GamepadAxis(int(i));
  return std::nullopt;
}

}  // namespace host
