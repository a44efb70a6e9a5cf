// solvane-assets: builds the engine's data assets from source files and
// tells what an asset file holds.
//
//   solvane-assets trimesh MESH.obj -o OUT [--max-level N]
//   solvane-assets terrain HEIGHTS.png -o OUT [--length L] [--vertical-scale S] [--smooth]
//   solvane-assets demomeshes [--root DIR]
//   solvane-assets info FILE
//
// Exit status 0 on success, 2 on bad arguments or bad input, with one line
// on standard error saying what and where.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Commands.h"
#include "engine/collision/SVTrimeshData.h"
#include "host/services/Log.h"

namespace assets {

constexpr const char* kUsage =
    "usage: solvane-assets trimesh MESH.obj -o OUT [--max-level N]\n"
    "       solvane-assets terrain HEIGHTS.png -o OUT [--length L] [--vertical-scale S] [--smooth]\n"
    "       solvane-assets demomeshes [--root DIR]\n"
    "       solvane-assets info FILE\n"
    "\n"
    "trimesh  builds triangle-mesh collision data (octree of maxLevel depths, default 6) from an OBJ file\n"
    "terrain  builds height-field terrain data and its display-mesh chunks from a PNG heightmap\n"
    "demomeshes  writes the demo scenes' meshes (basket, bunny, ground, one triangle, pyramids) as mesh\n"
    "         JSON under DIR/assets/Solvane/demomeshes/meshes/ (DIR: the current folder by default)\n"
    "info     prints what an asset file holds: kind, version, counts, bounds, levels\n";

int RunInfoCommand(const Args& args) {
  if (args.size() != 1) return Fail("info: usage: info FILE");
  const std::string& path = args[0];
  char magic[4] = {0, 0, 0, 0};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(path + ": cannot open the file");
  in.read(magic, 4);
  std::vector<std::string> lines;
  std::string error;
  bool ok;
  if (in.gcount() == 4 && std::memcmp(magic, SV::SVTrimeshData::FILE_MAGIC, 4) == 0)
    ok = DescribeTrimeshFile(path, lines, error);
  else if (in.gcount() == 4 && std::memcmp(magic, "SVTR", 4) == 0)
    ok = DescribeTerrainFile(path, lines, error);
  else
    return Fail(path + ": not an asset file of this engine (unknown magic word)");
  if (!ok) return Fail(error);
  std::printf("%s\n", path.c_str());
  for (const std::string& l : lines) std::printf("  %s\n", l.c_str());
  return 0;
}

}  // namespace assets

int main(int argc, char** argv) {
  host::Log::SetEchoToStderr(false);
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    std::fputs(assets::kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::string command = argv[1];
  assets::Args args(argv + 2, argv + argc);
  assets::AssetsEditor editor;
  if (command == "trimesh") return assets::RunTrimeshCommand(args, editor);
  if (command == "terrain") return assets::RunTerrainCommand(args, editor);
  if (command == "demomeshes") return assets::RunDemoMeshesCommand(args, editor);
  if (command == "info") return assets::RunInfoCommand(args);
  return assets::Fail("unknown command \"" + command + "\" (trimesh, terrain, demomeshes or info)");
}
