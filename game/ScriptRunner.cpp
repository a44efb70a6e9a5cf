/*
 * Turns JSON text into typed steps and plays them against the running game, writing results as
 * JSON lines. Each step is checked while parsing, so Run works on validated values. Within a run,
 * game time moves through Frame alone, called by wait steps and by the pointer frames of a press;
 * the other steps act between frames. Frame also keeps the state the steps share: the last scene
 * seen, from which scene events come, and the quit flag, after which frames do nothing and presses
 * are refused.
 */
#include "game/ScriptRunner.h"

#include <chrono>
#include <thread>

#include <cmath>
#include <limits>

#include "host/app/Application.h"
#include "host/input/Input.h"
#include "host/input/KeyCode.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/SceneObject.h"
#include "host/services/StrictJson.h"
#include "host/services/StoredSettings.h"
#include "host/time/Time.h"
#include "host/ui/Button.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"
#include "host/ui/UiSystem.h"

namespace game {

bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  Json doc;
  std::string problem;
  // The comma expression stores the message and then yields false, the form each refusal below
  // uses. Steps gather in a local list, so a failed parse leaves the caller's list as it was.
  if (!host::ParseStrictJson(text, doc, problem)) return error = "not valid JSON: " + problem, false;
  if (!doc.is_array()) return error = "expected a JSON list of steps", false;
  std::vector<ScriptStep> out;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    const Json& s = doc[i];
    const std::string where = "step " + std::to_string(i + 1) + ": ";
    if (!s.is_object() || s.empty()) return error = where + "expected an object such as {\"wait\": 1}", false;
    ScriptStep step;
    // The first known key in this chain decides the kind, and keys of later branches are ignored:
    // {"wait": 1, "press": "Play"} just waits.
    if (s.contains("wait") || s.contains("wait_real")) {
      const char* key = s.contains("wait") ? "wait" : "wait_real";
      const Json& w = s[key];
      if (!w.is_number() || !(w.get<double>() >= 0.0) || w.get<double>() > 86400.0)
        return error = where + "\"" + key + "\" takes a number of seconds from 0 to 86400", false;
      step.kind = ScriptStep::Kind::Wait;
      step.realTime = std::string(key) == "wait_real";
      // Seconds become whole frames, rounded to the nearest: 0.5 gives 30, 0.01 gives 1 and 0.005
      // gives 0, a wait without a frame. The upper limit of 86400 seconds gives 5184000 frames,
      // well inside an int.
      step.frames = int(std::lround(w.get<double>() * 60.0));
    } else if (s.contains("press")) {
      if (!s["press"].is_string()) return error = where + "\"press\" takes a button's object name", false;
      step.kind = ScriptStep::Kind::Press;
      step.name = s["press"].get<std::string>();
    } else if (s.contains("key")) {
      if (!s["key"].is_string()) return error = where + "\"key\" takes a key name such as \"up\"", false;
      step.kind = ScriptStep::Kind::Key;
      step.name = s["key"].get<std::string>();
      auto code = host::KeyFromName(step.name);
      if (!code) return error = where + "unknown key \"" + step.name + "\"", false;
      step.keyCode = int(*code);
      if (s.contains("down")) {
        if (!s["down"].is_boolean()) return error = where + "\"down\" takes true or false", false;
        step.down = s["down"].get<bool>();
      }
    } else if (s.contains("setting")) {
      const Json& m = s["setting"];
      if (!m.is_object() || m.empty()) return error = where + "\"setting\" takes an object of keys and integers", false;
      for (auto it = m.begin(); it != m.end(); ++it) {
        if (!it.value().is_number_integer() || it.value().get<long long>() < std::numeric_limits<int>::min() ||
            it.value().get<long long>() > std::numeric_limits<int>::max() || it.key().empty())
          return error = where + "setting \"" + it.key() + "\" needs a 32-bit integer", false;
        step.settings[it.key()] = int(it.value().get<long long>());
      }
      step.kind = ScriptStep::Kind::Setting;
    } else if (s.contains("print")) {
      if (!s["print"].is_string()) return error = where + "\"print\" takes a label", false;
      step.kind = ScriptStep::Kind::Print;
      step.name = s["print"].get<std::string>();
    } else if (s.contains("screenshot")) {
      if (!s["screenshot"].is_string() || s["screenshot"].get<std::string>().empty())
        return error = where + "\"screenshot\" takes a file path", false;
      step.kind = ScriptStep::Kind::Screenshot;
      step.name = s["screenshot"].get<std::string>();
    } else {
      return error = where + "unknown step (known: wait, wait_real, press, key, setting, print, screenshot)", false;
    }
    out.push_back(std::move(step));
  }
  steps = std::move(out);
  return true;
}

