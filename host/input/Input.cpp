/*
 * Keeps one input state for the whole process, written by the feeding calls and read by the
 * queries. Events set held keys and mark presses, releases, motion and touches; Update then moves
 * the smoothed key axes towards what is held, and EndFrame drops what belongs to a single frame.
 * Named axes and buttons are found by scanning the configured bindings on each query, and several
 * bindings may share a name. An event fed after EndFrame therefore counts for the following frame.
 */
#include "host/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "host/math/Mathf.h"
#include "host/services/Log.h"

namespace host {
namespace {

constexpr int kKeys = int(KeyCode::Count);
constexpr int kPadAxes = int(GamepadAxis::Count);

struct State {
  std::array<bool, kKeys> held{};
  std::array<bool, kKeys> pressed{};
  std::array<bool, kKeys> released{};
  Vec2 mouse;
  bool mouseKnown = false;
  Vec2 motion;
  Vec2 scroll;
  std::array<float, kPadAxes> pad{};
  bool padConnected = false;
  std::vector<Touch> touches;
  InputSettings settings = InputSettings::Defaults();
  std::vector<float> smoothed;  // one per binding, keys only
  std::set<std::string, std::less<>> reported;  // unknown names already logged
  std::uint64_t serial = 0;
};

State& S() {
  static State s;
  return s;
}

// Code 0 and Count itself are refused, so a binding key left at 0 reads as not held.
bool Valid(KeyCode k) { return int(k) > 0 && int(k) < kKeys; }

void ReportUnknown(std::string_view what, std::string_view name) {
  State& s = S();
  // The kind is part of the key: a name missing both as an axis and as a button is logged once for
  // each.
  std::string key = std::string(what) + ":" + std::string(name);
  if (s.reported.count(key)) return;
  s.reported.insert(key);
  Log::Error(std::string(what) + " \"" + std::string(name) + "\" is not set up");
}

// Either positive key adds 1 and either negative key takes 1 away, so holding both positive keys
// still gives 1 and holding opposite keys gives 0.
float RawKeys(const AxisBinding& b) {
  const State& s = S();
  auto held = [&](KeyCode k) { return Valid(k) && s.held[int(k)]; };
  float v = 0.0f;
  if (held(b.positive) || held(b.altPositive)) v += 1.0f;
  if (held(b.negative) || held(b.altNegative)) v -= 1.0f;
  return v;
}

float RawOther(const AxisBinding& b) {
  const State& s = S();
  float v = 0.0f;
  if (b.type == AxisBinding::Type::Mouse) {
    v = b.mouseAxis == 0 ? s.motion.x : (b.mouseAxis == 1 ? s.motion.y : s.scroll.y);
    v *= b.sensitivity;
  } else {
    v = s.pad[int(b.gamepadAxis)];
    // The dead zone is tested on the stick value before scaling, and the rest is not stretched to
    // fill the gap: with dead 0.2, 0.19 gives 0 and 0.21 gives 0.21 times the sensitivity.
    if (std::fabs(v) < b.dead) v = 0.0f;
    v *= b.sensitivity;
  }
  return b.invert ? -v : v;
}

// Value of one binding; smoothed or raw.
float BindingValue(std::size_t i, bool raw) {
  const State& s = S();
  const AxisBinding& b = s.settings.axes[i];
  if (b.type != AxisBinding::Type::Keys) return RawOther(b);
  // The smoothed list is filled by Update or Configure, so a query made before either reads 0.
  // Inversion is applied here, on reading; the stored value keeps the direction of the keys.
  float v = raw ? RawKeys(b) : (i < s.smoothed.size() ? s.smoothed[i] : 0.0f);
  return b.invert ? -v : v;
}

float AxisValue(std::string_view name, bool raw) {
  const State& s = S();
  float best = 0.0f;
  bool found = false;
  for (std::size_t i = 0; i < s.settings.axes.size(); ++i) {
    if (s.settings.axes[i].name != name) continue;
    found = true;
    float v = BindingValue(i, raw);
    // Bindings of one name compete and are not summed: the value furthest from 0 wins, and on a
    // tie the earlier binding. With keys at 0.3 and a stick at -0.8 the axis reads -0.8.
    if (std::fabs(v) > std::fabs(best)) best = v;
  }
  if (!found) ReportUnknown("Input axis", name);
  return best;
}

// True as soon as one positive key of a binding with this name passes the test; negative keys do
// not count. A name that exists but has no valid key gives false without a log entry.
template <class Pred>
bool AnyPositive(std::string_view name, Pred pred) {
  const State& s = S();
  bool found = false;
  for (const AxisBinding& b : s.settings.axes) {
    if (b.name != name) continue;
    found = true;
    if ((Valid(b.positive) && pred(b.positive)) || (Valid(b.altPositive) && pred(b.altPositive))) return true;
  }
  if (!found) ReportUnknown("Input button", name);
  return false;
}

std::optional<KeyCode> NamedKey(std::string_view name) {
  auto k = KeyFromName(name);
  if (!k) ReportUnknown("Input key", name);
  return k;
}

// Skips touches that have ended but are still listed until EndFrame, so a finger id used again
// within the same frame gets a new entry. The pointer holds only until the touch list is next
// changed.
Touch* FindTouch(int id) {
  for (Touch& t : S().touches)
    if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

}  // namespace

bool Input::GetKey(KeyCode key) { return Valid(key) && S().held[int(key)]; }
bool Input::GetKeyDown(KeyCode key) { return Valid(key) && S().pressed[int(key)]; }
bool Input::GetKeyUp(KeyCode key) { return Valid(key) && S().released[int(key)]; }

bool Input::GetKey(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKey(*k);
}
bool Input::GetKeyDown(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyDown(*k);
}
bool Input::GetKeyUp(std::string_view name) {
  auto k = NamedKey(name);
  return k && GetKeyUp(*k);
}

bool Input::anyKey() {
  const auto& h = S().held;
  return std::any_of(h.begin(), h.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  const auto& p = S().pressed;
  return std::any_of(p.begin(), p.end(), [](bool b) { return b; });
}

bool Input::GetMouseButton(int b) { return b >= 0 && b < kMouseButtonCount && GetKey(MouseButtonKey(b)); }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < kMouseButtonCount && GetKeyDown(MouseButtonKey(b)); }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < kMouseButtonCount && GetKeyUp(MouseButtonKey(b)); }
Vec3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0.0f}; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }
Vec2 Input::mouseDelta() { return S().motion; }

