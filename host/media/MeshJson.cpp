/*
 * Reads and writes meshes as JSON and keeps the library of named meshes. Load parses a file and
 * passes the document to Read, which checks it completely while filling a local mesh and hands
 * that over only on success; Save writes what Write builds. The numbers of vertices, attributes
 * and offsets are stored as flat arrays, so their lengths must be multiples of the group size.
 * MeshLibrary looks among registered meshes first and then among the built-in primitives.
 */
#include "host/media/MeshJson.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

#include "host/media/Primitives.h"
#include "host/media/ReadFile.h"
#include "host/services/StrictJson.h"

namespace host {

using OJson = nlohmann::ordered_json;

namespace {

// Takes N floats from the address of x, so T must hold them next to each other starting with x.
// Two Vec3 become one array of six numbers.
template <class T, int N>
OJson Flat(const std::vector<T>& items) {
  OJson out = OJson::array();
  for (const T& item : items) {
    const float* f = &item.x;
    for (int k = 0; k < N; ++k) out.push_back(f[k]);
  }
  return out;
}

OJson FlatColors(const std::vector<Color>& items) {
  OJson out = OJson::array();
  for (const Color& c : items) {
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
    out.push_back(c.a);
  }
  return out;
}

// Reads a flat array of finite numbers in groups of N into out (as floats).
bool ReadFloats(const OJson& j, const char* what, int group, std::size_t maxGroups, std::vector<float>& out,
                std::string& error) {
  if (!j.is_array()) {
    error = std::string("\"") + what + "\" must be an array of numbers";
    return false;
  }
  // Seven numbers in groups of 3 leave one over and are refused rather than cut off.
  if (j.size() % static_cast<std::size_t>(group) != 0) {
    error = std::string("\"") + what + "\" has " + std::to_string(j.size()) + " numbers, not a multiple of " +
            std::to_string(group);
    return false;
  }
  // Checked before the reserve below, so the limit also bounds the memory taken.
  if (j.size() / static_cast<std::size_t>(group) > maxGroups) {
    error = std::string("\"") + what + "\" is too large";
    return false;
  }
  out.clear();
  out.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    const OJson& v = j[i];
    if (!v.is_number()) {
      error = std::string("\"") + what + "\"[" + std::to_string(i) + "] is not a number";
      return false;
    }
    double d = v.get<double>();
    float f = static_cast<float>(d);
    // Tested after narrowing to float: 1e39 is a finite double but too large for a float.
    if (!std::isfinite(f)) {
      error = std::string("\"") + what + "\"[" + std::to_string(i) + "] is not a finite float";
      return false;
    }
    out.push_back(f);
  }
  return true;
}

// The key must be present, since operator[] on a const JSON object does not allow a missing one.
// Callers test with contains() first.
bool ReadVec3s(const OJson& doc, const char* key, std::vector<Vec3>& out, std::string& error) {
  std::vector<float> f;
  if (!ReadFloats(doc[key], key, 3, MeshJson::MaxVertices, f, error)) return false;
  out.resize(f.size() / 3);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = {f[3 * i], f[3 * i + 1], f[3 * i + 2]};
  return true;
}

}  // namespace

// Empty attributes and blend shapes are left out, which Read treats as absent. Sub-meshes are
// always written, including empty ones, so their number and order, and with them the material
// slots, survive a round trip.
OJson MeshJson::Write(const Mesh& mesh) {
  OJson doc;
  doc["name"] = mesh.name;
  doc["vertices"] = Flat<Vec3, 3>(mesh.vertices());
  if (!mesh.normals().empty()) doc["normals"] = Flat<Vec3, 3>(mesh.normals());
  if (!mesh.uv().empty()) doc["uv"] = Flat<Vec2, 2>(mesh.uv());
  if (!mesh.colors().empty()) doc["colors"] = FlatColors(mesh.colors());
  OJson subs = OJson::array();
  for (int s = 0; s < mesh.subMeshCount(); ++s) subs.push_back(mesh.GetTriangles(s));
  doc["subMeshes"] = std::move(subs);
  if (mesh.blendShapeCount() > 0) {
    OJson shapes = OJson::array();
    for (int i = 0; i < mesh.blendShapeCount(); ++i) {
      const BlendShape* b = mesh.GetBlendShape(i);
      OJson s;
      s["name"] = b->name;
      s["deltaVertices"] = Flat<Vec3, 3>(b->deltaVertices);
      if (!b->deltaNormals.empty()) s["deltaNormals"] = Flat<Vec3, 3>(b->deltaNormals);
      shapes.push_back(std::move(s));
    }
    doc["blendShapes"] = std::move(shapes);
  }
  return doc;
}

