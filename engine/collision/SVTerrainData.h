#pragma once
// Height-field terrain data: a regular grid of heights over the local XZ
// plane, built offline from a picture whose brightness gives the heights.
//
// Node (x, z) lies at local (nodeLength * x, heights[x + z * W], nodeLength * z).
// Cell (x, z) spans nodes x..x+1, z..z+1 and is split along the diagonal from
// node (x+1, z) to node (x, z+1): left triangle P00, P01, P10, right triangle
// P10, P01, P11 (Pij = node (x+i, z+j)), both facing +Y.
//
// Border rule: the grid is the whole terrain. Outside the nodes there is no
// ground: no cells are made there and a point beyond the border has no height
// (TryGetHeight returns false). Nothing ever reads outside `heights`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/ISVUtilsEditor.h"
#include "host/math/Vec3.h"

namespace host {
class Mesh;
class Texture;
}  // namespace host

namespace SV {

using host::Vec3;

class AssetWriter;

class SVTerrainData : public SVAsset {
 public:
  // Settings (persisted with the asset)
  std::shared_ptr<host::Texture> heightMap;  // the source picture; only the builder needs it
  std::string heightMapPath;                 // where heightMap was read from, kept for tools
  float length = 512.0f;                     // side of the terrain along local X, world units
  bool finite = true;                        // kept with the asset; nothing reads it
  std::vector<float> heights;                // W * H heights, row by row: node (x, z) at x + z * W
  float verticalScale = 1.0f;                // height of a white pixel
  float nodeLength = 0.0f;                   // grid spacing along X and Z: length / W
  int width = 0;                             // W, nodes per row
  int depth = 0;                             // H, number of rows

  // Not persisted
  std::string terrainPath = "assets/Solvane/terrain/terrainMesh";  // path prefix of the display mesh chunks
  std::string assetPath;  // file this asset was loaded from or saved to

  // File format: magic word and newest version.
  static constexpr const char* FILE_MAGIC = "SVTR";
  static constexpr std::uint32_t FILE_VERSION = 1;
  // Largest grid side a file may hold (the largest picture the host decodes).
  static constexpr int MAX_GRID_SIDE = 8192;

  // Most vertices one display chunk holds.
  static constexpr int MAX_CHUNK_VERTICES = 65000;

  // Height of node (x, y); y is the grid's z index. Indices are clamped to
  // the grid (an empty grid gives 0).
  float GetHeight(int x, int y) const;
  // Surface height at a local horizontal position: the plane of the grid
  // triangle that holds the point. Positions beyond the border are clamped
  // onto it; use TryGetHeight to know whether there is ground.
  float GetHeight(float x, float z) const;
  // The same, false (h untouched) when the point lies outside the grid.
  bool TryGetHeight(float x, float z, float& h) const;
  // Whether the grid has at least one cell.
  bool HasCells() const { return width >= 2 && depth >= 2 && nodeLength > 0.0f; }
  // Local extent of the grid along X and Z: (W - 1) and (H - 1) node lengths.
  float SizeX() const { return nodeLength * static_cast<float>(width > 0 ? width - 1 : 0); }
  float SizeZ() const { return nodeLength * static_cast<float>(depth > 0 ? depth - 1 : 0); }

  // Builds heights and nodeLength from heightMap, then the display mesh
  // chunks through utilsEditor (which may be null: no chunks are stored).
  void CreateFromTexture(bool smooth, ISVUtilsEditor* utilsEditor);
  // Stores one display chunk under its number and empties both lists.
  void CreateOrUpdateMesh(std::vector<Vec3>& vertices, std::vector<int>& triangles0, int meshId,
                          ISVUtilsEditor* utilsEditor);
  // Fills a host mesh: triangles emptied first, then vertices, then
  // triangles; normals and bounds recomputed.
  static void SetupMesh(host::Mesh& mesh, const std::vector<Vec3>& vertices, const std::vector<int>& triangles0);
  // Path of display chunk i: terrainPath + i in at least three digits + ".asset".
  std::string ChunkPath(int i) const;

  // The display meshes of the grid, as the build would store them.
  std::vector<std::shared_ptr<host::Mesh>> BuildDisplayMeshes(bool smooth) const;

  // Checks the grid fields: sizes, positive spacing, finite numbers. False with the reason.
  bool Validate(std::string& error) const;

  bool Save(const std::string& path, std::string& error) const override;
  std::vector<std::uint8_t> FileBytes() const;
  // Reads and checks a whole file; on failure null, and `error` names the
  // file and the reason. A refused file never yields a partly read asset.
  static std::shared_ptr<SVTerrainData> Load(const std::string& path, std::string& error);
  static std::shared_ptr<SVTerrainData> LoadBytes(std::vector<std::uint8_t> bytes, const std::string& name,
                                                  std::string& error);

 private:
  using ChunkSink = std::function<void(std::vector<Vec3>& vertices, std::vector<int>& triangles0)>;
  void ForEachDisplayChunk(bool smooth, const ChunkSink& store) const;
  AssetWriter Payload() const;
};

}  // namespace SV
