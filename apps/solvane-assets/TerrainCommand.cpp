// solvane-assets terrain HEIGHTS.png -o OUT [--length L] [--vertical-scale S] [--smooth]
#include "Commands.h"

namespace assets {

int RunTerrainCommand(const Args&, AssetsEditor&) { return Fail("terrain: not available in this build yet"); }

bool DescribeTerrainFile(const std::string& path, std::vector<std::string>&, std::string& error) {
  error = path + ": terrain data is not readable by this build yet";
  return false;
}

}  // namespace assets
