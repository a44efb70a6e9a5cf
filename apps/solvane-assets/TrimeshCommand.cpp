// solvane-assets trimesh MESH.obj -o OUT [--max-level N]
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "Commands.h"
#include "engine/collision/AssetFile.h"
#include "engine/collision/SVTrimeshData.h"
#include "host/media/Mesh.h"

namespace assets {

namespace fs = std::filesystem;

namespace {
// Why a mesh cannot become collision data, or empty when it can.
std::string Degenerate(const host::Mesh& mesh) {
  std::vector<int> t = mesh.triangles();
  if (t.empty()) return "it has no faces";
  const auto& v = mesh.vertices();
  bool anyArea = false;
  // One face with area is enough, so a mesh with some flat faces still passes. The search stops at
  // the first one found.
  for (std::size_t i = 0; i + 2 < t.size() && !anyArea; i += 3) {
    // The cross product of two edges is twice the face's area in length. Corners (0,0,0), (1,0,0),
    // (2,0,0) give zero; moving the last to (0,1,0) gives 1.
    host::Vec3 n = host::Vec3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    anyArea = n.magnitude() > 0.0f;
  }
  if (!anyArea) return "every face has zero area";
  host::Vec3 size = mesh.bounds().size();
  // One infinite or NaN side makes the magnitude non-finite too, so a single test covers all three
  // axes.
  if (!std::isfinite(size.magnitude())) return "its extent overflows float arithmetic";
  return {};
}
}  // namespace

int RunTrimeshCommand(const Args& args, AssetsEditor& editor) {
  std::string input, output;
  // A long because strtol returns one; it is narrowed only after the range check.
  long maxLevel = 6;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--max-level") {
      if (i + 1 >= args.size()) return Fail("trimesh: " + a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-o") {
        output = value;
      } else {
        char* end = nullptr;
        errno = 0;
        maxLevel = std::strtol(value.c_str(), &end, 10);
        // "3x" fails on the leftover "x". Empty text needs its own test, as the parse ends at the
        // terminator there too. A number too big for long sets errno.
        if (errno || *end || value.empty() || maxLevel < 1 || maxLevel > long(SV::SVTrimeshData::MAX_LEVEL_LIMIT))
          return Fail("trimesh: --max-level must be a whole number from 1 to 9, got \"" + value + "\"");
      }
    } else if (!a.empty() && a[0] == '-') {
      return Fail("trimesh: unknown option " + a);
    } else if (input.empty()) {
      // The first word that is not an option is the mesh; a second one is refused rather than
      // replacing it.
      input = a;
    } else {
      return Fail("trimesh: one mesh at a time (got " + input + " and " + a + ")");
    }
  }
  if (input.empty() || output.empty()) return Fail("trimesh: usage: trimesh MESH.obj -o OUT [--max-level N]");

  auto mesh = editor.LoadAssetAtPath<host::Mesh>(input);
  if (!mesh) return Fail(editor.loadError);
  // Refused before the build starts, so CreateFromMesh gets a mesh with at least one face that has
  // area.
  if (std::string why = Degenerate(*mesh); !why.empty()) return Fail(input + ": degenerate mesh: " + why);

  auto data = std::make_shared<SV::SVTrimeshData>();
  // The mesh and the level limit go in first, because CreateFromMesh takes just the editor and has
  // to find its inputs in the data object.
  data->mesh = mesh;
  data->maxLevel = static_cast<std::uint32_t>(maxLevel);
  data->CreateFromMesh(&editor);
  fs::path outFolder = fs::absolute(output).parent_path();
  // Works on the text of the paths, without resolving links. "/w/meshes/a.obj" stored for
  // "/w/data/a.asset" is recorded as "../meshes/a.obj".
  data->meshPath = fs::absolute(input).lexically_normal().lexically_relative(outFolder).generic_string();
  // Tells Store how to see this type as an SVAsset; without it the next call ends in an error.
  editor.StoreAs<SV::SVTrimeshData>();
  editor.CreateAsset(data, output);
  if (auto& error = editor.error; !error.empty()) return Fail(error);
  std::printf("%s: %zu triangles, %zu vertices, %zu cells, max level %u\n", output.c_str(), data->triangles.size(),
              data->vertices.size(), data->cells.size(), data->maxLevel);
  return 0;
}

// Loads first and appends afterwards, so on failure lines is left as it was and error has the
// reason.
bool DescribeTrimeshFile(const std::string& path, std::vector<std::string>& lines, std::string& error) {
  auto d = SV::SVTrimeshData::Load(path, error);
  if (!d) return false;
  auto vec = [](const host::Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return std::string(buf);
  };
  // Ordered maps print the depths from shallow to deep; a depth without cells gets no line.
  std::map<std::uint32_t, std::size_t> cellsPerDepth, trianglesPerDepth;
  for (const auto& c : d->cells) {
    cellsPerDepth[c.level] += 1;
    // Counts entries, not distinct triangles: one listed in three cells adds three, so the sums
    // can exceed the triangle count above.
    trianglesPerDepth[c.level] += c.triangles.size();
  }
  lines.push_back("kind: triangle-mesh data (SVTM), format version " + std::to_string(SV::SVTrimeshData::FILE_VERSION));
  lines.push_back("source mesh: " + (d->meshPath.empty() ? std::string("(none)") : d->meshPath));
  lines.push_back("vertices: " + std::to_string(d->vertices.size()));
  lines.push_back("triangles: " + std::to_string(d->triangles.size()));
  lines.push_back("bounds: min " + vec(d->meshMin) + " max " + vec(d->meshMax) + " size " + vec(d->size));
  lines.push_back("levels: maxLevel " + std::to_string(d->maxLevel) + ", cell margin " + std::to_string(d->small));
  lines.push_back("cells: " + std::to_string(d->cells.size()));
  for (auto& [depth, n] : cellsPerDepth)
    lines.push_back("  depth " + std::to_string(depth) + ": " + std::to_string(n) + " cells, " +
                    std::to_string(trianglesPerDepth[depth]) + " triangle entries");
  return true;
}

}  // namespace assets
