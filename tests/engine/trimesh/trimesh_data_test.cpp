// The octree of the triangle-mesh data: where triangles are stored, what a
// query returns, and the asset file (round trip, every bad file refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "engine/collision/AssetFile.h"
#include "engine/collision/SVTrimeshData.h"
#include "host/media/Mesh.h"
#include "host/media/ObjFile.h"
#include "host/services/Log.h"

namespace SV {
namespace {

std::shared_ptr<host::Mesh> MakeMesh(std::vector<Vec3> v, std::vector<int> t) {
  auto m = std::make_shared<host::Mesh>();
  m->SetVertices(std::move(v));
  m->SetTriangles(std::move(t));
  return m;
}

std::shared_ptr<SVTrimeshData> Build(std::shared_ptr<host::Mesh> mesh, std::uint32_t maxLevel = 6) {
  host::Log::SetEchoToStderr(false);
  auto d = std::make_shared<SVTrimeshData>();
  d->mesh = std::move(mesh);
  d->maxLevel = maxLevel;
  d->CreateFromMesh(nullptr);
  return d;
}

std::shared_ptr<SVTrimeshData> Bowl() {
  static std::shared_ptr<host::Mesh> mesh = [] {
    auto m = std::make_shared<host::Mesh>();
    std::string error;
    EXPECT_TRUE(host::ObjFile::Load(std::string(SOLVANE_ASSETS_DIR) + "/meshes/bowl.obj", *m, error)) << error;
    return m;
  }();
  return Build(mesh);
}

// The cells holding triangle t, found by scanning every cell.
std::vector<int> CellsHolding(const SVTrimeshData& d, int t) {
  std::vector<int> out;
  for (std::size_t i = 0; i < d.cells.size(); ++i)
    if (std::count(d.cells[i].triangles.begin(), d.cells[i].triangles.end(), t)) out.push_back(int(i));
  return out;
}

TEST(TrimeshData, WhereTrianglesAreStored) {
  // One triangle: as large as the mesh, level 0, in the root; any query returns it.
  auto one = Build(MakeMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}));
  EXPECT_EQ(one->triangles[0].level, 0);
  ASSERT_EQ(one->cells.size(), 1u);
  EXPECT_EQ(one->cells[0].triangles, std::vector<int>{0});
  EXPECT_EQ(one->GetTouchedPrimitives(Bounds({100, 100, 100}, {1, 1, 1})), std::vector<int>{0});

