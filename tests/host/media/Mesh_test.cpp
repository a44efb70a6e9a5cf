/*
 * Pins down how a mesh guards its data: a setter given lists that don't fit returns false, logs
 * one error and leaves the mesh as it was. Vertices come first, since triangles and per-vertex
 * lists are checked against the vertex count, and triangles in turn limit how far that count may
 * drop. The rest covers what is derived from this data: normals, bounds, blended shapes, the
 * version number and 8-bit colours. The fixture counts logged errors, so a test can tell a
 * reported refusal from a silent one.
 */
#include "host/media/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/services/Log.h"

namespace host {
namespace {

// Counts errors logged while a test runs.
class MeshTest : public ::testing::Test {
 protected:
  // The echo is switched off because the tests provoke errors on purpose. It is a global setting,
  // so TearDown has to switch it back on for the tests that follow.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // The comparison adds 1 for an error and 0 for other log types.
    sub_ = ScopedLogSubscription([this](const std::string&, const std::string&, LogType t) {
      errors_ += t == LogType::Error;
    });
  }
  void TearDown() override { Log::SetEchoToStderr(true); }

  // Two triangles sharing an edge: a unit square in the xy plane.
  static Mesh Square() {
    // The vertices must be set before the triangles, whose indices are checked against them. Both
    // triangles face -z: (0,1,0) x (1,1,0) = (0,0,-1) for the first.
    Mesh m;
    m.name = "square";
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}});
    m.SetTriangles({0, 1, 2, 0, 2, 3});
    return m;
  }
  int errors_ = 0;
  // Declared after errors_ and so destroyed before it, which keeps the counter alive as long as
  // the subscription that writes to it.
  ScopedLogSubscription sub_;
};

TEST_F(MeshTest, BadTriangleListsAreRefusedAndLeaveTheMeshAlone) {
  const std::vector<std::vector<int>> bad = {
      {0, 1},           // not a multiple of 3
      {0, 1, 4},        // past the last vertex
      {0, -1, 2},       // negative
      {0, 1, 2, 3, 0},  // trailing pair
  };
  for (const auto& tris : bad) {
    Mesh m = Square();
    const auto before = m.version();
    // Reset for each list, so that the 2 expected below is one error from each of the two
    // SetTriangles overloads.
    errors_ = 0;
    EXPECT_FALSE(m.SetTriangles(tris));
    EXPECT_FALSE(m.SetTriangles(tris, 0));
    EXPECT_EQ(errors_, 2);
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(m.version(), before);
  }
  Mesh m = Square();
  // The list itself is fine here; only the sub-mesh index is out of range, as a new mesh has just
  // sub-mesh 0.
  EXPECT_FALSE(m.SetTriangles({0, 1, 2}, 1));  // no such sub-mesh
  EXPECT_FALSE(m.SetTriangles({0, 1, 2}, -1));
}

TEST_F(MeshTest, VertexCountChangesRespectTrianglesAndDropStaleAttributes) {
  Mesh m = Square();
  m.SetNormals(std::vector<Vec3>(4, Vec3::back()));
  m.SetUV(std::vector<Vec2>(4));
  m.SetColors(std::vector<Color>(4, Color::red()));
  m.AddBlendShape("lift", std::vector<Vec3>(4, Vec3::up()));

  // Two vertices would leave the indices 2 and 3 pointing past the end, so the call is refused
  // instead of trimming the triangles.
  EXPECT_FALSE(m.SetVertices({{0, 0, 0}, {1, 0, 0}}));  // triangles use vertex 3
  EXPECT_EQ(m.vertexCount(), 4);
  EXPECT_EQ(errors_, 1);

  // Same count: attributes stay.
  ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}));
  EXPECT_EQ(m.normals().size(), 4u);
  EXPECT_EQ(m.blendShapeCount(), 1);
  EXPECT_EQ(m.bounds().max(), Vec3(2, 2, 0));  // bounds follow the vertices

  // New count: per-vertex lists no longer match and are dropped.
  ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {5, 5, 5}}));
  EXPECT_TRUE(m.normals().empty());
  EXPECT_TRUE(m.uv().empty());
  EXPECT_TRUE(m.colors().empty());
  // Blend shapes hold one offset per vertex, so they go the same way as the other per-vertex
  // lists.
  EXPECT_EQ(m.blendShapeCount(), 0);

  // Emptying the triangles first lets the vertex count drop.
  ASSERT_TRUE(m.SetTriangles(std::vector<int>{}));
  EXPECT_TRUE(m.SetVertices({{0, 0, 0}}));
}

