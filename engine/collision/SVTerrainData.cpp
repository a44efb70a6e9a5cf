/*
 * Holds a grid of heights, answers height queries on it, builds it and its display meshes from a
 * picture, and stores it in a binary file. CreateFromTexture fills heights and nodeLength first
 * and then cuts the surface into chunks with ForEachDisplayChunk, which BuildDisplayMeshes also
 * uses to make meshes in memory without touching assets. Queries, display and collision split a
 * cell along the same diagonal, so they describe one surface. Validate guards both directions of
 * the file path: Save refuses an invalid grid and LoadBytes returns none.
 */
#include "engine/collision/SVTerrainData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/collision/AssetFile.h"
#include "engine/collision/ISVUtilsEditor.h"
#include "host/media/Mesh.h"
#include "host/media/Texture.h"

namespace SV {

float SVTerrainData::GetHeight(int x, int y) const {
  // A grid whose heights are not filled reads as flat ground at 0 instead of indexing past the
  // vector.
  if (width <= 0 || depth <= 0 || heights.size() < static_cast<std::size_t>(width) * depth) return 0.0f;
  // Clamping repeats the border heights outward, so a caller may ask for a node beyond the edge.
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, depth - 1);
  // Heights run row by row along x: with width 4, node (1, 2) is at 1 + 2 * 4 = 9.
  return heights[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width];
}

// In the left triangle (fx + fz < 1) the surface is H00 + fx (H10 - H00) +
// fz (H01 - H00); in the right one it is measured from H11 the same way.
// A point on the far border belongs to the last cell, so the cell index is
// kept at most W - 2 (H - 2) and the fraction then reaches 1.
float SVTerrainData::GetHeight(float x, float z) const {
  if (!HasCells()) return GetHeight(0, 0);
  x = std::clamp(x, 0.0f, SizeX());
  z = std::clamp(z, 0.0f, SizeZ());
  int a = std::min(static_cast<int>(std::floor(x / nodeLength)), width - 2);
  int b = std::min(static_cast<int>(std::floor(z / nodeLength)), depth - 2);
  float fx = (x - nodeLength * a) / nodeLength;
  float fz = (z - nodeLength * b) / nodeLength;
  // With nodeLength 2, the point (3, 1) has a = 1, b = 0 and fx = fz = 0.5. The sum is 1, so the
  // right triangle gives the mean of the two diagonal corners. The left formula gives the same
  // there, so the surface has no step at the diagonal.
  if (fx + fz < 1.0f) {
    float h00 = GetHeight(a, b);
    return h00 + fx * (GetHeight(a + 1, b) - h00) + fz * (GetHeight(a, b + 1) - h00);
  }
  float h11 = GetHeight(a + 1, b + 1);
  return h11 + (1.0f - fz) * (GetHeight(a + 1, b) - h11) + (1.0f - fx) * (GetHeight(a, b + 1) - h11);
}

// Unlike GetHeight, which clamps to the border, this fails outside the grid and then leaves h
// untouched. The border itself counts as inside.
bool SVTerrainData::TryGetHeight(float x, float z, float& h) const {
  // Written so that NaN coordinates fail too.
  if (!HasCells() || !(x >= 0.0f && x <= SizeX() && z >= 0.0f && z <= SizeZ())) return false;
  h = GetHeight(x, z);
  return true;
}

std::string SVTerrainData::ChunkPath(int i) const {
  char digits[16];
  // Pads to at least three digits: 7 becomes 007, while 1000 keeps its four.
  std::snprintf(digits, sizeof digits, "%03d", i);
  return terrainPath + digits + ".asset";
}

void SVTerrainData::SetupMesh(host::Mesh& mesh, const std::vector<Vec3>& vertices, const std::vector<int>& triangles0) {
  // Triangles first, so that the vertex count may shrink.
  mesh.SetTriangles({});
  mesh.SetVertices(vertices);
  mesh.SetTriangles(triangles0);
  // Normals and bounds are derived from the lists just set, so they come last.
  mesh.RecalculateNormals();
  mesh.RecalculateBounds();
}

void SVTerrainData::CreateOrUpdateMesh(std::vector<Vec3>& vertices, std::vector<int>& triangles0, int meshId,
                                       ISVUtilsEditor* utilsEditor) {
  if (utilsEditor) {
    std::string path = ChunkPath(meshId);
    // An existing asset is refilled in place rather than replaced, so references to that mesh
    // object stay valid.
    if (auto mesh = utilsEditor->LoadAssetAtPath<host::Mesh>(path)) {
      SetupMesh(*mesh, vertices, triangles0);
      utilsEditor->SetDirty(mesh);
    } else {
      auto created = std::make_shared<host::Mesh>();
      // Without a slash, find_last_of returns npos, and npos + 1 wraps to 0, so the whole path
      // becomes the name.
      created->name = path.substr(path.find_last_of('/') + 1);
      SetupMesh(*created, vertices, triangles0);
      utilsEditor->CreateAsset(created, path);
    }
  }
  // Cleared even without an editor, because ForEachDisplayChunk goes on filling the same lists and
  // counts its indices from an empty one.
  vertices.clear();
  triangles0.clear();
}

