#pragma once
// Mesh data as JSON (mesh files and meshes written inline in scene files):
//   {"name": "...", "vertices": [x, y, z, ...], "normals": [...], "uv": [u, v, ...],
//    "colors": [r, g, b, a, ...], "subMeshes": [[i, j, k, ...], ...],
//    "blendShapes": [{"name": "...", "deltaVertices": [...], "deltaNormals": [...]}]}
// Only "vertices" is required. Reading checks every length, index and number
// and reports the first problem; the mesh is left untouched on failure.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "host/media/Mesh.h"

namespace host {

struct MeshJson {
  static nlohmann::ordered_json Write(const Mesh& mesh);
  static bool Read(const nlohmann::ordered_json& json, Mesh& mesh, std::string& error);
  // Whole files; errors name the file.
  static bool Load(const std::filesystem::path& file, Mesh& mesh, std::string& error);
  static bool Save(const std::filesystem::path& file, const Mesh& mesh, std::string& error);

  // Limits on data read from outside.
  static constexpr std::size_t MaxVertices = 1u << 22;
  static constexpr std::size_t MaxIndices = 3u << 22;
  static constexpr std::size_t MaxSubMeshes = 256;
  static constexpr std::size_t MaxBlendShapes = 64;
  static constexpr std::size_t MaxFileBytes = 256u << 20;
};

// Meshes known by name, so scene files can refer to them: the primitives
// ("Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad") and any mesh
// registered by code.
class MeshLibrary {
 public:
  // Replaces an earlier mesh of that name.
  static void Register(std::string name, std::shared_ptr<Mesh> mesh);
  static std::shared_ptr<Mesh> Find(std::string_view name);
  // The name a mesh is registered under, or empty.
  static std::string NameOf(const Mesh* mesh);
};

}  // namespace host