bool MeshJson::Read(const OJson& doc, Mesh& mesh, std::string& error) {
  // Tested first because the member lookups below need an object.
  if (!doc.is_object()) {
    error = "a mesh must be a JSON object";
    return false;
  }
  static const char* const known[] = {"name", "vertices", "normals", "uv", "colors", "subMeshes", "blendShapes"};
  for (const auto& [key, value] : doc.items()) {
    bool ok = false;
    // Refusing unknown members means a misspelt "normal" is reported instead of the mesh silently
    // losing its normals.
    for (const char* k : known) ok = ok || key == k;
    if (!ok) {
      error = "unknown member \"" + key + "\"";
      return false;
    }
  }
  Mesh m;
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) {
      error = "\"name\" must be a string";
      return false;
    }
    m.name = doc["name"].get<std::string>();
  }
  // The one required member; an empty array is accepted and gives a mesh without vertices.
  if (!doc.contains("vertices")) {
    error = "\"vertices\" is missing";
    return false;
  }
  std::vector<Vec3> vertices;
  if (!ReadVec3s(doc, "vertices", vertices, error)) return false;
  const std::size_t n = vertices.size();
  // Applies the same rule as Mesh::CheckAttribute, but puts the reason in error for the caller
  // instead of the log.
  auto countMatches = [&](const char* key, std::size_t count) {
    if (count == 0 || count == n) return true;
    error = "\"" + std::string(key) + "\" has " + std::to_string(count) + " entries for " + std::to_string(n) +
            " vertices";
    return false;
  };
  std::vector<Vec3> normals;
  if (doc.contains("normals") && (!ReadVec3s(doc, "normals", normals, error) || !countMatches("normals", normals.size())))
    return false;
  std::vector<Vec2> uv;
  if (doc.contains("uv")) {
    std::vector<float> f;
    if (!ReadFloats(doc["uv"], "uv", 2, MaxVertices, f, error)) return false;
    for (std::size_t i = 0; i + 1 < f.size(); i += 2) uv.push_back({f[i], f[i + 1]});
    if (!countMatches("uv", uv.size())) return false;
  }
  std::vector<Color> colors;
  if (doc.contains("colors")) {
    std::vector<float> f;
    if (!ReadFloats(doc["colors"], "colors", 4, MaxVertices, f, error)) return false;
    for (std::size_t i = 0; i + 3 < f.size(); i += 4) colors.push_back({f[i], f[i + 1], f[i + 2], f[i + 3]});
    if (!countMatches("colors", colors.size())) return false;
  }
  std::vector<std::vector<int>> subMeshes;
  if (doc.contains("subMeshes")) {
    const OJson& subs = doc["subMeshes"];
    if (!subs.is_array() || subs.size() > MaxSubMeshes) {
      error = "\"subMeshes\" must be an array of at most " + std::to_string(MaxSubMeshes) + " index lists";
      return false;
    }
    std::size_t total = 0;
    for (std::size_t s = 0; s < subs.size(); ++s) {
      const OJson& list = subs[s];
      const std::string where = "\"subMeshes\"[" + std::to_string(s) + "]";
      if (!list.is_array() || list.size() % 3 != 0) {
        error = where + " must be an array of index triples";
        return false;
      }
      // Summed over the whole mesh and checked before memory is reserved for this list, so many
      // small sub-meshes count against the same limit as one large one.
      total += list.size();
      if (total > MaxIndices) {
        error = "\"subMeshes\" hold too many indices";
        return false;
      }
      std::vector<int> tris;
      tris.reserve(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) {
        const OJson& v = list[i];
        // The type test comes first because get() throws on a value that is not a number. It also
        // refuses 1.0, which is stored as a float. With 4 vertices the valid indices are 0 to 3;
        // with none, every index is refused.
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= static_cast<long long>(n)) {
          error = where + "[" + std::to_string(i) + "] is not the index of one of the " + std::to_string(n) +
                  " vertices";
          return false;
        }
        tris.push_back(static_cast<int>(v.get<long long>()));
      }
      subMeshes.push_back(std::move(tris));
    }
  }
  // The results are not looked at because the same conditions were checked above. Vertices go
  // first, since the other setters compare against their count, and the sub-meshes must exist
  // before SetTriangles fills them.
  m.SetVertices(std::move(vertices));
  m.SetNormals(std::move(normals));
  m.SetUV(std::move(uv));
  m.SetColors(std::move(colors));
  // A missing or empty "subMeshes" still leaves the one empty sub-mesh that Mesh requires.
  m.SetSubMeshCount(static_cast<int>(std::max<std::size_t>(1, subMeshes.size())));
  for (std::size_t s = 0; s < subMeshes.size(); ++s) m.SetTriangles(std::move(subMeshes[s]), static_cast<int>(s));
  if (doc.contains("blendShapes")) {
    const OJson& shapes = doc["blendShapes"];
    if (!shapes.is_array() || shapes.size() > MaxBlendShapes) {
      error = "\"blendShapes\" must be an array of at most " + std::to_string(MaxBlendShapes) + " shapes";
      return false;
    }
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const OJson& s = shapes[i];
      const std::string where = "\"blendShapes\"[" + std::to_string(i) + "]";
      if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("deltaVertices")) {
        error = where + " needs a \"name\" and \"deltaVertices\"";
        return false;
      }
      std::vector<Vec3> dv, dn;
      if (!ReadVec3s(s, "deltaVertices", dv, error)) return false;
      if (s.contains("deltaNormals") && !ReadVec3s(s, "deltaNormals", dn, error)) return false;
      std::string shapeName = s["name"].get<std::string>();
      // Offsets are needed for every vertex, even those that do not move; only the normal offsets
      // may be absent or empty.
      if (dv.size() != n || (!dn.empty() && dn.size() != n)) {
        error = where + " does not have one offset per vertex";
        return false;
      }
      // Checked here so that a duplicate fails the read with its position; AddBlendShape would
      // only log it and leave the shape out.
      if (m.GetBlendShapeIndex(shapeName) >= 0) {
        error = where + " repeats the name \"" + shapeName + "\"";
        return false;
      }
      m.AddBlendShape(std::move(shapeName), std::move(dv), std::move(dn));
    }
  }
  // Reached only when everything was valid, so on failure the caller's mesh keeps its old
  // contents.
  mesh = std::move(m);
  return true;
}