void SVTerrainData::CreateFromTexture(bool smooth, ISVUtilsEditor* utilsEditor) {
  if (!heightMap) return;
  const int W = heightMap->width(), H = heightMap->height();
  width = W;
  depth = H;
  heights.assign(static_cast<std::size_t>(W) * H, 0.0f);
  for (int z = 0; z < H; ++z)
    for (int x = 0; x < W; ++x) {
      host::Color c = heightMap->GetPixel(x, z);
      // The height is the mean of the three channels times verticalScale: 0.2, 0.4 and 0.6 with a
      // scale of 10 give 4.
      heights[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * W] = (c.r + c.g + c.b) * verticalScale / 3.0f;
    }
  // One spacing serves both axes. It must be set before the chunks are made, since their vertices
  // are placed with it.
  nodeLength = length / static_cast<float>(W);

  int meshId = 0;
  ForEachDisplayChunk(smooth, [&](std::vector<Vec3>& vertices, std::vector<int>& triangles0) {
    CreateOrUpdateMesh(vertices, triangles0, meshId++, utilsEditor);
  });

  // Chunks left from an earlier, larger build are emptied.
  if (utilsEditor)
    for (int i = meshId;; ++i) {
      // After a build of 3 chunks over an earlier one of 5, numbers 3 and 4 are emptied and the
      // missing number 5 ends the loop. The search stops at the first gap in the numbering.
      auto old = utilsEditor->LoadAssetAtPath<host::Mesh>(ChunkPath(i));
      if (!old) break;
      SetupMesh(*old, {}, {});
      utilsEditor->SetDirty(old);
    }
}

// Chunks of at most about MAX_CHUNK_VERTICES vertices, in order; store
// takes each chunk's lists and leaves them empty.
void SVTerrainData::ForEachDisplayChunk(bool smooth, const ChunkSink& store) const {
  const int W = width, H = depth;
  if (W < 1 || H < 1) return;
  auto node = [&](int x, int z) { return Vec3{nodeLength * x, GetHeight(x, z), nodeLength * z}; };
  std::vector<Vec3> vertices;
  std::vector<int> triangles0;
  if (smooth) {
    // Shared vertices; neighbouring chunks share one row so the surface has no seam.
    const int k = MAX_CHUNK_VERTICES / W;
    for (int s = 0;;) {
      // Each chunk takes up to k rows. With k = 4 and H = 10 the chunks hold rows 0 to 3, 3 to 6
      // and 6 to 9.
      int e = std::min(H, s + k);
      for (int z = s; z < e; ++z)
        for (int x = 0; x < W; ++x) {
          vertices.push_back(node(x, z));
          if (z < e - 1 && x < W - 1) {
            // Indices count from the chunk's own first row: with W = 4, s = 3 and z = 5, row is 8
            // and next is 12.
            int row = W * (z - s), next = W * (z + 1 - s);
            triangles0.insert(triangles0.end(), {x + next, (x + 1) + row, x + row});
            triangles0.insert(triangles0.end(), {(x + 1) + next, (x + 1) + row, x + next});
          }
        }
      // The last chunk is left in the lists for the store after the loops. With k = 1 the step
      // below would not advance s.
      if (e == H || k < 2) break;  // k < 2 only for rows wider than the texture limit allows
      store(vertices, triangles0);
      s = s + k - 1;
    }
  } else {
    // Six unshared vertices per cell, so every triangle shows its own flat normal.
    for (int z = 0; z + 1 < H; ++z)
      for (int x = 0; x + 1 < W; ++x) {
        const Vec3 cell[6] = {node(x, z + 1), node(x + 1, z), node(x, z),
                              node(x + 1, z + 1), node(x + 1, z), node(x, z + 1)};
        for (const Vec3& v : cell) {
          triangles0.push_back(static_cast<int>(vertices.size()));
          vertices.push_back(v);
        }
        // Checked only after a whole cell, so a chunk may pass the limit by a few vertices but
        // never splits a cell.
        if (vertices.size() > static_cast<std::size_t>(MAX_CHUNK_VERTICES - 1))
          store(vertices, triangles0);
      }
  }
  // Hands over whatever remains, which can be empty lists when the last cell just filled a chunk,
  // so a sink must accept those.
  store(vertices, triangles0);
}

std::vector<std::shared_ptr<host::Mesh>> SVTerrainData::BuildDisplayMeshes(bool smooth) const {
  std::vector<std::shared_ptr<host::Mesh>> meshes;
  ForEachDisplayChunk(smooth, [&](std::vector<Vec3>& vertices, std::vector<int>& triangles0) {
    auto mesh = std::make_shared<host::Mesh>();
    mesh->name = "terrainMesh" + std::to_string(meshes.size());
    SetupMesh(*mesh, vertices, triangles0);
    meshes.push_back(std::move(mesh));
    // The sink has to empty the lists itself; otherwise the next mesh would contain this one's
    // vertices again.
    vertices.clear();
    triangles0.clear();
  });
  return meshes;
}