  // A large triangle (root) and a small one in a far corner: a query far away
  // gets the root's triangle only.
  auto two = Build(MakeMesh({{0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {99, 0, 99}, {99, 0, 100}, {100, 0, 99}},
                            {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(two->triangles[1].level, 7);  // 100 halved 7 times is 0.78 < 1
  for (int c : CellsHolding(*two, 1)) EXPECT_EQ(two->cells[c].level, 5u);  // the deepest of maxLevel 6
  EXPECT_EQ(two->GetTouchedPrimitives(Bounds({-50, 0, -50}, {1, 1, 1})), std::vector<int>{0});
  EXPECT_EQ(two->GetTouchedPrimitives(Bounds({99.5f, 0, 99.5f}, {1, 1, 1})), (std::vector<int>{0, 1}));

  // With maxLevel 1 every triangle stays in the root.
  auto flat = Build(MakeMesh({{0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {99, 0, 99}, {99, 0, 100}, {100, 0, 99}},
                             {0, 1, 2, 3, 4, 5}),
                    1);
  ASSERT_EQ(flat->cells.size(), 1u);
  EXPECT_EQ(flat->cells[0].triangles, (std::vector<int>{0, 1}));

  // An extent past float range still builds (and ends).
  auto huge = Build(MakeMesh({{-3e38f, 0, 0}, {3e38f, 0, 1}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(huge->triangles.size(), 2u);

  // The address layout: X in bits 0-7, Y 8-15, Z 16-23, depth 24-31.
  EXPECT_EQ(SVTrimeshData::Cell::getAddress(2, 3, 1, 2), 3u + (1u << 8) + (2u << 16) + (2u << 24));
}

TEST(TrimeshData, TriangleAcrossACellBorderIsInBothAndReturnedOnce) {
  // Mesh box [0, 8]^3; a triangle of extent 1 (level 3, so depth 2 with
  // maxLevel 3: cells of edge 2) straddling the border x = 4.
  auto d = Build(MakeMesh({{0, 0, 0}, {0, 8, 8}, {8, 0, 0}, {3.5f, 0, 0.5f}, {3.5f, 0, 1.5f}, {4.5f, 0, 0.5f}},
                          {0, 1, 2, 3, 4, 5}),
                 3);
  EXPECT_EQ(CellsHolding(*d, 1).size(), 2u);
  auto hits = d->GetTouchedPrimitives(Bounds({4, 0, 1.5f}, {2, 1, 2}));
  EXPECT_EQ(std::count(hits.begin(), hits.end(), 1), 1);
  // Equal triangles get equal levels and cells.
  auto twin = Build(MakeMesh({{0, 0, 0}, {0, 8, 8}, {8, 0, 0}, {1, 0, 1}, {1, 0, 2}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2},
                              {2, 0, 1}},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8}),
                    3);
  EXPECT_EQ(twin->triangles[1].level, twin->triangles[2].level);
  EXPECT_EQ(CellsHolding(*twin, 1), CellsHolding(*twin, 2));
}

// A query returns every triangle whose box meets the query box, none twice,
// and exactly the triangles of the cells it reaches: the root, and every cell
// whose chain of ancestors below the root all meet the (widened) query.
TEST(TrimeshData, QueryMatchesBruteForceOnTheBowl) {
  auto d = Bowl();
  ASSERT_EQ(d->triangles.size(), 3200u);
  std::vector<int> parent(d->cells.size(), -1);
  for (std::size_t i = 0; i < d->cells.size(); ++i)
    for (int k : d->cells[i].childrenIndices) parent[k] = int(i);

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-12, 12), height(-1, 8), half(0.01f, 3);
  for (int q = 0; q < 300; ++q) {
    Bounds box({pos(rng), height(rng), pos(rng)}, Vec3{half(rng), half(rng), half(rng)} * 2.0f);
    std::vector<int> got = d->GetTouchedPrimitives(box);
    std::set<int> unique(got.begin(), got.end());
    ASSERT_EQ(unique.size(), got.size()) << "duplicates in query " << q;

    std::set<int> reached;
    for (std::size_t c = 0; c < d->cells.size(); ++c) {
      bool reach = true;
      for (int k = int(c); k > 0; k = parent[k]) reach = reach && !d->cells[k].FullyExcludes(box);
      if (reach) reached.insert(d->cells[c].triangles.begin(), d->cells[c].triangles.end());
    }
    EXPECT_EQ(unique, reached) << "query " << q;
    for (std::size_t t = 0; t < d->triangles.size(); ++t) {
      Bounds tb = Bounds::FromMinMax(d->triangles[t].min, d->triangles[t].max);
      if (tb.Intersects(box)) {
        ASSERT_TRUE(unique.count(int(t))) << "triangle " << t << " missed by query " << q;
      }
    }
  }
}

class TrimeshFile : public ::testing::Test {
 protected:
  std::string path = (std::filesystem::temp_directory_path() / "trimesh_file_test.svtm").string();
  void TearDown() override { std::remove(path.c_str()); }
};

TEST_F(TrimeshFile, RoundTripKeepsFieldsAndQueries) {
  auto d = Bowl();
  d->meshPath = "bowl.obj";
  std::string error;
  ASSERT_TRUE(d->Save(path, error)) << error;
  auto back = SVTrimeshData::Load(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->vertices, d->vertices);
  ASSERT_EQ(back->triangles.size(), d->triangles.size());
  for (std::size_t i = 0; i < d->triangles.size(); ++i) {
    EXPECT_EQ(back->triangles[i].i1, d->triangles[i].i1);
    EXPECT_EQ(back->triangles[i].level, d->triangles[i].level);  // rebuilt after load
  }
  EXPECT_EQ(back->meshPath, "bowl.obj");
  EXPECT_EQ(back->maxLevel, d->maxLevel);
  EXPECT_EQ(back->meshMin, d->meshMin);
  EXPECT_EQ(back->size, d->size);
  EXPECT_EQ(back->triangleIDs, d->triangleIDs);
  ASSERT_EQ(back->cells.size(), d->cells.size());
  EXPECT_EQ(back->cellsDictionary, d->cellsDictionary);
  EXPECT_EQ(back->cells[7].cellMax, d->cells[7].cellMax);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-10, 10);
  for (int q = 0; q < 50; ++q) {
    Bounds box({pos(rng), 2, pos(rng)}, {2, 4, 2});
    std::vector<int> before = d->GetTouchedPrimitives(box);
    EXPECT_EQ(back->GetTouchedPrimitives(box), before);  // same triangles, same order
  }
}

// 70,000 vertices: indices past 65,535 keep their value.
TEST_F(TrimeshFile, IndicesBeyondSixteenBitsSurvive) {
  std::vector<Vec3> v(70000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = {float(i % 300), 0, float(i / 300)};
  auto d = Build(MakeMesh(v, {69999, 69998, 0, 0, 1, 300}));
  EXPECT_EQ(d->triangles[0].i0, 69999u);
  std::string error;
  auto back = SVTrimeshData::LoadBytes(d->FileBytes(), "big", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->triangles[0].i0, 69999u);
  EXPECT_EQ(back->triangles[0].min, d->triangles[0].min);
}

TEST_F(TrimeshFile, BadFilesAreRefusedWithTheirReason) {
  auto d = Build(MakeMesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {1, 0, 1}, {1, 0, 1.5f}, {1.5f, 0, 1}}, {0, 1, 2, 3, 4, 5}));
  const std::vector<std::uint8_t> good = d->FileBytes();
  // Rewrites the payload through a changed copy, with a valid header and checksum.
  auto with = [&](auto change) {
    SVTrimeshData copy = *d;
    change(copy);
    return copy.FileBytes();
  };
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  auto poke = [&](std::size_t at, std::uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "truncated"},
      {"header only", cut(20), "truncated"},
      {"cut in the payload", cut(good.size() - 7), "truncated"},
      {"extra byte", longer, "oversized"},
      {"wrong magic", poke(0, 'X'), "magic"},
      {"future version", poke(4, 2), "version 2"},
      {"flipped payload byte", poke(40, good[40] ^ 0x10), "checksum"},
      {"vertex index out of range", with([](SVTrimeshData& c) { c.triangles[1].i2 = 6; }), "vertex beyond"},
      {"maxLevel too deep", with([](SVTrimeshData& c) { c.maxLevel = 12; }), "maxLevel"},
      {"cell lists itself", with([](SVTrimeshData& c) { c.cells[1].childrenIndices.push_back(1); }), "two parents"},
      {"child loop to the root", with([](SVTrimeshData& c) { c.cells[1].childrenIndices.push_back(0); }), "child 0"},
      {"triangle index in a cell", with([](SVTrimeshData& c) { c.cells[0].triangles.push_back(9); }), "triangle 9"},
      {"size off the bounds", with([](SVTrimeshData& c) { c.size.x += 1; }), "size"},
      {"not finite", with([](SVTrimeshData& c) { c.vertices[0].y = NAN; }), "finite"},
      {"bounds overflow", with([](SVTrimeshData& c) {
         c.meshMin = {-3e38f, 0, 0};
         c.meshMax = {3e38f, 0, 0};
       }),
       "too far apart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(SVTrimeshData::LoadBytes(c.bytes, "bad.svtm", error), nullptr);
    EXPECT_NE(error.find("bad.svtm: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_EQ(SVTrimeshData::Load(path + ".missing", error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// Damaged payloads behind a valid header and checksum (so only the field
// checks stand guard): every one is refused or yields an asset whose queries
// stay within its triangles. Never a crash, never a hang.
TEST_F(TrimeshFile, MutatedPayloadsAreRefusedOrConsistent) {
  auto d = Build(MakeMesh({{0, 0, 0}, {0, 2, 4}, {4, 0, 0}, {1, 0, 1}, {1, 1, 1.5f}, {1.5f, 0, 1}}, {0, 1, 2, 3, 4, 5}));
  const std::vector<std::uint8_t> good = d->FileBytes();
  const std::vector<std::uint8_t> payload(good.begin() + ASSET_HEADER_BYTES, good.end());
  std::mt19937 rng(5);
  int refused = 0;
  for (int k = 0; k < 3000; ++k) {
    std::vector<std::uint8_t> p = payload;
    int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) p[rng() % p.size()] = std::uint8_t(rng());
    AssetWriter w;
    for (std::uint8_t b : p) w.U8(b);
    std::string error;
    auto back = SVTrimeshData::LoadBytes(w.File(SVTrimeshData::FILE_MAGIC, SVTrimeshData::FILE_VERSION), "m", error);
    if (!back) {
      ++refused;
      EXPECT_FALSE(error.empty());
      continue;
    }
    for (const Bounds& q : {Bounds({1, 0, 1}, {1, 1, 1}), Bounds({0, 0, 0}, {100, 100, 100})})
      for (int t : back->GetTouchedPrimitives(q)) ASSERT_LT(std::size_t(t), back->triangles.size());
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace SV
