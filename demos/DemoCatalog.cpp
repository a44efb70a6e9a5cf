/*
 * Turns a fixed table of scene names into the list of demos whose scene file is on disk, and looks
 * names up in that list. The list is built on the first call and kept, so scene files added or
 * removed later change nothing until the program restarts. FindDemo and NextDemo work on this
 * filtered list, so an index is a position in it, not in the table.
 */
#include "demos/DemoCatalog.h"

#include <filesystem>

namespace SV {

namespace {
// One row of the table. The name doubles as the stem of the scene file, so renaming a scene means
// changing both.
struct Listed {
  const char* name;
  const char* description;
};
// Menu order: the playable demos first, then the examples of single features.
constexpr Listed kDemos[] = {
    {"buggy", "Drive a buggy on hinge-2 wheels over ramps (arrows, Space resets, Tab cameras)"},
    {"demo_basket", "Drop engine and host-physics bodies into a basket (S/Space sphere, B box, Shift: host kind, Delete)"},
    {"demo_boxstack", "Random boxes, spheres, capsules, compounds, wheels onto a pile (B S C X W; Shift: host kind)"},
    {"boxstack", "A stack of boxes settling and falling asleep; drag them with the left mouse button"},
    {"demo_chain", "Ten spheres on ball joints, the last one shaken up and down"},
    {"demo_friction", "A grid of blocks pushed sideways: push grows along x, mass along z; who slides and who sticks"},
    {"chain", "A chain of ball-jointed links swinging from a fixed point"},
    {"pyramid", "A pyramid of boxes resting under gravity"},
    {"freefall", "Bodies falling freely under gravity"},
    {"pendulum", "A pendulum on a ball joint"},
    {"welded", "Two bodies welded by a fixed joint, hanging on a ball joint"},
    {"slope", "Boxes, capsules and spheres on a slope: sliding, rolling and sticking"},
    {"rays", "Ray colliders reporting what they hit"},
    {"wheelplane", "Wheel colliders rolling on a plane"},
    {"terrain", "Boxes and spheres on a height-field terrain"},
    {"bowl", "Boxes and spheres tumbling into a triangle-mesh bowl"},
    {"hingemotor", "A hinge driven by its motor"},
    {"hingedoor", "A door on a hinge with limits"},
    {"sliderlift", "A lift on a slider joint with a motor"},
    {"hinge2buggy", "A simple car on hinge-2 joints"},
    {"hinge3caster", "A caster wheel on a hinge-3 joint"},
    {"universalshaft", "Two shafts coupled by a universal joint"},
    {"distancerope", "A rope of distance joints"},
    {"mixedchain", "A chain of mixed joint kinds"},
    {"diagnostics", "The debug overlay: counts, profiler lines, sleep and wake events"},
};
}  // namespace

const std::vector<DemoEntry>& DemoCatalog() {
  // The initializer of a function-local static runs once, on the first call, so the returned
  // reference and the indices into it stay valid between calls.
  static const std::vector<DemoEntry> list = [] {
    namespace fs = std::filesystem;
    std::vector<DemoEntry> out;
    const fs::path scenes = fs::path(SOLVANE_ASSETS_DIR) / "scenes";
    for (const Listed& d : kDemos) {
      fs::path p = scenes / (std::string(d.name) + ".scene.json");
      // With an error_code, a failed check gives false instead of throwing, so a path that can't
      // be read just leaves its entry out.
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) out.push_back({d.name, d.description, p.string()});
    }
    return out;
  }();
  return list;
}

int FindDemo(const std::string& name) {
  const auto& list = DemoCatalog();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return int(i);
  return -1;
}

std::string NextDemo(const std::string& name) {
  const auto& list = DemoCatalog();
  if (list.empty()) return {};
  const int i = FindDemo(name);
  // An unknown name has index -1, and -1 + 1 = 0 picks the first demo. In a list of five, the last
  // index 4 gives 5 % 5 = 0, which wraps. The test for an empty list above keeps the divisor from
  // being zero.
  return list[std::size_t(i + 1) % list.size()].name;
}

}  // namespace SV