bool SVTerrainData::Validate(std::string& error) const {
  // Two nodes per side are the least that form a cell. The sides are bounded first, so the
  // products below stay small.
  if (width < 2 || depth < 2 || width > MAX_GRID_SIDE || depth > MAX_GRID_SIDE) {
    error = "the grid is " + std::to_string(width) + " x " + std::to_string(depth) + " nodes; it needs 2 to " +
            std::to_string(MAX_GRID_SIDE) + " on each side";
    return false;
  }
  if (heights.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(depth)) {
    error = "there are " + std::to_string(heights.size()) + " heights for a grid of " +
            std::to_string(static_cast<long long>(width) * depth) + " nodes";
    return false;
  }
  // The negated comparison rejects NaN along with zero and negative lengths; infinity needs the
  // separate test.
  if (!(nodeLength > 0.0f) || !std::isfinite(nodeLength) || !std::isfinite(length) || !std::isfinite(verticalScale)) {
    error = "the node length must be a positive number, and length and vertical scale finite";
    return false;
  }
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (!std::isfinite(heights[i])) {
      error = "height " + std::to_string(i) + " is not a finite number";
      return false;
    }
  return true;
}

// Payload of the file, in the order of the fields:
//   u32 byte length + bytes of heightMapPath
//   f32 length; u8 finite (0 or 1); u32 width W; u32 depth H
//   u32 count (W * H) + f32 per height, row by row
//   f32 verticalScale; f32 nodeLength
AssetWriter SVTerrainData::Payload() const {
  // LoadBytes reads these fields in the same order, so the two must change together. A 2 x 2 grid
  // with an empty path takes 45 bytes.
  AssetWriter w;
  w.U32(static_cast<std::uint32_t>(heightMapPath.size()));
  for (char ch : heightMapPath) w.U8(static_cast<std::uint8_t>(ch));
  w.F32(length);
  w.Bool(finite);
  w.U32(static_cast<std::uint32_t>(width));
  w.U32(static_cast<std::uint32_t>(depth));
  w.U32(static_cast<std::uint32_t>(heights.size()));
  for (float h : heights) w.F32(h);
  w.F32(verticalScale);
  w.F32(nodeLength);
  return w;
}

// Does not run Validate, so an invalid grid is turned down only when the bytes are loaded.
std::vector<std::uint8_t> SVTerrainData::FileBytes() const { return Payload().File(FILE_MAGIC, FILE_VERSION); }

bool SVTerrainData::Save(const std::string& path, std::string& error) const {
  std::string invalid;
  if (!Validate(invalid)) {
    error = path + ": not written: " + invalid;
    return false;
  }
  return Payload().Save(path, FILE_MAGIC, FILE_VERSION, error);
}

std::shared_ptr<SVTerrainData> SVTerrainData::LoadBytes(std::vector<std::uint8_t> bytes, const std::string& name,
                                                        std::string& error) {
  AssetReader r;
  std::uint32_t version = 0;
  if (!r.OpenBytes(std::move(bytes), name, FILE_MAGIC, FILE_VERSION, version, error)) return nullptr;
  auto d = std::make_shared<SVTerrainData>();
  std::uint32_t n = 0;
  if (r.Count(n, 1)) {
    d->heightMapPath.resize(n);
    for (char& ch : d->heightMapPath) {
      std::uint8_t b = 0;
      r.U8(b);
      ch = static_cast<char>(b);
    }
  }
  std::uint32_t w = 0, h = 0;
  r.F32(d->length);
  r.Bool(d->finite);
  // The sides are held to the limit before they are cast to int and used to size the grid.
  if (r.U32(w) && r.U32(h) && (w > MAX_GRID_SIDE || h > MAX_GRID_SIDE))
    r.Fail("the grid of " + std::to_string(w) + " x " + std::to_string(h) + " nodes is larger than " +
           std::to_string(MAX_GRID_SIDE) + " on a side");
  d->width = static_cast<int>(w);
  d->depth = static_cast<int>(h);
  if (r.Count(n, 4)) {
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // list. Heights are resized only once the count agrees.
    if (n != static_cast<std::uint64_t>(w) * h)
      r.Fail("there are " + std::to_string(n) + " heights for a grid of " + std::to_string(w) + " x " +
             std::to_string(h));
    else {
      d->heights.resize(n);
      for (float& v : d->heights)
        if (!r.F32(v)) break;
    }
  }
  r.F32(d->verticalScale);
  r.F32(d->nodeLength);
  std::string invalid;
  // Skipped after a failed read, so that the first error is reported and not a complaint about a
  // half-filled grid.
  if (!r.Failed() && !d->Validate(invalid)) r.Fail(invalid);
  if (!r.Finish(error)) return nullptr;
  d->assetPath = name;
  return d;
}

std::shared_ptr<SVTerrainData> SVTerrainData::Load(const std::string& path, std::string& error) {
  std::vector<std::uint8_t> bytes;
  // The path then serves as the name in messages and becomes the assetPath of the loaded grid.
  if (!ReadAssetFile(path, bytes, error)) return nullptr;
  return LoadBytes(std::move(bytes), path, error);
}

}  // namespace SV