bool MeshJson::Load(const std::filesystem::path& file, Mesh& mesh, std::string& error) {
  std::string text;
  if (!ReadWholeFile(file, MaxFileBytes, "mesh", text, error)) return false;
  OJson doc;
  if (std::string why; !ParseStrictJson(text, doc, why, 64)) {
    error = file.string() + ": not valid JSON (" + why + ")";
    return false;
  }
  if (!Read(doc, mesh, error)) {
    // Read knows only the place inside the document, so the file is put in front here.
    error = file.string() + ": " + error;
    return false;
  }
  return true;
}

bool MeshJson::Save(const std::filesystem::path& file, const Mesh& mesh, std::string& error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << Write(mesh).dump() << "\n";
  // Output is buffered, so a full disk may show only on the flush. A stream that failed to open
  // stays failed, which lets the one test below cover opening, writing and flushing.
  out.flush();
  if (!out) {
    error = file.string() + ": cannot be written";
    return false;
  }
  return true;
}

namespace {
// Built on first use, so meshes can be registered even while other globals are being initialised.
// std::less<> lets Find search with a string_view without making a string.
std::map<std::string, std::shared_ptr<Mesh>, std::less<>>& Library() {
  static std::map<std::string, std::shared_ptr<Mesh>, std::less<>> lib;
  return lib;
}
}  // namespace

// An existing name is replaced and a null mesh removes it. Fields that already hold the old mesh
// keep it alive through their own pointer.
void MeshLibrary::Register(std::string name, std::shared_ptr<Mesh> mesh) {
  if (mesh) Library()[std::move(name)] = std::move(mesh);
  else Library().erase(name);
}

std::shared_ptr<Mesh> MeshLibrary::Find(std::string_view name) {
  auto it = Library().find(name);
  if (it != Library().end()) return it->second;
  // Reached only if no registered mesh has the name, so registering "Cube" hides the built-in one.
  if (auto p = Primitives::Parse(name)) return Primitives::Shared(*p);
  return nullptr;
}

// Compares addresses, not contents, so a copy of a library mesh has no name and is written inline.
// A mesh registered under two names gets the one that sorts first.
std::string MeshLibrary::NameOf(const Mesh* mesh) {
  if (!mesh) return {};
  for (const auto& [name, m] : Library())
    if (m.get() == mesh) return name;
  for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                          PrimitiveType::Plane, PrimitiveType::Quad})
    if (Primitives::Shared(t).get() == mesh) return Primitives::Name(t);
  return {};
}

}  // namespace host