TEST_F(MeshTest, AttributesMustMatchTheVertexCount) {
  Mesh m = Square();
  EXPECT_FALSE(m.SetNormals(std::vector<Vec3>(3)));
  EXPECT_FALSE(m.SetUV(std::vector<Vec2>(5)));
  EXPECT_FALSE(m.SetColors(std::vector<Color>(1)));
  std::vector<Color32> c32(2);
  EXPECT_FALSE(m.SetColors32(c32));
  // One error for each of the four refused calls above.
  EXPECT_EQ(errors_, 4);
  EXPECT_TRUE(m.SetNormals({}));  // empty is always allowed
}

TEST_F(MeshTest, SubMeshesKeepTheirOwnTriangles) {
  Mesh m = Square();
  m.SetSubMeshCount(3);
  // Filled in the order 2, then 0, to show that triangles() joins the lists by sub-mesh index and
  // not by order of the calls: {0,1,2}, nothing, then {0,2,3}.
  ASSERT_TRUE(m.SetTriangles({0, 2, 3}, 2));
  ASSERT_TRUE(m.SetTriangles({0, 1, 2}, 0));
  EXPECT_EQ(m.GetTriangles(1), std::vector<int>{});
  EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.triangleIndexCount(), 6);
  // An index outside the range gives an empty list, so callers can't tell it from an empty
  // sub-mesh such as 1.
  EXPECT_TRUE(m.GetTriangles(3).empty());
  EXPECT_TRUE(m.GetTriangles(-1).empty());
  m.SetSubMeshCount(0);  // at least one remains
  EXPECT_EQ(m.subMeshCount(), 1);
  m.SetSubMeshCount(2);
  ASSERT_TRUE(m.SetTriangles({3, 2, 1}));  // the whole mesh as one sub-mesh
  EXPECT_EQ(m.subMeshCount(), 1);
}

