#pragma once
// Meshes from Wavefront OBJ text: "v x y z" vertices and "f" faces (corners
// written i, i/t, i//n or i/t/n; negative indices count back from the last
// vertex; polygons are split into a fan of triangles). Normals, texture
// coordinates, groups, smoothing and materials are ignored.
//
// OBJ files are right-handed with counter-clockwise fronts; the host is
// left-handed with clockwise fronts. Reading negates x and reverses each
// face's corner order, so a shape keeps its look and its fronts.
//
// Reading is strict: any malformed line refuses the file with its line number
// and the mesh is left untouched.
#include <filesystem>
#include <string>
#include <string_view>

#include "host/media/Mesh.h"

namespace host {

struct ObjFile {
  static bool Read(std::string_view text, Mesh& mesh, std::string& error);
  // Errors name the file: "PATH: line N: reason".
  static bool Load(const std::filesystem::path& file, Mesh& mesh, std::string& error);

  static constexpr std::size_t MaxVertices = 1u << 22;
  static constexpr std::size_t MaxTriangles = 1u << 22;
  static constexpr std::size_t MaxFileBytes = 256u << 20;
};

}  // namespace host
