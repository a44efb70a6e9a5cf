#include "engine/collision/SVTerrainData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/debug/ISVUtilsEditor.h"
#include "host/media/Mesh.h"
#include "host/media/Texture.h"

namespace SV {

float SVTerrainData::GetHeight(int x, int y) const {
  if (width <= 0 || depth <= 0 || heights.size() < static_cast<std::size_t>(width) * depth) return 0.0f;
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, depth - 1);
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
  if (fx + fz < 1.0f) {
    float h00 = GetHeight(a, b);
    return h00 + fx * (GetHeight(a + 1, b) - h00) + fz * (GetHeight(a, b + 1) - h00);
  }
  float h11 = GetHeight(a + 1, b + 1);
  return h11 + (1.0f - fz) * (GetHeight(a + 1, b) - h11) + (1.0f - fx) * (GetHeight(a, b + 1) - h11);
}

bool SVTerrainData::TryGetHeight(float x, float z, float& h) const {
  // Written so that NaN coordinates fail too.
  if (!HasCells() || !(x >= 0.0f && x <= SizeX() && z >= 0.0f && z <= SizeZ())) return false;
  h = GetHeight(x, z);
  return true;
}

std::string SVTerrainData::ChunkPath(int i) const {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", i);
  return terrainPath + digits + ".asset";
}

void SVTerrainData::SetupMesh(host::Mesh& mesh, const std::vector<Vec3>& vertices, const std::vector<int>& triangles0) {
  // Triangles first, so that the vertex count may shrink.
  mesh.SetTriangles({});
  mesh.SetVertices(vertices);
  mesh.SetTriangles(triangles0);
  mesh.RecalculateNormals();
  mesh.RecalculateBounds();
}

void SVTerrainData::CreateOrUpdateMesh(std::vector<Vec3>& vertices, std::vector<int>& triangles0, int meshId,
                                       ISVUtilsEditor* utilsEditor) {
  if (utilsEditor) {
    std::string path = ChunkPath(meshId);
    if (auto mesh = utilsEditor->LoadAssetAtPath<host::Mesh>(path)) {
      SetupMesh(*mesh, vertices, triangles0);
      utilsEditor->SetDirty(mesh);
    } else {
      auto created = std::make_shared<host::Mesh>();
      created->name = path.substr(path.find_last_of('/') + 1);
      SetupMesh(*created, vertices, triangles0);
      utilsEditor->CreateAsset(created, path);
    }
  }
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
      heights[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * W] = (c.r + c.g + c.b) * verticalScale / 3.0f;
    }
  nodeLength = length / static_cast<float>(W);

  int meshId = 0;
  ForEachDisplayChunk(smooth, [&](std::vector<Vec3>& vertices, std::vector<int>& triangles0) {
    CreateOrUpdateMesh(vertices, triangles0, meshId++, utilsEditor);
  });

  // Chunks left from an earlier, larger build are emptied.
  if (utilsEditor)
    for (int i = meshId;; ++i) {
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
      int e = std::min(H, s + k);
      for (int z = s; z < e; ++z)
        for (int x = 0; x < W; ++x) {
          vertices.push_back(node(x, z));
          if (z < e - 1 && x < W - 1) {
            int row = W * (z - s), next = W * (z + 1 - s);
            triangles0.insert(triangles0.end(), {x + next, (x + 1) + row, x + row});
            triangles0.insert(triangles0.end(), {(x + 1) + next, (x + 1) + row, x + next});
          }
        }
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
        if (vertices.size() > static_cast<std::size_t>(MAX_CHUNK_VERTICES - 1))
          store(vertices, triangles0);
      }
  }
  store(vertices, triangles0);
}

std::vector<std::shared_ptr<host::Mesh>> SVTerrainData::BuildDisplayMeshes(bool smooth) const {
  std::vector<std::shared_ptr<host::Mesh>> meshes;
  ForEachDisplayChunk(smooth, [&](std::vector<Vec3>& vertices, std::vector<int>& triangles0) {
    auto mesh = std::make_shared<host::Mesh>();
    mesh->name = "terrainMesh" + std::to_string(meshes.size());
    SetupMesh(*mesh, vertices, triangles0);
    meshes.push_back(std::move(mesh));
    vertices.clear();
    triangles0.clear();
  });
  return meshes;
}

bool SVTerrainData::Validate(std::string& error) const {
  if (width < 0 || depth < 0) {
    error = "negative grid size";
    return false;
  }
  if (heights.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(depth)) {
    error = "heights hold " + std::to_string(heights.size()) + " values, the grid needs " +
            std::to_string(static_cast<long long>(width) * depth);
    return false;
  }
  if (!std::isfinite(length) || !std::isfinite(verticalScale) || !std::isfinite(nodeLength) || nodeLength < 0.0f) {
    error = "length, vertical scale or node length is not a finite number";
    return false;
  }
  if (width > 0 && nodeLength <= 0.0f) {
    error = "node length must be positive";
    return false;
  }
  for (std::size_t i = 0; i < heights.size(); ++i)
    if (!std::isfinite(heights[i])) {
      error = "height " + std::to_string(i) + " is not a finite number";
      return false;
    }
  return true;
}

}  // namespace SV
