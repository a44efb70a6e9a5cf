#pragma once
// What the player does this frame: keys held, pressed and released; mouse
// buttons, position and scroll; touches; controller sticks; and the named axes
// and buttons built on them (see InputSettings).
//
// Backends and tests feed it through the Set / Add calls; the frame loop calls
// Update(dt) once the frame's events are in and EndFrame() after the frame, so
// "pressed this frame" holds for exactly one frame. A key pressed and released
// within one frame reads as pressed and released, not held.
//
// Coordinates: mousePosition and touch positions are pixels of the window's
// drawable area with the origin at the bottom-left corner, y up.
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/input/InputSettings.h"
#include "host/input/KeyCode.h"
#include "host/math/Vec3.h"

namespace host {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // pixels, origin bottom left
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // Keys (mouse and controller buttons have key codes too).
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // By binding name ("left shift", "return"); an unknown name logs an error
  // and reads as not pressed.
  static bool GetKey(std::string_view name);
  static bool GetKeyDown(std::string_view name);
  static bool GetKeyUp(std::string_view name);
  static bool anyKey();
  static bool anyKeyDown();

  // Mouse: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec3 mousePosition();
  // Wheel steps this frame; y positive away from the user.
  static Vec2 mouseScrollDelta();
  // Pixels moved this frame.
  static Vec2 mouseDelta();

  static int touchCount();
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  static float GetGamepadAxis(GamepadAxis axis);
  static bool gamepadConnected();

  // Named axes, smoothed (keys move at their sensitivity and fall back at
  // their gravity) or raw (-1, 0 or 1 for keys). An unknown name logs an
  // error once and reads 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  // Named buttons: the positive keys of the bindings of that name.
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);

  // --- Feeding: backends and tests ---
  static void SetKey(KeyCode key, bool down);
  static void SetMouseButton(int button, bool down) { SetKey(MouseButtonKey(button), down); }
  // Moves the pointer; the difference to the last position counts as motion.
  static void SetMousePosition(Vec2 pixels);
  static void AddMouseMotion(Vec2 pixels);
  static void AddScroll(Vec2 steps);
  static void SetGamepadAxis(GamepadAxis axis, float value);
  static void SetGamepadConnected(bool connected);
  static void TouchDown(int fingerId, Vec2 pixels);
  static void TouchMove(int fingerId, Vec2 pixels);
  static void TouchUp(int fingerId, Vec2 pixels, bool canceled = false);

  // Advances the smoothed axes by the frame's unscaled duration.
  static void Update(float dt);
  // Ends the frame: clears pressed and released flags, scroll and motion, and
  // removes ended touches.
  static void EndFrame();
  // Releases every key and button and zeroes every axis (focus loss, tests).
  static void Reset();

  // Counts EndFrame calls: lets per-frame consumers run once per frame.
  static std::uint64_t frameSerial();

  static void Configure(InputSettings settings);
  static const InputSettings& settings();
};

}  // namespace host
