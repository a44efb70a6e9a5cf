#pragma once
// Keys, mouse buttons and game-controller controls by code and by name.
// Names are lower case and match what input bindings use ("a", "return",
// "left shift", "[enter]", "mouse 0", "gamepad a", "joystick button 0").
#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Pause = 19,
  Escape = 27,
  Space = 32,
  Quote = 39,
  Comma = 44,
  Minus = 45,
  Period = 46,
  Slash = 47,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Semicolon = 59,
  Equals = 61,
  LeftBracket = 91,
  Backslash = 92,
  RightBracket = 93,
  BackQuote = 96,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  Keypad0 = 256, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod = 266,
  KeypadDivide = 267,
  KeypadMultiply = 268,
  KeypadMinus = 269,
  KeypadPlus = 270,
  KeypadEnter = 271,
  KeypadEquals = 272,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Insert = 277,
  Home = 278,
  End = 279,
  PageUp = 280,
  PageDown = 281,
  F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
  CapsLock = 301,
  ScrollLock = 302,
  RightShift = 303,
  LeftShift = 304,
  RightControl = 305,
  LeftControl = 306,
  RightAlt = 307,
  LeftAlt = 308,
  LeftCommand = 310,
  RightCommand = 309,
  Print = 316,
  Menu = 319,
  // Mouse buttons as keys: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
  Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4,
  // Game-controller buttons, in the usual controller layout order.
  GamepadA = 350, GamepadB, GamepadX, GamepadY, GamepadBack, GamepadGuide, GamepadStart,
  GamepadLeftStick, GamepadRightStick, GamepadLeftShoulder, GamepadRightShoulder,
  GamepadDpadUp, GamepadDpadDown, GamepadDpadLeft, GamepadDpadRight,
  Count = 400,
};

constexpr int kMouseButtonCount = 5;
constexpr int kGamepadButtonCount = 15;

inline KeyCode MouseButtonKey(int button) { return KeyCode(int(KeyCode::Mouse0) + button); }
inline KeyCode GamepadButtonKey(int button) { return KeyCode(int(KeyCode::GamepadA) + button); }

// Game-controller axes; sticks give -1..1 (y positive downwards, as the
// controller reports it), triggers 0..1.
enum class GamepadAxis : int { LeftX = 0, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

// The binding name of a key ("left shift"), or "" for None and unknown codes.
std::string KeyName(KeyCode key);
// Parses a binding name, case-insensitive; "joystick button N" maps to the
// Nth controller button. Unknown names give nothing.
std::optional<KeyCode> KeyFromName(std::string_view name);
// "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger".
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name);

}  // namespace host
