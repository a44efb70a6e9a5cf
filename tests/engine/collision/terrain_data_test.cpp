// Height-field data: heights from a picture, the surface height inside and
// beyond the grid, and the display mesh chunks the build stores.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/collision/SVTerrainData.h"
#include "engine/collision/ISVUtilsEditor.h"
#include "host/media/Mesh.h"
#include "host/media/Texture.h"

namespace SV {
namespace {

// The editing tool's asset store, in memory: host meshes by path.
class MemoryEditor : public ISVUtilsEditor {
 public:
  std::map<std::string, std::shared_ptr<host::Mesh>> meshes;
  int created = 0, dirtied = 0;

  std::shared_ptr<void> LoadAssetAtPath(const std::string& path, std::type_index type) override {
    if (type != std::type_index(typeid(host::Mesh))) return nullptr;
    auto it = meshes.find(path);
    return it == meshes.end() ? nullptr : it->second;
  }
  void SetDirty(std::shared_ptr<void>, std::type_index type) override {
    EXPECT_EQ(type, std::type_index(typeid(host::Mesh)));
    ++dirtied;
  }
  void CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) override {
    ASSERT_EQ(type, std::type_index(typeid(host::Mesh)));
    meshes[path] = std::static_pointer_cast<host::Mesh>(asset);
    ++created;
  }
  void DisplayProgressBar(const std::string&, const std::string&, float) override {}
  void ClearProgressBar() override {}
};

// A 2 x 2 grid, node length 1: H00 = 0, H10 = 1, H01 = 2, H11 = 3.
SVTerrainData Cell() {
  SVTerrainData d;
  d.width = d.depth = 2;
  d.nodeLength = 1.0f;
  d.heights = {0, 1, 2, 3};
  return d;
}

TEST(TerrainData, SurfaceHeightFollowsTheTwoTrianglesOfACell) {
  SVTerrainData d = Cell();
  struct Case {
    float x, z, h;
  } cases[] = {
      {0.5f, 0.5f, 1.5f},   // on the diagonal: both triangles agree
      {0.25f, 0.25f, 0.75f},  // left triangle
      {0.75f, 0.75f, 2.25f},  // right triangle: 3 + 0.25 (1 - 3) + 0.25 (2 - 3)
      {0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3},  // the nodes, far border included
      {0.9f, 0.05f, 0.9f + 0.05f * 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(d.GetHeight(c.x, c.z), c.h, 1e-5f) << c.x << ", " << c.z;
    float h = -1;
    EXPECT_TRUE(d.TryGetHeight(c.x, c.z, h));
    EXPECT_NEAR(h, c.h, 1e-5f);
  }
}

TEST(TerrainData, BeyondTheBorderThereIsNoGroundAndNothingIsReadOutside) {
  SVTerrainData d = Cell();
  const float outside[][2] = {{-0.01f, 0.5f}, {1.01f, 0.5f}, {0.5f, -3}, {0.5f, 1.5f}, {1e30f, 0}, {NAN, 0}};
  for (const auto& p : outside) {
    float h = 42;
    EXPECT_FALSE(d.TryGetHeight(p[0], p[1], h)) << p[0] << ", " << p[1];
    EXPECT_EQ(h, 42);
  }
  // The plain lookups clamp onto the grid instead of reading past it.
  EXPECT_FLOAT_EQ(d.GetHeight(5, 0), 1);
  EXPECT_FLOAT_EQ(d.GetHeight(-1, 7), 2);
  EXPECT_FLOAT_EQ(d.GetHeight(3.0f, 3.0f), 3);
  // An empty grid answers 0 and has no ground anywhere.
  SVTerrainData empty;
  float h;
  EXPECT_FLOAT_EQ(empty.GetHeight(0.0f, 0.0f), 0);
  EXPECT_FALSE(empty.TryGetHeight(0, 0, h));
}

TEST(TerrainData, HeightsAndSpacingComeFromThePicture) {
  SVTerrainData d;
  d.heightMap = std::make_shared<host::Texture>(256, 256);
  d.verticalScale = 4.0f;
  d.heightMap->SetPixel(3, 5, host::Color{0.25f, 0.5f, 0.75f, 1});
  d.heightMap->SetPixel(255, 255, host::Color{1, 1, 1, 1});
  d.CreateFromTexture(true, nullptr);
  EXPECT_EQ(d.width, 256);
  EXPECT_EQ(d.depth, 256);
  EXPECT_FLOAT_EQ(d.nodeLength, 2.0f);  // length 512 over 256 pixels
  EXPECT_NEAR(d.GetHeight(3, 5), 2.0f, 4.0f / 255);  // mean brightness 0.5, within one 8-bit step
  EXPECT_FLOAT_EQ(d.GetHeight(255, 255), 4.0f);
  EXPECT_FLOAT_EQ(d.GetHeight(0, 0), 0.0f);
  // Without a picture nothing changes.
  SVTerrainData none = Cell();
  none.CreateFromTexture(true, nullptr);
  EXPECT_EQ(none.heights.size(), 4u);
}

TEST(TerrainData, SmoothBuildStoresSharedRowChunksAndEmptiesStaleOnes) {
  MemoryEditor editor;
  SVTerrainData d;
  d.terrainPath = "assets/terrain/hillsMesh";
  // A chunk left from an earlier, larger build.
  auto stale = std::make_shared<host::Mesh>();
  stale->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  stale->SetTriangles({0, 2, 1});
  editor.meshes["assets/terrain/hillsMesh002.asset"] = stale;

  d.heightMap = std::make_shared<host::Texture>(256, 256);
  d.CreateFromTexture(true, &editor);
  ASSERT_EQ(editor.created, 2);
  const host::Mesh& first = *editor.meshes.at("assets/terrain/hillsMesh000.asset");
  const host::Mesh& second = *editor.meshes.at("assets/terrain/hillsMesh001.asset");
  // 65000 / 256 = 253 rows per chunk: rows 0..252, then 252..255.
  EXPECT_EQ(first.vertexCount(), 253 * 256);
  EXPECT_EQ(first.triangleIndexCount(), 252 * 255 * 6);
  EXPECT_EQ(second.vertexCount(), 4 * 256);
  EXPECT_EQ(second.triangleIndexCount(), 3 * 255 * 6);
  EXPECT_FLOAT_EQ(first.vertices()[252 * 256].z, second.vertices()[0].z);  // the shared row
  EXPECT_FLOAT_EQ(second.vertices()[0].z, 252 * 2.0f);
  EXPECT_EQ(stale->vertexCount(), 0);
  EXPECT_EQ(stale->triangleIndexCount(), 0);
  EXPECT_EQ(editor.dirtied, 1);
  // Triangles face up, as the collision triangles do.
  const auto tris = first.triangles();
  const auto& v = first.vertices();
  Vec3 n = Vec3::Cross(v[tris[1]] - v[tris[0]], v[tris[2]] - v[tris[0]]);
  EXPECT_GT(n.y, 0.0f);

  // Building again updates the stored chunks instead of making new ones.
  d.CreateFromTexture(true, &editor);
  EXPECT_EQ(editor.created, 2);
  EXPECT_EQ(editor.dirtied, 1 + 2 + 1);
}

TEST(TerrainData, FlatBuildGivesSixVerticesPerCellInChunks) {
  MemoryEditor editor;
  SVTerrainData d;
  d.terrainPath = "t/m";
  d.length = 120.0f;
  d.heightMap = std::make_shared<host::Texture>(120, 100);
  d.CreateFromTexture(false, &editor);
  const int cells = 119 * 99;
  int vertices = 0, indices = 0;
  for (auto& [path, mesh] : editor.meshes) {
    EXPECT_LE(mesh->vertexCount(), 65004) << path;  // a chunk closes after the cell that passes 64999
    vertices += mesh->vertexCount();
    indices += mesh->triangleIndexCount();
  }
  EXPECT_EQ(editor.meshes.size(), 2u);
  EXPECT_TRUE(editor.meshes.count("t/m000.asset") && editor.meshes.count("t/m001.asset"));
  EXPECT_EQ(vertices, cells * 6);
  EXPECT_EQ(indices, cells * 6);
  EXPECT_EQ(d.ChunkPath(12), "t/m012.asset");
  EXPECT_EQ(d.ChunkPath(1234), "t/m1234.asset");
}

}  // namespace
}  // namespace SV
