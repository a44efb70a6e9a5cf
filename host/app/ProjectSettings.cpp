/*
 * Reads project settings from JSON and answers layer, overlap and scene look-ups on them. Load
 * fetches the text and passes it to Parse, which fills a scratch ProjectSettings section by
 * section through one Reader. The Reader collects problems and carries on, so one run can report
 * several mistakes. Overlap pairs are resolved after the other sections because they refer to
 * layers by name, and the caller's object is replaced only when nothing failed. The LayerMask
 * functions ask the current application's settings, or a default set when there is none.
 */
#include "host/app/ProjectSettings.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "host/app/Application.h"
#include "host/services/StrictJson.h"
#include "host/services/TextEscape.h"
#include "host/services/TextFile.h"
#include "host/time/Time.h"

namespace host {

namespace {

using nlohmann::json;

// LayerToName returns a reference, so its answer for an out-of-range index has to outlive the
// call.
const std::string kNoName;
constexpr int kMaxNesting = 64;
// 16 MiB (16777216 bytes), passed to ReadTextFile as its size limit.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// The name becomes part of a file path in SceneFile, so separators and the two dot names are
// refused.
bool ValidSceneName(const std::string& name) {
  if (name.empty()) return false;
  if (name.find_first_of("/\\") != std::string::npos) return false;
  return name != "." && name != "..";
}

// Parses a layer key such as "8": decimal digits only, 0..31.
int ParseLayerIndex(const std::string& key) {
  // Two characters at most keep the sum below 100, so it cannot overflow. "31" gives 31, while
  // "32" and "-1" give -1.
  if (key.empty() || key.size() > 2) return -1;
  int v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v < ProjectSettings::kLayerCount ? v : -1;
}

// Checks one section per method. It keeps references to the source name and the error list, so
// both must outlive it. A bad entry is reported and the rest of its section is still checked.
class Reader {
 public:
  Reader(const std::string& source, std::vector<std::string>& errors) : source_(source), errors_(errors) {}
  void Error(const std::string& where, const std::string& what) {
    errors_.push_back(EscapeControls(source_ + ": " + where + ": " + what));
    // Never set back to true: a single error anywhere makes Parse reject the whole document.
    ok = false;
  }
  bool ok = true;

  void Scenes(const json& v, ProjectSettings&, std::vector<std::string>& out) {
    if (!v.is_array()) return Error("scenes", "expected a list of scene names");
    std::unordered_set<std::string> listed;  // a set, so a long list is not checked pair by pair
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::string where = "scenes[" + std::to_string(i) + "]";
      if (!v[i].is_string()) {
        Error(where, "expected a scene name (string)");
        continue;
      }
      std::string name = v[i].get<std::string>();
      if (!ValidSceneName(name)) {
        Error(where, "\"" + name + "\" is not a valid scene name (empty, or contains a path separator)");
        continue;
      }
      // Build indices are looked up by name and SceneBuildIndex stops at the first match, so a
      // second entry could not be reached by name.
      if (!listed.insert(name).second) Error(where, "scene \"" + name + "\" is listed twice");
      out.push_back(name);
    }
  }

  void Layers(const json& v, std::array<std::string, ProjectSettings::kLayerCount>& out) {
    if (!v.is_object()) return Error("layers", "expected an object of index: name");
    // A "layers" section replaces the built-in names instead of adding to them: listing only "8"
    // leaves 0 and 9 unnamed.
    out.fill({});
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string where = "layers." + it.key();
      int index = ParseLayerIndex(it.key());
      if (index < 0) {
        Error(where, "layer index must be a whole number from 0 to 31");
        continue;
      }
      if (!it.value().is_string() || it.value().get<std::string>().empty()) {
        Error(where, "expected a non-empty layer name");
        continue;
      }
      std::string name = it.value().get<std::string>();
      // Names must be unique because NameToLayer returns a single index.
      for (int i = 0; i < ProjectSettings::kLayerCount; ++i)
        if (out[i] == name) Error(where, "layer name \"" + name + "\" is already used by layer " + std::to_string(i));
      out[index] = name;
    }
  }