TEST_F(MeshTest, RecalculatedNormalsFollowWindingAndArea) {
  // One clockwise triangle seen from -z faces -z.
  Mesh tri;
  // The face normal is (0,1,0) x (1,0,0) = (0,0,-1). The fourth vertex is there to show what a
  // vertex without triangles gets: a zero normal, not a unit one.
  tri.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {9, 9, 9}});
  tri.SetTriangles({0, 1, 2});
  tri.RecalculateNormals();
  ASSERT_EQ(tri.normals().size(), 4u);
  EXPECT_TRUE(Approx(tri.normals()[0], Vec3::back()));
  EXPECT_EQ(tri.normals()[3], Vec3());  // in no triangle

  // Vertex 0 is shared by a large triangle facing +y (area 2) and a small one
  // facing +x (area 0.5): the average leans towards +y by area.
  Mesh fold;
  fold.SetVertices({{0, 0, 0}, {0, 0, 2}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  fold.SetTriangles({0, 1, 2, 0, 3, 4});
  fold.RecalculateNormals();
  // The cross products are (0,4,0) and (1,0,0), each twice its triangle's area. Their sum (1,4,0)
  // has the same direction as (0.5,2,0).
  EXPECT_TRUE(Approx(fold.normals()[0], Vec3(0.5f, 2.0f, 0).normalized()));
  // Vertices 1 and 3 each belong to a single triangle and take its normal unchanged.
  EXPECT_TRUE(Approx(fold.normals()[1], Vec3::up()));
  EXPECT_TRUE(Approx(fold.normals()[3], Vec3::right()));
}

TEST_F(MeshTest, BoundsOfEmptyAndFilledMeshes) {
  Mesh m;
  m.RecalculateBounds();
  EXPECT_EQ(m.bounds(), Bounds());
  m.SetVertices({{-1, 2, 0}, {3, -4, 1}});
  // The corners are taken per axis, so neither has to be a vertex: the y of -4 comes from the
  // second vertex, the x of -1 from the first.
  EXPECT_EQ(m.bounds().min(), Vec3(-1, -4, 0));
  EXPECT_EQ(m.bounds().max(), Vec3(3, 2, 1));
  m.Clear();
  EXPECT_EQ(m.vertexCount(), 0);
  // Clear keeps the rule that a mesh has at least one sub-mesh.
  EXPECT_EQ(m.subMeshCount(), 1);
  EXPECT_EQ(m.bounds(), Bounds());
}

TEST_F(MeshTest, BlendShapesAddWeightedOffsets) {
  Mesh m = Square();
  m.SetNormals(std::vector<Vec3>(4, Vec3::back()));
  ASSERT_TRUE(m.AddBlendShape("up", std::vector<Vec3>(4, Vec3::up())));
  // Only this shape has normal offsets; "up" leaves them out and so moves vertices without turning
  // normals.
  ASSERT_TRUE(m.AddBlendShape("right", std::vector<Vec3>(4, Vec3::right()), std::vector<Vec3>(4, Vec3::right())));
  EXPECT_FALSE(m.AddBlendShape("up", std::vector<Vec3>(4)));     // name taken
  EXPECT_FALSE(m.AddBlendShape("short", std::vector<Vec3>(3)));  // wrong length
  EXPECT_FALSE(m.AddBlendShape("normals", std::vector<Vec3>(4), std::vector<Vec3>(2)));
  EXPECT_EQ(m.blendShapeCount(), 2);
  EXPECT_EQ(m.GetBlendShapeIndex("right"), 1);
  EXPECT_EQ(m.GetBlendShapeIndex("none"), -1);
  EXPECT_EQ(m.GetBlendShape(2), nullptr);

  std::vector<Vec3> v, n;
  const float weights[] = {0.5f, 2.0f, 7.0f};  // the third weight has no shape
  m.BlendedVertices(weights, v, &n);
  // (0,0,0) + 0.5 * (0,1,0) + 2 * (1,0,0). The weight of 2 counts in full, so weights are not
  // limited to 1, and the surplus third one is ignored.
  EXPECT_EQ(v[0], Vec3(2.0f, 0.5f, 0));
  EXPECT_EQ(v[2], Vec3(3.0f, 1.5f, 0));
  // (0,0,-1) + 2 * (1,0,0) = (2,0,-1), brought back to unit length after the offsets are added.
  EXPECT_TRUE(Approx(n[0], Vec3(2, 0, -1).normalized()));
  // Without weights the output is the resting shape, and the normals may be left out.
  m.BlendedVertices({}, v);
  EXPECT_EQ(v, m.vertices());
}

TEST_F(MeshTest, EveryChangeBumpsTheVersion) {
  Mesh m = Square();
  auto v = m.version();
  m.RecalculateNormals();
  // Compared with "greater", so one call may raise the version by more than one.
  EXPECT_GT(m.version(), v);
  v = m.version();
  m.SetSubMeshCount(2);
  EXPECT_GT(m.version(), v);
  v = m.version();
  m.SetBounds(Bounds({0, 0, 0}, {1, 1, 1}));
  EXPECT_GT(m.version(), v);
}

TEST(Color32Test, ChannelsClampAndRound) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 0.5 * 255 = 127.5 rounds up to 128. Values outside 0 to 1 are clamped, and a NaN becomes 0.
  EXPECT_EQ(Color32::From({0.5f, 1.2f, -0.1f, nan}), Color32(128, 255, 0, 0));
  EXPECT_EQ(Color32::From({1.0f / 255.0f, 254.4f / 255.0f, 0, 1}), Color32(1, 254, 0, 255));
  for (int i = 0; i < 256; ++i) {
    auto c = static_cast<std::uint8_t>(i);
    // Each of the 256 byte values must come back unchanged, or converting a colour back and forth
    // would make it drift.
    EXPECT_EQ(Color32::From(Color32(c, c, c, c).ToColor()), Color32(c, c, c, c));
  }
  Mesh m;
  m.SetVertices({{0, 0, 0}, {1, 0, 0}});
  const Color32 cs[] = {{10, 20, 30, 40}, {255, 0, 255, 0}};
  ASSERT_TRUE(m.SetColors32(cs));
  EXPECT_EQ(m.colors32(), (std::vector<Color32>{cs[0], cs[1]}));
}

}  // namespace
}  // namespace host
