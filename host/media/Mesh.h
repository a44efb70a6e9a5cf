#pragma once
// Triangle mesh data: vertices with optional normals, texture coordinates and
// colours, triangles grouped in sub-meshes (one material each), bounds and
// blend shapes. Triangles are wound clockwise seen from their front, so the
// face normal is Cross(b - a, c - a).
//
// Every change bumps version(), which renderers use to know when to re-upload.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/math/Bounds.h"
#include "host/math/Color.h"
#include "host/media/Color32.h"

namespace host {

// Offsets added to the vertices (and normals) in proportion to a weight;
// weight 1 applies the offsets in full.
struct BlendShape {
  std::string name;
  std::vector<Vec3> deltaVertices;
  std::vector<Vec3> deltaNormals;  // empty, or one per vertex
};

class Mesh {
 public:
  std::string name;
  // The file it was loaded from (scene files refer to it); empty for meshes made in code.
  std::string assetPath;

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vec3>& vertices() const { return vertices_; }
  // Also recomputes the bounds. A new vertex count drops the normals, texture
  // coordinates and colours that no longer match it, and the blend shapes.
  // Refused (false, logged) while triangles refer to vertices beyond the new count.
  bool SetVertices(std::vector<Vec3> vertices);

  // Per-vertex attributes: empty, or exactly one per vertex (else refused).
  const std::vector<Vec3>& normals() const { return normals_; }
  bool SetNormals(std::vector<Vec3> normals);
  const std::vector<Vec2>& uv() const { return uv_; }
  bool SetUV(std::vector<Vec2> uv);
  const std::vector<Color>& colors() const { return colors_; }
  bool SetColors(std::vector<Color> colors);
  std::vector<Color32> colors32() const;
  bool SetColors32(std::span<const Color32> colors);

  // Sub-meshes. There is always at least one.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  // Grows with empty sub-meshes or drops the last ones.
  void SetSubMeshCount(int count);
  // The index triples of one sub-mesh; an index out of range gives an empty list.
  const std::vector<int>& GetTriangles(int subMesh) const;
  // Replaces one sub-mesh. Refused (false, logged) unless the count is a
  // multiple of 3, every index names a vertex and subMesh exists.
  bool SetTriangles(std::vector<int> triangles, int subMesh);
  // Replaces the whole mesh's triangles by a single sub-mesh (same checks).
  bool SetTriangles(std::vector<int> triangles);
  // All sub-meshes' triangles, in sub-mesh order.
  std::vector<int> triangles() const;
  int triangleIndexCount() const;

  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& b);
  // Box around the vertices (zero box at the origin for an empty mesh).
  void RecalculateBounds();
  // Area-weighted average of the face normals around each vertex; vertices
  // of no triangle (or only degenerate ones) get the zero vector.
  void RecalculateNormals();

  int blendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
  // deltaNormals may be empty. Refused (false, logged) when the lengths do not
  // match the vertex count or the name is taken.
  bool AddBlendShape(std::string name, std::vector<Vec3> deltaVertices, std::vector<Vec3> deltaNormals = {});
  const BlendShape* GetBlendShape(int index) const;
  int GetBlendShapeIndex(std::string_view name) const;  // -1 if absent
  void ClearBlendShapes();
  // Vertices (and normals, when out is given) with the weighted shapes added;
  // weights beyond the list count as 0, missing shapes are ignored.
  void BlendedVertices(std::span<const float> weights, std::vector<Vec3>& outVertices,
                       std::vector<Vec3>* outNormals = nullptr) const;

  // Removes all vertex data and triangles (one empty sub-mesh remains).
  void Clear();

  std::uint64_t version() const { return version_; }

 private:
  int HighestIndex() const;
  bool CheckAttribute(std::size_t size, const char* what) const;
  bool CheckTriangles(const std::vector<int>& triangles) const;
  void Changed() { ++version_; }

  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec2> uv_;
  std::vector<Color> colors_;
  std::vector<std::vector<int>> subMeshes_{1};
  std::vector<BlendShape> blendShapes_;
  Bounds bounds_;
  std::uint64_t version_ = 0;
};

}  // namespace host