ScriptRunner::ScriptRunner(host::Application& app, std::function<void()> advance, std::ostream& out,
                           std::function<bool(const std::string&)> screenshot)
    : app_(app), advance_(std::move(advance)), out_(out), screenshot_(std::move(screenshot)) {
  // The scene active at construction is the baseline and causes no event; the first "scene:" entry
  // needs a change after this point.
  lastScene_ = &app_.activeScene();
}

void ScriptRunner::Frame() {
  if (quitSeen_) return;
  advance_();
  const host::Scene* scene = &app_.activeScene();
  if (scene != lastScene_) {
    lastScene_ = scene;
    RunLog::Record("scene:" + scene->name());
  }
  // Tested after the scene comparison, so a frame that does both records the scene first. The flag
  // is never cleared, which keeps "quit" to a single event.
  if (app_.quitRequested()) {
    quitSeen_ = true;
    RunLog::Record("quit");
  }
}

int ScriptRunner::Run(const std::vector<ScriptStep>& steps) {
  for (const ScriptStep& step : steps) {
    switch (step.kind) {
      case ScriptStep::Kind::Wait: {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < step.frames && !quitSeen_; ++i) {
          Frame();
          if (step.realTime) {
            // Deadlines count from the start of the wait, not from the previous frame, so small
            // delays do not add up: the third frame ends no earlier than 50 ms after the start.
            // After a slow frame the next sleeps return at once until the pace is regained.
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>((i + 1) * kFrameSeconds)));
          }
        }
        break;
      }
      case ScriptStep::Kind::Press:
        if (!Press(step.name)) {
          out_ << Json{{"error", failure_}}.dump() << std::endl;
          return 3;
        }
        break;
      case ScriptStep::Kind::Key:
        // This sets the key state and runs no frame, so the game first meets it in the next wait
        // or press step.
        host::Input::SetKey(host::KeyCode(step.keyCode), step.down);
        break;
      case ScriptStep::Kind::Setting:
        for (const auto& [key, value] : step.settings) host::StoredSettings::SetInt(key, value);
        break;
      case ScriptStep::Kind::Print:
        out_ << PrintLine(step.name).dump() << std::endl;
        break;
      case ScriptStep::Kind::Screenshot:
        // A missing callback or a false result does not stop the run; the path is left as an event
        // and the steps go on.
        if (!screenshot_ || !screenshot_(step.name)) RunLog::Record("screenshot-skipped:" + step.name);
        break;
    }
  }
  return 0;
}

