// Demo meshes: the tables have their stated sizes and make sound surfaces,
// the flat and smooth builders and the pyramids lay out vertices and
// triangles as described, and the editor builders store each mesh at its path.
#include "engine/debug/DemoMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/debug/ISVUtilsEditor.h"
#include "host/media/Mesh.h"

namespace SV {
namespace {

// Slack for the y component of unit normals, which go through a normalisation and may miss 1 by
// rounding. Vertex positions are compared exactly, and the basket's dot products get a wider 1e-4.
constexpr float kTol = 1e-5f;

// Keeps what builders store, by path.
class RecordingEditor : public ISVUtilsEditor {
 public:
  using ISVUtilsEditor::LoadAssetAtPath;
  // Shares ownership of the stored meshes, so a test can inspect them after the builders have
  // returned. A second store at one path would replace the mesh here but add another entry to
  // order, so a duplicate still shows.
  std::map<std::string, std::shared_ptr<host::Mesh>> meshes;
  std::vector<std::string> order;
  // Gives null for an unknown path and also for a known path asked for under another type. This
  // override hides the base's other overloads of the name, so the using declaration above is
  // needed for the typed LoadAssetAtPath<host::Mesh> calls below.
  std::shared_ptr<void> LoadAssetAtPath(const std::string& path, std::type_index type) override {
    auto it = meshes.find(path);
    return it != meshes.end() && type == std::type_index(typeid(host::Mesh)) ? it->second : nullptr;
  }
  void SetDirty(std::shared_ptr<void>, std::type_index) override {}
  void CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) override {
    // The type tag is the only evidence of what the void pointer holds, since static_pointer_cast
    // checks nothing. On a mismatch the assertion returns before the cast.
    ASSERT_EQ(type, std::type_index(typeid(host::Mesh))) << path;
    meshes[path] = std::static_pointer_cast<host::Mesh>(asset);
    order.push_back(path);
  }
  void DisplayProgressBar(const std::string&, const std::string&, float) override {}
  void ClearProgressBar() override {}
};

// Unit normal of the triangle whose first index is at t[k]; k is an offset into the index list, a
// multiple of 3, not a triangle number. The winding sets the sign: (0,0,0), (0,0,1), (1,0,1) has
// edges (0,0,1) and (1,0,1) and gives (0,1,0), up.
Vec3 FaceNormal(const host::Mesh& m, const std::vector<int>& t, std::size_t k) {
  const auto& v = m.vertices();
  return Vec3::Cross(v[t[k + 1]] - v[t[k]], v[t[k + 2]] - v[t[k]]).normalized();
}

TEST(DemoMeshesTest, TablesHaveTheirSizes) {
  // The basket tables are flat floats, so 1458 / 3 = 486 vertices, one for each of the 486
  // indices. The bunny table holds whole Vec3 values: 453 shared vertices for 2706 / 3 = 902
  // triangles.
  EXPECT_EQ(DemoMeshes::basket_vertices().size(), 1458u);
  EXPECT_EQ(DemoMeshes::basket_normals().size(), 1458u);
  EXPECT_EQ(DemoMeshes::basket_indices().size(), 486u);
  EXPECT_EQ(DemoMeshes::bunny_vertices().size(), 453u);
  EXPECT_EQ(DemoMeshes::bunny_indices().size(), 2706u);
  EXPECT_EQ(DemoMeshes::oneTriangle_vertices(), (std::vector<Vec3>{{-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}}));
  EXPECT_EQ(DemoMeshes::oneTriangle_indices(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(&DemoMeshes::bunny_vertices(), &DemoMeshes::bunny_vertices()) << "made once";
}

TEST(DemoMeshesTest, BunnyIsAClosedOutwardFacingSurface) {
  const std::vector<Vec3>& v = DemoMeshes::bunny_vertices();
  const std::vector<int>& t = DemoMeshes::bunny_indices();
  // Every directed edge once and its reverse once: closed and consistently wound.
  std::map<std::pair<int, int>, int> edges;
  // The (e + 1) % 3 closes the loop, so corners a, b, c add the edges a-b, b-c and c-a. A
  // neighbour wound the same way runs the shared edge backwards; a flipped one repeats it and
  // brings the count to 2.
  for (std::size_t k = 0; k < t.size(); k += 3)
    for (int e = 0; e < 3; ++e) edges[{t[k + e], t[k + (e + 1) % 3]}] += 1;
  for (const auto& [edge, count] : edges) {
    ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
    // Uses count() because operator[] would insert the missing reverse edge into the map being
    // walked and so hide the gap.
    ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second << " is open";
  }
  // Outward: the signed volume (host winding, front = Cross(b - a, c - a)) is positive.
  double volume = 0;
  // Each triangle spans a tetrahedron with the origin, of signed volume a . (b x c) / 6. The sum
  // is independent of where the origin lies only for a closed surface, so this relies on the edge
  // check above.
  for (std::size_t k = 0; k < t.size(); k += 3)
    volume += Vec3::Dot(v[t[k]], Vec3::Cross(v[t[k + 1]], v[t[k + 2]])) / 6.0;
  EXPECT_GT(volume, 0.05);
  // Starts as a zero-size box on the first vertex, so the origin is not counted as a point of the
  // mesh.
  Bounds b(v[0], Vec3{});
  for (const Vec3& p : v) b.Encapsulate(p);
  EXPECT_GT(b.size().x, 0.8f);
  EXPECT_LT(b.size().magnitude(), 3.0f);
}

TEST(DemoMeshesTest, BasketTurnsIntoTheHostFrameWithItsFloorApart) {
  std::shared_ptr<host::Mesh> m = DemoMeshes::BasketGeom();
  ASSERT_EQ(m->vertexCount(), 486);
  ASSERT_EQ(m->subMeshCount(), 2);
  const std::vector<float>& src = DemoMeshes::basket_vertices();
  // Vertex 5 starts at float 5 * 3 = 15, so the table holds its x, y, z at 15, 16, 17 and the mesh
  // reads them as 15, 17, 16.
  EXPECT_EQ(m->vertices()[5], Vec3(src[15], src[17], src[16])) << "y and z swapped";
  const std::vector<int>& floor = m->GetTriangles(0);
  const std::vector<int>& walls = m->GetTriangles(1);
  EXPECT_EQ(floor.size() + walls.size(), 486u);
  // The floor takes 18 of the 162 triangles, which leaves 144 for the walls.
  EXPECT_EQ(floor.size(), 18u * 3u);
  for (std::size_t k = 0; k < floor.size(); ++k) EXPECT_LE(m->vertices()[floor[k]].y, 0.1f);
  // The given normals survive the turn and match the faces, which face into the basket.
  for (const std::vector<int>* list : {&floor, &walls})
    for (std::size_t k = 0; k < list->size(); k += 3) {
      const Vec3 n = FaceNormal(*m, *list, k);
      const Vec3 given = m->normals()[(*list)[k]];
      // Swapping two axes mirrors the mesh and flips the sign of a cross product, so winding and
      // stored normals can fall out of step. The product of the two unit vectors would then be -1,
      // not 1.
      ASSERT_NEAR(Vec3::Dot(n, given), 1.0f, 1e-4f) << "triangle " << k / 3;
      const Vec3 centre = (m->vertices()[(*list)[k]] + m->vertices()[(*list)[k + 1]] + m->vertices()[(*list)[k + 2]]) / 3.0f;
      // With y dropped, the centre is the horizontal offset from the axis x = z = 0. A product of
      // zero or less means the normal leans towards that axis or, as on the floor, is vertical.
      EXPECT_LE(Vec3::Dot(n, Vec3{centre.x, 0, centre.z}), 1e-4f) << "faces inwards";
    }
  EXPECT_NEAR(m->GetTriangles(0).empty() ? 0 : FaceNormal(*m, floor, 0).y, 1.0f, kTol) << "floor faces up";
}

TEST(DemoMeshesTest, HardMeshGivesEachTriangleItsOwnVertices) {
  const std::vector<Vec3> quad{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
  const std::vector<int> two{0, 1, 2, 0, 2, 3};
  std::shared_ptr<host::Mesh> hard = DemoMeshes::CreateHardMesh(quad, two);
  // Corners 0 and 2 belong to both triangles and so appear twice: six indices give six vertices,
  // and the new index list simply counts from 0 to 5.
  EXPECT_EQ(hard->vertices(), (std::vector<Vec3>{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {1, 0, 0}}));
  EXPECT_EQ(hard->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  ASSERT_EQ(hard->normals().size(), 6u);
  for (const Vec3& n : hard->normals()) EXPECT_NEAR(n.y, 1.0f, kTol);

  std::shared_ptr<host::Mesh> smooth = DemoMeshes::CreateSmoothMesh(quad, two);
  EXPECT_EQ(smooth->vertexCount(), 4);
  EXPECT_EQ(smooth->triangles(), two);
  ASSERT_EQ(smooth->normals().size(), 4u);
}

TEST(DemoMeshesTest, PyramidsStandOnAGridWithTwoPickedOut) {
  // The vertex already in the list shows that CreatePyramid appends and offsets its indices by the
  // current count: they start at 1, not 0.
  std::vector<Vec3> vertices{{9, 9, 9}};
  std::vector<int> triangles;
  DemoMeshes::CreatePyramid(vertices, {1, 0, 2}, triangles);
  ASSERT_EQ(vertices.size(), 13u);
  EXPECT_EQ(triangles, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(vertices[2], Vec3(1, 0.03f, 2)) << "apex";
  EXPECT_EQ(vertices[1], Vec3(0.97f, 0, 1.97f));

  std::shared_ptr<host::Mesh> m = DemoMeshes::Pyramids();
  ASSERT_EQ(m->subMeshCount(), 3);
  // Nine pyramids stand on a 3 by 3 grid with 12 unshared vertices each, four sides of three
  // corners. Two of them have submeshes of their own, so submesh 0 keeps seven.
  EXPECT_EQ(m->vertexCount(), 9 * 12);
  EXPECT_EQ(m->GetTriangles(0).size(), 7u * 12u);
  // The second index of a pyramid's first triangle is its apex, as vertices[2] showed above behind
  // the one extra vertex.
  auto apexOf = [&](int subMesh) { return m->vertices()[m->GetTriangles(subMesh)[1]]; };
  EXPECT_EQ(apexOf(1), Vec3(1, 0.03f, 0));
  EXPECT_EQ(apexOf(2), Vec3(0, 0.03f, 1));
  // Built with i outermost: the first pyramid stands at (-1, 0, -1), the second at (-1, 0, 0).
  EXPECT_EQ(m->vertices()[1], Vec3(-1, 0.03f, -1));
  EXPECT_EQ(m->vertices()[13], Vec3(-1, 0.03f, 0));
  for (std::size_t k = 0; k < m->GetTriangles(0).size(); k += 3)
    EXPECT_GT(FaceNormal(*m, m->GetTriangles(0), k).y, 0.5f) << "sides face up and out";
}

TEST(DemoMeshesTest, BuildersStoreEveryMeshAtItsPath) {
  RecordingEditor editor;
  DemoMeshes::CreateAll(editor);
  const std::string dir = "assets/Solvane/demomeshes/meshes/";
  EXPECT_EQ(editor.order, (std::vector<std::string>{dir + "BasketGeom.asset", dir + "BunnySmooth.asset",
                                                    dir + "Bunny.asset", dir + "ground.asset",
                                                    dir + "OneTriangle.asset", dir + "pyramids.asset"}));
  auto ground = editor.LoadAssetAtPath<host::Mesh>(dir + "ground.asset");
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->triangles(), (std::vector<int>{0, 2, 1, 0, 3, 2}));
  EXPECT_EQ(ground->uv()[2], Vec2(500, 500));
  EXPECT_NEAR(ground->normals()[0].y, 1.0f, kTol);
  auto triangle = editor.LoadAssetAtPath<host::Mesh>(dir + "OneTriangle.asset");
  EXPECT_NEAR(triangle->normals()[0].y, 1.0f, kTol);
  // The flat bunny has one vertex per index, 2706, while the smooth one keeps the table's 453
  // shared vertices.
  EXPECT_EQ(editor.meshes[dir + "Bunny.asset"]->vertexCount(), 2706);
  EXPECT_EQ(editor.meshes[dir + "BunnySmooth.asset"]->vertexCount(), 453);
}

TEST(DemoMeshesTest, FrameAndAngleConversions) {
  // Swaps y and z, the same turn the basket vertices take.
  EXPECT_EQ(DemoMeshes::LH_YUP({1, 2, 3}), Vec3(1, 3, 2));
  EXPECT_EQ(DemoMeshes::Euler({30, 45, 60}), Vec3(-45, 60, 60));
}

}  // namespace
}  // namespace SV
