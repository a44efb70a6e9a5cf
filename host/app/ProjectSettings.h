#pragma once
// Project-wide settings read from <assets>/project.json: the build order of
// scenes, layer names, the layer pairs the overlap detection reports and the
// time defaults.
//
//   {
//     "scenes": ["freefall", "stack"],               // scenes/<name>.scene.json
//     "layers": {"0": "Default", "8": "Static", "9": "Dynamic"},
//     "overlapPairs": [["Dynamic", "Static"], ["Dynamic", "Dynamic"]],
//     "time": {"fixedDeltaTime": 0.02, "maximumDeltaTime": 0.3333, "timeScale": 1}
//   }
//
// Without "overlapPairs" every pair of layers is reported. An "input" section
// is read by the input system itself, a "game" section by the game.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class ProjectSettings {
 public:
  static constexpr int kLayerCount = 32;

  // Built-in defaults: layers 0 "Default", 8 "Static", 9 "Dynamic", every
  // pair reported, no scenes, the time defaults.
  ProjectSettings();

  // Parses settings from JSON text. On any problem, out is left untouched,
  // every problem is appended to errors as "<source>: <where>: <what>" and the
  // result is false.
  static bool Parse(std::string_view text, const std::string& source, ProjectSettings& out,
                    std::vector<std::string>& errors);
  // Reads and parses a file; a missing or unreadable file is an error too.
  static bool Load(const std::string& path, ProjectSettings& out, std::vector<std::string>& errors);

  // Layers: -1 for an unknown name, "" for an unnamed or out-of-range index.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  // True when the overlap detection reports pairs of these two layers.
  bool LayersOverlap(int layerA, int layerB) const;
  // Bit b set when layer b overlaps with the given layer (0 for out of range).
  std::uint32_t OverlapMask(int layer) const;

  // Scenes in build order; build index = position in this list.
  const std::vector<std::string>& scenes() const { return scenes_; }
  int SceneBuildIndex(std::string_view name) const;  // -1 when not in the list
  // File of a scene relative to the assets folder: "scenes/<name>.scene.json".
  static std::string SceneFile(std::string_view name);

  // Time defaults the application starts with.
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 0.3333333f;
  float timeScale = 1.0f;

 private:
  std::array<std::string, kLayerCount> layers_;
  std::array<std::uint32_t, kLayerCount> overlaps_;
  std::vector<std::string> scenes_;
};

// Layer look-ups on the current application's project settings (the built-in
// defaults when no application runs).
struct LayerMask {
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);
  static int GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace host
