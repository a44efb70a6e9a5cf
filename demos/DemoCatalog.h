#pragma once
// The demo scenes in the order the demo menu lists them, each with a one-line
// description. Scenes whose file is missing are left out.
#include <string>
#include <vector>

namespace SV {

struct DemoEntry {
  std::string name;         // scene name: assets/scenes/NAME.scene.json
  std::string description;  // one line for the menu
  std::string path;         // the scene file
};

// The demos present in the assets folder, in menu order (read once).
const std::vector<DemoEntry>& DemoCatalog();
// Index of the demo named `name` in DemoCatalog(), or -1.
int FindDemo(const std::string& name);
// The demo after `name` in menu order (wrapping), or the first one when
// `name` is none of them; empty when there are no demos.
std::string NextDemo(const std::string& name);

}  // namespace SV
