/*
 * Turns OBJ text into a Mesh, one line at a time. Read cuts off each line, drops anything after
 * '#', takes the first word as the statement and gathers vertices and triangle indices in local
 * vectors. A mesh is built from them only once the whole text has passed, so each failing return
 * comes before the caller's mesh is touched. Load wraps Read with the file access, the path in the
 * error and a default name.
 */
#include "host/media/ObjFile.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "host/media/ReadFile.h"

namespace host {

namespace {

// Also strips a trailing '\r', so lines with Windows endings parse like the others and a line
// holding only "\r" counts as blank.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits off the next whitespace-separated word.
std::string_view NextWord(std::string_view& s) {
  s = Trim(s);
  std::size_t end = s.find_first_of(" \t");
  std::string_view word = s.substr(0, end);
  // substr throws when its start is past the end, so the last word on a line, where end is npos,
  // needs its own case.
  s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  return word;
}

// The whole word must be consumed, so "1.5x" fails. from_chars accepts "inf" and "nan", which is
// why isfinite is tested as well.
bool ParseFloat(std::string_view w, float& out) {
  if (w.empty()) return false;
  auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}

bool ParseInt(std::string_view w, long long& out) {
  if (w.empty()) return false;
  auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

}  // namespace

bool ObjFile::Read(std::string_view text, Mesh& mesh, std::string& error) {
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  std::vector<int> corners;
  std::size_t lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (!text.empty()) {
    // Counted before blank and comment lines are skipped, so the number in an error matches what a
    // text editor shows.
    ++lineNo;
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view rest = line;
    std::string_view key = NextWord(rest);
    if (key.empty()) continue;
    if (key == "v") {
      float c[3];
      for (float& f : c)
        if (!ParseFloat(NextWord(rest), f)) return fail("a vertex needs three finite numbers");
      // An optional w or vertex colour may follow; it is not used.
      if (vertices.size() >= MaxVertices) return fail("more than " + std::to_string(MaxVertices) + " vertices");
      vertices.push_back({-c[0], c[1], c[2]});
    } else if (key == "f") {
      corners.clear();
      for (std::string_view w = NextWord(rest); !w.empty(); w = NextWord(rest)) {
        long long i = 0;
        // Only the part before the first slash is parsed: "7/2/3" gives 7, while "/2" leaves an
        // empty word and is refused. OBJ counts from 1, so 0 names nothing.
        if (!ParseInt(w.substr(0, w.find('/')), i) || i == 0)
          return fail("face corner \"" + std::string(w) + "\" is not a vertex number");
        long long n = static_cast<long long>(vertices.size());
        // With 8 vertices read so far, 3 becomes index 2 and -1 becomes 7, while -9 becomes -1 and
        // is refused below. A face can therefore use only vertices that stand above it in the
        // text.
        long long index = i > 0 ? i - 1 : n + i;
        if (index < 0 || index >= n)
          return fail("face corner " + std::to_string(i) + " names a vertex not defined before it (" +
                      std::to_string(n) + " so far)");
        corners.push_back(static_cast<int>(index));
      }
      if (corners.size() < 3) return fail("a face needs at least three corners");
      // Corners a, b, c, d give the triangles (a, c, b) and (a, d, c). All share the first corner,
      // so the split suits convex polygons.
      for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
        if (triangles.size() / 3 >= MaxTriangles)
          return fail("more than " + std::to_string(MaxTriangles) + " triangles");
        // Reversed corner order: the mirrored face keeps its front.
        triangles.push_back(corners[0]);
        triangles.push_back(corners[k + 1]);
        triangles.push_back(corners[k]);
      }
    } else if (key == "vn" || key == "vt" || key == "vp" || key == "o" || key == "g" || key == "s" ||
               key == "usemtl" || key == "mtllib" || key == "l" || key == "p") {
      continue;
    } else {
      return fail("unknown statement \"" + std::string(key) + "\"");
    }
  }
  Mesh m;
  m.SetVertices(std::move(vertices));
  m.SetTriangles(std::move(triangles));
  // Needs both the vertices and the triangles in place, since normals come from the faces.
  m.RecalculateNormals();
  m.name = mesh.name;
  mesh = std::move(m);
  return true;
}

bool ObjFile::Load(const std::filesystem::path& file, Mesh& mesh, std::string& error) {
  std::string text;
  if (!ReadWholeFile(file, MaxFileBytes, "mesh", text, error)) return false;
  if (!Read(text, mesh, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  // Read carries over the name the mesh already had, so the file's stem is used only when the
  // caller gave none.
  if (mesh.name.empty()) mesh.name = file.stem().string();
  return true;
}

}  // namespace host
