// solvane-assets demomeshes [--root DIR]: the drawing meshes of the demo scenes.
#include <cstdio>

#include "Commands.h"
#include "engine/debug/DemoMeshes.h"

namespace assets {

int RunDemoMeshesCommand(const Args& args, AssetsEditor& editor) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--root" && i + 1 < args.size())
      editor.root = args[++i];
    else
      return Fail("demomeshes: usage: demomeshes [--root DIR]");
  }
  SV::DemoMeshes::CreateAll(editor);
  if (!editor.error.empty()) return Fail(editor.error);
  for (const std::string& path : editor.created) std::printf("%s\n", path.c_str());
  return 0;
}

}  // namespace assets
