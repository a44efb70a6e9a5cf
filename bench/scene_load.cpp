// solvane-scene-load: time to read a scene file with N objects, for N from
// 10,000 to 1,000,000, to show that reading grows linearly (the time per
// object stays flat). Flat objects and objects with one component each.
//
//   build/release/bench/solvane-scene-load [MAX_OBJECTS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/EngineTypes.h"
#include "host/app/HostTypes.h"
#include "host/scene/SceneFile.h"
#include "host/services/Log.h"

namespace {

// Builds the input in memory, so no disk access enters the timing. Every name is different, and
// the comma goes before each object but the first: two plain objects give {"objects": [{"name":
// "O0"}, {"name": "O1"}]}.
std::string SceneText(int objects, bool withComponent) {
  std::string text = "{\"objects\": [";
  for (int i = 0; i < objects; ++i) {
    if (i) text += ", ";
    text += "{\"name\": \"O" + std::to_string(i) + "\"";
    if (withComponent) text += ", \"components\": [{\"type\": \"SV.SVSurfaceParameters\", \"fields\": {\"mu\": 0.5}}]";
    text += "}";
  }
  return text + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  // Sizes above this limit are not run: 200000 gives rows for 10,000, 40,000 and 160,000. An
  // argument that isn't a number reads as 0 and prints just the table head.
  const int most = argc > 1 ? std::atoi(argv[1]) : 1000000;
  host::Log::SetEchoToStderr(false);
  host::RegisterHostTypes();
  SV::RegisterEngineTypes();
  std::printf("| objects | file MB | plain: s | plain: us/object | with a component: s | us/object |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (int n : {10000, 40000, 160000, 640000, 1000000}) {
    if (n > most) break;
    double seconds[2] = {0, 0};
    double mb = 0;
    for (int withComponent = 0; withComponent < 2; ++withComponent) {
      const std::string text = SceneText(n, withComponent != 0);
      if (!withComponent) mb = double(text.size()) / (1 << 20);
      std::string error;
      // The clock starts after the text is built and is read before the scene is destroyed, so
      // neither cost is counted.
      auto start = std::chrono::steady_clock::now();
      auto scene = host::ReadSceneJson(text, "bench.scene.json", "bench", 0, error);
      seconds[withComponent] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!scene) {
        std::fprintf(stderr, "refused: %s\n", error.c_str());
        return 1;
      }
    }
    // Seconds become microseconds per object: 0.5 s for 1,000,000 objects prints 0.50.
    std::printf("| %d | %.1f | %.3f | %.2f | %.3f | %.2f |\n", n, mb, seconds[0], 1e6 * seconds[0] / n, seconds[1],
                1e6 * seconds[1] / n);
    std::fflush(stdout);
  }
  return 0;
}