int Input::touchCount() { return int(S().touches.size()); }
Touch Input::GetTouch(int index) {
  const auto& t = S().touches;
  return index >= 0 && index < int(t.size()) ? t[std::size_t(index)] : Touch{};
}
const std::vector<Touch>& Input::touches() { return S().touches; }

float Input::GetGamepadAxis(GamepadAxis axis) {
  int i = int(axis);
  return i >= 0 && i < kPadAxes ? S().pad[std::size_t(i)] : 0.0f;
}
bool Input::gamepadConnected() { return S().padConnected; }

float Input::GetAxis(std::string_view name) { return AxisValue(name, false); }
float Input::GetAxisRaw(std::string_view name) { return AxisValue(name, true); }
bool Input::GetButton(std::string_view name) { return AnyPositive(name, [](KeyCode k) { return GetKey(k); }); }
bool Input::GetButtonDown(std::string_view name) {
  return AnyPositive(name, [](KeyCode k) { return GetKeyDown(k); });
}
bool Input::GetButtonUp(std::string_view name) { return AnyPositive(name, [](KeyCode k) { return GetKeyUp(k); }); }

void Input::SetKey(KeyCode key, bool down) {
  if (!Valid(key)) return;
  State& s = S();
  int i = int(key);
  if (s.held[i] == down) return;  // key repeat and duplicate events
  // The edge flags are added to, not replaced: down and up within one frame leave both pressed and
  // released set, with held false.
  s.held[i] = down;
  (down ? s.pressed : s.released)[i] = true;
}

void Input::SetMousePosition(Vec2 p) {
  State& s = S();
  // The first position after start or Reset has nothing to be compared with, so it gives no motion
  // instead of a jump from the origin.
  if (s.mouseKnown) s.motion = s.motion + (p - s.mouse);
  s.mouse = p;
  s.mouseKnown = true;
}

void Input::AddMouseMotion(Vec2 d) { S().motion = S().motion + d; }
void Input::AddScroll(Vec2 steps) { S().scroll = S().scroll + steps; }

