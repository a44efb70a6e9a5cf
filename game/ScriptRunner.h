#pragma once
// Plays a script of steps against the running game, at 60 frames per second
// of game time: the headless mode of solvane-game and the screenshot runs.
//
//   [{"wait": 5}, {"press": "Play"}, {"key": "up", "down": true},
//    {"setting": {"Coins": 50000}}, {"print": "garage"}, {"screenshot": "shot.png"}]
//
// "press" clicks the named button through the interface system as a player
// would: the pointer goes down and up over its centre on two frames, and a
// third frame lets the screens catch up (a press takes 3/60 s of game time). A button
// that is missing, hidden, covered or not interactable cannot be pressed; the
// run stops with status 3 and a line saying why. "print" writes one JSON line:
// {"label", "scene", "time", "settings", "texts", "active", "events"} and the
// fields components add (PrintFields). {"wait_real": SECONDS} advances the
// same frames at the pace of the wall clock, so work outside the frame loop
// (downloads) has that long to arrive.
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/RunLog.h"

namespace host {
class Application;
class Button;
}

namespace game {

struct ScriptStep {
  enum class Kind { Wait, Press, Key, Setting, Print, Screenshot };
  Kind kind = Kind::Wait;
  int frames = 0;            // wait
  bool realTime = false;     // wait: paced by the wall clock
  std::string name;          // press: object name; key: key name; print: label; screenshot: path
  int keyCode = 0;           // key
  bool down = true;          // key
  std::map<std::string, int> settings;  // setting
};

// Reads a script (a JSON array of steps). False with "step N: what" in error.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

class ScriptRunner {
 public:
  static constexpr double kFrameSeconds = 1.0 / 60.0;
  // advance runs one frame of 1/60 s; screenshot (optional) writes the next
  // presented frame to a path.
  ScriptRunner(host::Application& app, std::function<void()> advance, std::ostream& out,
               std::function<bool(const std::string&)> screenshot = {});

  // 0 when every step ran, 3 when a press was refused (the reason in failure()).
  int Run(const std::vector<ScriptStep>& steps);
  const std::string& failure() const { return failure_; }

  // One frame, noting scene changes and a quit request as events.
  void Frame();
  // The print line of the current state.
  Json PrintLine(const std::string& label) const;
  // Empty when the named button can be pressed now, else why not.
  std::string CheckPressable(const std::string& name, host::Button*& button) const;

 private:
  bool Press(const std::string& name);

  host::Application& app_;
  std::function<void()> advance_;
  std::ostream& out_;
  std::function<bool(const std::string&)> screenshot_;
  const void* lastScene_ = nullptr;
  bool quitSeen_ = false;
  std::string failure_;
};

}  // namespace game
