// solvane-assets terrain HEIGHTS.png -o OUT [--length L] [--vertical-scale S] [--smooth]
//
// Height-field data from a picture (the mean of red, green and blue is the
// height, white = the vertical scale), stored at OUT, and its display mesh
// chunks next to it: OUT's name without its extension + "Mesh" + a
// three-digit number + ".asset" (host mesh JSON).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Commands.h"
#include "engine/collision/SVTerrainData.h"
#include "host/media/Texture.h"

namespace assets {

namespace fs = std::filesystem;

namespace {
// Accepts text that is one finite number from start to end, and leaves out untouched otherwise.
// "12abc" stops at the "a", and "inf" parses but is not finite.
bool ParseNumber(const std::string& text, float& out) {
  char* end = nullptr;
  // strtof sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  float v = std::strtof(text.c_str(), &end);
  if (errno || text.empty() || *end || !std::isfinite(v)) return false;
  out = v;
  return true;
}
}  // namespace

// Checks the whole argument list before it opens the picture, then fills the data object, lets it
// build itself and stores it.
int RunTerrainCommand(const Args& args, AssetsEditor& editor) {
  std::string input, output;
  auto data = std::make_shared<SV::SVTerrainData>();
  bool smooth = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--length" || a == "--vertical-scale") {
      if (i + 1 >= args.size()) return Fail("terrain: " + a + " needs a value");
      // The next word is taken as the value whatever it looks like, so "--vertical-scale -2" gives
      // -2 and not an unknown option.
      const std::string& value = args[++i];
      float v = 0;
      if (a == "-o") {
        output = value;
      } else if (!ParseNumber(value, v)) {
        return Fail("terrain: " + a + " needs a number, got \"" + value + "\"");
      } else if (a == "--length") {
        // Written as a negated test for "greater than zero". The vertical scale has no such limit:
        // zero and negative numbers pass.
        if (!(v > 0)) return Fail("terrain: --length must be positive, got \"" + value + "\"");
        data->length = v;
      } else {
        data->verticalScale = v;
      }
    } else if (a == "--smooth") {
      smooth = true;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("terrain: unknown option " + a);
    } else if (input.empty()) {
      input = a;
    } else {
      return Fail("terrain: one height map at a time (got " + input + " and " + a + ")");
    }
  }
  if (input.empty() || output.empty())
    return Fail("terrain: usage: terrain HEIGHTS.png -o OUT [--length L] [--vertical-scale S] [--smooth]");

  data->heightMap = editor.LoadAssetAtPath<host::Texture>(input);
  if (!data->heightMap) return Fail(editor.loadError);
  // A grid with a single row or column of nodes has no cells between them.
  if (data->heightMap->width() < 2 || data->heightMap->height() < 2)
    return Fail(input + ": the picture is " + std::to_string(data->heightMap->width()) + " x " +
                std::to_string(data->heightMap->height()) + " pixels; a terrain needs at least 2 x 2");
  const fs::path out(output);
  // Made absolute first, because the parent of a bare "hill.asset" is an empty path.
  const fs::path outFolder = fs::absolute(out).parent_path();
  // The picture is recorded relative to the output's folder: "/a/src/h.png" stored for
  // "/a/out/hill.asset" becomes "../src/h.png". The two can then move together.
  data->heightMapPath = fs::absolute(input).lexically_normal().lexically_relative(outFolder).generic_string();
  // "out/hill.asset" gives "out/hillMesh". Unlike the picture's path, a relative one stays
  // relative to the working folder.
  data->terrainPath = (out.parent_path() / out.stem()).generic_string() + "Mesh";

  data->CreateFromTexture(smooth, &editor);
  // Must come before CreateAsset, or Store finds no saver for this type and refuses it.
  editor.StoreAs<SV::SVTerrainData>();
  editor.CreateAsset(data, output);
  // Also catches a failed store during CreateFromTexture, which was given the same editor.
  if (auto& error = editor.error; !error.empty()) return Fail(error);
  auto [lo, hi] = std::minmax_element(data->heights.begin(), data->heights.end());
  std::printf("%s: %d x %d nodes, node length %g, heights %g to %g, display chunks %s000.asset on\n", output.c_str(),
              data->width, data->depth, data->nodeLength, *lo, *hi, data->terrainPath.c_str());
  return 0;
}

bool DescribeTerrainFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  auto d = SV::SVTerrainData::Load(path, error);
  if (!d) return false;
  // These are iterators into d->heights, so the heights must stay unchanged until the last line is
  // built.
  auto [lo, hi] = std::minmax_element(d->heights.begin(), d->heights.end());
  // Formats without trailing zeros: 2.5 stays "2.5", where std::to_string would give "2.500000".
  auto num = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return std::string(buf);
  };
  lines.push_back("kind: height-field terrain data (SVTR), format version " +
                  std::to_string(SV::SVTerrainData::FILE_VERSION));
  lines.push_back("source picture: " + (d->heightMapPath.empty() ? std::string("(none)") : d->heightMapPath));
  // Cells lie between nodes, so each side has one fewer: 257 x 257 nodes make 256 * 256 = 65536
  // cells.
  lines.push_back("grid: " + std::to_string(d->width) + " x " + std::to_string(d->depth) + " nodes, " +
                  std::to_string((d->width - 1) * (d->depth - 1)) + " cells");
  lines.push_back("node length: " + num(d->nodeLength) + ", length " + num(d->length) + ", vertical scale " +
                  num(d->verticalScale));
  lines.push_back("bounds: x 0 to " + num(d->SizeX()) + ", z 0 to " + num(d->SizeZ()) + ", heights " + num(*lo) +
                  " to " + num(*hi));
  return true;
}

}  // namespace assets