void Input::SetGamepadAxis(GamepadAxis axis, float value) {
  int i = int(axis);
  if (i < 0 || i >= kPadAxes || !std::isfinite(value)) return;
  S().pad[std::size_t(i)] = Mathf::Clamp(value, -1.0f, 1.0f);
}
void Input::SetGamepadConnected(bool connected) {
  State& s = S();
  s.padConnected = connected;
  if (!connected) {
    s.pad.fill(0.0f);
    // Going through SetKey gives each button still held its released flag, so code waiting for the
    // release sees it.
    for (int b = 0; b < kGamepadButtonCount; ++b) SetKey(GamepadButtonKey(b), false);
  }
}

void Input::TouchDown(int id, Vec2 p) {
  if (FindTouch(id)) {  // a repeated down of a finger already down is a move
    TouchMove(id, p);
    return;
  }
  S().touches.push_back(Touch{id, p, {}, TouchPhase::Began});
}

void Input::TouchMove(int id, Vec2 p) {
  Touch* t = FindTouch(id);
  if (!t) return;
  // Moves add up over the frame: two moves of 3 pixels to the right give a delta of 6.
  t->deltaPosition = t->deltaPosition + (p - t->position);
  t->position = p;
  // A finger that went down this frame stays Began even when it moves, so the start of the touch
  // is not lost.
  if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::TouchUp(int id, Vec2 p, bool canceled) {
  Touch* t = FindTouch(id);
  if (!t) return;
  t->deltaPosition = t->deltaPosition + (p - t->position);
  t->position = p;
  // The entry stays in the list with its final phase, so that the frame can still see the end;
  // EndFrame removes it.
  t->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
}

void Input::Update(float dt) {
  State& s = S();
  // The negated test also catches NaN; such a frame leaves the speed-limited values where they
  // are.
  if (!(dt >= 0.0f) || !std::isfinite(dt)) dt = 0.0f;
  s.smoothed.resize(s.settings.axes.size(), 0.0f);
  for (std::size_t i = 0; i < s.settings.axes.size(); ++i) {
    const AxisBinding& b = s.settings.axes[i];
    if (b.type != AxisBinding::Type::Keys) continue;
    float target = RawKeys(b);
    float& v = s.smoothed[i];
    if (target != 0.0f) {
      // With snap, reversing direction starts from 0 and does not first unwind the old value: from
      // -0.6 with target 1, sensitivity 3 and dt 0.1, the result is 0.3, where without snap it
      // would be -0.3.
      if (b.snap && v * target < 0.0f) v = 0.0f;
      v = Mathf::MoveTowards(v, target, b.sensitivity * dt);
    } else {
      v = Mathf::MoveTowards(v, 0.0f, b.gravity * dt);
    }
  }
}

void Input::EndFrame() {
  State& s = S();
  ++s.serial;
  s.pressed.fill(false);
  s.released.fill(false);
  s.motion = {};
  s.scroll = {};
  auto& t = s.touches;
  t.erase(std::remove_if(t.begin(), t.end(),
                         [](const Touch& x) { return x.phase == TouchPhase::Ended || x.phase == TouchPhase::Canceled; }),
          t.end());
  // Fingers still down become Stationary with no movement, which is what the next frame reads
  // unless a move arrives.
  for (Touch& x : t) {
    x.phase = TouchPhase::Stationary;
    x.deltaPosition = {};
  }
}

// Held keys go up without a released flag, so GetKeyUp does not report them. The bindings, the
// last pointer position and the controller's connected state are kept.
void Input::Reset() {
  State& s = S();
  s.held.fill(false);
  s.pressed.fill(false);
  s.released.fill(false);
  s.motion = {};
  s.scroll = {};
  s.pad.fill(0.0f);
  s.touches.clear();
  s.mouseKnown = false;
  std::fill(s.smoothed.begin(), s.smoothed.end(), 0.0f);
}

void Input::Configure(InputSettings settings) {
  State& s = S();
  s.settings = std::move(settings);
  // Smoothed values are matched to bindings by index, so old ones would land on the wrong axes
  // after a change.
  s.smoothed.assign(s.settings.axes.size(), 0.0f);
  // Names that are still unknown under the new bindings are logged again.
  s.reported.clear();
}

const InputSettings& Input::settings() { return S().settings; }
std::uint64_t Input::frameSerial() { return S().serial; }

}  // namespace host