  void Pairs(const json& v, const std::array<std::string, ProjectSettings::kLayerCount>& layers,
             std::array<std::uint32_t, ProjectSettings::kLayerCount>& out) {
    if (!v.is_array()) return Error("overlapPairs", "expected a list of [layer, layer] pairs");
    // Once the section is present only the listed pairs overlap, so an empty list turns every pair
    // off. Leaving the section out keeps the all-ones default.
    out.fill(0);
    auto find = [&](const json& n) {
      if (!n.is_string()) return -1;
      for (int i = 0; i < ProjectSettings::kLayerCount; ++i)
        if (!layers[i].empty() && layers[i] == n.get<std::string>()) return i;
      return -1;
    };
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::string where = "overlapPairs[" + std::to_string(i) + "]";
      const json& p = v[i];
      if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) {
        Error(where, "expected a pair of layer names such as [\"Dynamic\", \"Static\"]");
        continue;
      }
      int a = find(p[0]), b = find(p[1]);
      // Both names are checked before the entry is skipped, so a pair with two unknown layers
      // gives two errors.
      if (a < 0) Error(where, "unknown layer \"" + p[0].get<std::string>() + "\"");
      if (b < 0) Error(where, "unknown layer \"" + p[1].get<std::string>() + "\"");
      if (a < 0 || b < 0) continue;
      // Each pair is stored in both directions to keep the table symmetric. With Dynamic at 9 and
      // Static at 8, row 9 gains bit 8 (0x100) and row 8 gains bit 9 (0x200).
      out[a] |= 1u << b;
      out[b] |= 1u << a;
    }
  }

  void TimeSection(const json& v, ProjectSettings& out) {
    if (!v.is_object()) return Error("time", "expected an object");
    for (auto it = v.begin(); it != v.end(); ++it) {
      std::string where = "time." + it.key();
      // Maps the key to the field it sets. The same pointer later selects the bounds, so a new
      // setting needs a branch here and a look at the low and high choices below.
      float* target = it.key() == "fixedDeltaTime"     ? &out.fixedDeltaTime
                      : it.key() == "maximumDeltaTime" ? &out.maximumDeltaTime
                      : it.key() == "timeScale"        ? &out.timeScale
                                                       : nullptr;
      if (!target) {
        Error(where, "unknown setting (known: fixedDeltaTime, maximumDeltaTime, timeScale)");
        continue;
      }
      if (!it.value().is_number()) {
        Error(where, "expected a number");
        continue;
      }
      double d = it.value().get<double>();
      // The host's own bounds (Time): a step beyond them would hang the frame loop.
      const bool isScale = target == &out.timeScale;
      const bool isStep = target == &out.fixedDeltaTime;
      const float low = isScale ? 0.0f : Time::kMinFixedDeltaTime;
      const float high = isScale ? Time::kMaxTimeScale : (isStep ? Time::kMaxFixedDeltaTime : Time::kMaxMaximumDeltaTime);
      // Tested as a double, before narrowing to float, so a huge number is refused rather than
      // converted. Both bounds are inclusive, and a time scale of 0 is allowed.
      if (!std::isfinite(d) || d < double(low) || d > double(high)) {
        char range[64];
        std::snprintf(range, sizeof range, "must be from %g to %g", double(low), double(high));
        Error(where, range);
        continue;
      }
      *target = float(d);
    }
  }

 private:
  const std::string& source_;
  std::vector<std::string>& errors_;
};

}  // namespace

ProjectSettings::ProjectSettings() {
  layers_[0] = "Default";
  layers_[8] = "Static";
  layers_[9] = "Dynamic";
  // All 32 bits set in each row: every layer overlaps every layer, itself and unnamed ones
  // included.
  overlaps_.fill(0xFFFFFFFFu);
}

bool ProjectSettings::Parse(std::string_view text, const std::string& source, ProjectSettings& out,
                            std::vector<std::string>& errors) {
  json doc;
  if (std::string parseError; !ParseStrictJson(text, doc, parseError, kMaxNesting)) {
    errors.push_back(EscapeControls(source + ": not valid JSON: " + parseError));
    return false;
  }
  Reader r(source, errors);
  if (!doc.is_object()) {
    r.Error("(top level)", "expected an object");
    return false;
  }
  // Starts from the built-in defaults, so a section or time setting absent from the text keeps its
  // default value, not the one already in out.
  ProjectSettings s;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& key = it.key();
    if (key == "scenes") {
      r.Scenes(it.value(), s, s.scenes_);
    } else if (key == "layers") {
      r.Layers(it.value(), s.layers_);
    } else if (key == "overlapPairs" || key == "input" || key == "game") {
      // pairs need the final layer names; input belongs to the input system,
      // game to the game's own settings (store address, package identifier)
    } else if (key == "time") {
      r.TimeSection(it.value(), s);
    } else {
      r.Error(key, "unknown section (known: scenes, layers, overlapPairs, time, input, game)");
    }
  }
  // Runs after the loop so that the result does not depend on where "layers" stands in the
  // document.
  if (auto it = doc.find("overlapPairs"); it != doc.end()) r.Pairs(*it, s.layers_, s.overlaps_);
  if (!r.ok) return false;
  out = std::move(s);
  return true;
}

bool ProjectSettings::Load(const std::string& path, ProjectSettings& out, std::vector<std::string>& errors) {
  std::string text;
  // The read result converts to false on failure, and its problem text is added to the message.
  if (TextFileResult read = ReadTextFile(path, kMaxFileBytes, text); !read) {
    errors.push_back(EscapeControls(path + ": cannot open the project settings file: " + read.problem));
    return false;
  }
  return Parse(text, path, out, errors);
}

int ProjectSettings::NameToLayer(std::string_view name) const {
  // Unnamed layers are stored as empty strings, so without this test an empty name would match the
  // first of them, layer 1 in the defaults.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (layers_[i] == name) return i;
  return -1;
}

const std::string& ProjectSettings::LayerToName(int layer) const {
  return layer >= 0 && layer < kLayerCount ? layers_[layer] : kNoName;
}

bool ProjectSettings::LayersOverlap(int a, int b) const {
  // The range test also protects the shift below, which is undefined for a count of 32 or more.
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
  return (overlaps_[a] >> b) & 1u;
}

std::uint32_t ProjectSettings::OverlapMask(int layer) const {
  return layer >= 0 && layer < kLayerCount ? overlaps_[layer] : 0u;
}

int ProjectSettings::SceneBuildIndex(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == name) return int(i);
  return -1;
}

std::string ProjectSettings::SceneFile(std::string_view name) {
  return "scenes/" + std::string(name) + ".scene.json";
}

namespace {
const ProjectSettings& CurrentSettings() {
  // Built on first use and shared by later calls made while no application is current.
  static const ProjectSettings defaults;
  return Application::HasCurrent() ? Application::Current().project() : defaults;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) { return CurrentSettings().NameToLayer(name); }
std::string LayerMask::LayerToName(int layer) { return CurrentSettings().LayerToName(layer); }
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (auto n : names) {
    int l = CurrentSettings().NameToLayer(n);
    // Unknown names add nothing. With the default layers, {"Static", "Dynamic"} gives 256 | 512 =
    // 768, and a list of only unknown names gives 0.
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

}  // namespace host
