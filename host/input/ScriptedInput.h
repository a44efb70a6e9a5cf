#pragma once
// Input events read from a file and fed to Input at the start of given frames,
// so a run can be replayed the same way every time (tests, screenshots).
//
// The file is a JSON list of events, each applied at the start of frame
// `frame` (0 = the first frame after the script is installed):
//   {"frame": 10, "key": "up", "down": true}          key by its binding name
//   {"frame": 12, "mouse": [640, 360]}                pointer position (pixels,
//                                                     origin bottom left)
//   {"frame": 12, "mouse": [640, 360], "button": 0, "down": true}
//   {"frame": 14, "button": 0, "down": false}         button at the last position
// Events of one frame apply in file order. Programs call ApplyNextFrame from
// Application::onFrameStart, before the frame's backend events and hooks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/KeyCode.h"
#include "host/math/Vec3.h"

namespace host {

struct ScriptedEvent {
  std::int64_t frame = 0;
  std::optional<KeyCode> key;    // key or mouse button (as its key code)
  bool down = false;
  std::optional<Vec2> mouse;     // pointer position, applied before the button
};

class ScriptedInput {
 public:
  static constexpr std::size_t kMaxFileBytes = 4u << 20;
  static constexpr std::int64_t kMaxFrame = 100000000;

  // Reads and checks a script; false with a one-line reason naming the event.
  bool Load(const std::string& path, std::string& error);
  bool Parse(std::string_view text, std::string& error);

  // Applies the events of the next frame and counts it.
  void ApplyNextFrame();

  const std::vector<ScriptedEvent>& events() const { return events_; }
  std::int64_t frame() const { return frame_; }

 private:
  std::vector<ScriptedEvent> events_;  // sorted by frame, file order within one
  std::size_t next_ = 0;
  std::int64_t frame_ = 0;
};

}  // namespace host