// Returns the first reason that applies. The button is handed back only with an empty result and
// is null otherwise.
std::string ScriptRunner::CheckPressable(const std::string& name, host::Button*& button) const {
  button = nullptr;
  if (quitSeen_) return "cannot press \"" + name + "\": the game has quit";
  host::Button* found = nullptr;
  for (host::Button* b : host::SceneObject::FindObjectsOfType<host::Button>(true)) {
    if (b->sceneObject().name != name) continue;
    // Among buttons sharing a name, the first active one wins, and an inactive one is kept only as
    // a fallback: with a hidden "Play" followed by a visible "Play", the second is chosen. The
    // fallback lets the refusal say "hidden" rather than "no button of that name".
    if (!found || (b->isActiveAndEnabled() && !found->isActiveAndEnabled())) found = b;
  }
  if (!found) return "cannot press \"" + name + "\": no button of that name in the loaded scenes";
  if (!found->sceneObject().activeInHierarchy()) return "cannot press \"" + name + "\": it is hidden (inactive)";
  if (!found->IsInteractable()) return "cannot press \"" + name + "\": it is not interactable";
  // Layout runs before the rectangle is read, so the area and hit tests work from current
  // positions.
  host::UiSystem::Instance().Layout();
  host::Rect r = found->screenRect();
  if (r.width <= 0.0f || r.height <= 0.0f) return "cannot press \"" + name + "\": it has no area on screen";
  host::Vec2 c = r.center();
  host::Selectable* hit = host::UiSystem::Instance().SelectableAt(c);
  // Just the centre is tested, the point Press clicks, so a button covered only at its edge still
  // passes. The raycast serves the message: it names a covering graphic when no selectable was
  // hit.
  if (hit != found) {
    host::Graphic* top = host::UiSystem::Instance().Raycast(c);
    std::string by = hit ? hit->sceneObject().name : (top ? top->sceneObject().name : "nothing");
    return "cannot press \"" + name + "\": it is covered by \"" + by + "\"";
  }
  button = found;
  return {};
}

bool ScriptRunner::Press(const std::string& name) {
  host::Button* button = nullptr;
  failure_ = CheckPressable(name, button);
  if (!failure_.empty()) return false;
  const int before = button->clickCount;
  // Taken before the first frame, since the click may destroy the button; once frames have run,
  // this reference is consulted instead of the raw pointer.
  host::Ref<host::Button> pressed(button);
  host::Input::SetMousePosition(button->screenRect().center());
  // Each pointer state is set before its own frame, so one frame sees the button held and the next
  // sees it let go.
  host::Input::SetMouseButton(0, true);
  Frame();
  host::Input::SetMouseButton(0, false);
  Frame();
  // One more frame lets every-frame passes catch up with what the click changed.
  Frame();
  // A click can unload the button's scene; only a button still there can tell.
  if (pressed && pressed->clickCount == before && !quitSeen_) {
    failure_ = "pressing \"" + name + "\" did not click it";
    return false;
  }
  return true;
}

Json ScriptRunner::PrintLine(const std::string& label) const {
  Json line;
  line["label"] = label;
  line["scene"] = app_.activeScene().name();
  // Rounded to milliseconds: 1.23456 is written as 1.235.
  line["time"] = std::round(host::Time::timeAsDouble() * 1000.0) / 1000.0;
  Json settings = Json::object();
  for (const auto& [key, value] : host::StoredSettings::store().values()) settings[key] = value;
  line["settings"] = std::move(settings);
  Json texts = Json::object();
  // Keyed by object name, not path, so of several active labels with one name the last visited is
  // the one printed.
  for (host::Text* t : host::SceneObject::FindObjectsOfType<host::Text>(false))
    if (t->isActiveAndEnabled()) texts[t->sceneObject().name] = t->text;
  line["texts"] = std::move(texts);
  Json active = Json::array();
  // Lists each path once: an object carrying both a panel and a button is added by the panel pass
  // and skipped by the button pass.
  auto addActive = [&](host::Component* c) {
    if (!c->isActiveAndEnabled()) return;
    std::string path = host::ObjectPath(c->sceneObject());
    for (const auto& a : active)
      if (a == path) return;
    active.push_back(path);
  };
  for (host::Panel* p : host::SceneObject::FindObjectsOfType<host::Panel>(false)) addActive(p);
  for (host::Button* b : host::SceneObject::FindObjectsOfType<host::Button>(false)) addActive(b);
  line["active"] = std::move(active);
  Json events = Json::array();
  for (std::string& e : RunLog::Take()) events.push_back(std::move(e));
  line["events"] = std::move(events);
  // Called last, when the standard keys are already in the line.
  PrintFields::Fill(line);
  return line;
}

}  // namespace game
