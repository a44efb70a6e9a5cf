#pragma once
// What a run of the game did that checks want to see, and whether it runs
// without a window. The headless script runner drains the events at each
// print; components add their own fields to that printed line.
//
//   RunLog::Record("sound:Click");
//   PrintFields::Add("drive", [] { return Json{{"speed", 12}}; });
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

using Json = nlohmann::ordered_json;

class RunLog {
 public:
  // Events in order: "sound:Click", "ad:interstitial", "open:URL", "scene:Menu", "quit", ...
  static void Record(std::string event);
  // The events since the last call, oldest first.
  static std::vector<std::string> Take();
  static void Clear();

  // True in a run without a window: nothing is opened on the desktop.
  static bool headless();
  static void SetHeadless(bool on);
};

// Extra fields of the headless print line, by key. A provider returning null
// leaves its key out (for instance when its scene is not loaded).
class PrintFields {
 public:
  using Provider = std::function<Json()>;
  // Replaces a provider of the same key.
  static void Add(std::string key, Provider provider);
  static void Remove(std::string_view key);
  // Adds every provider's value to the line, in the order they were added.
  static void Fill(Json& line);
};

}  // namespace game
