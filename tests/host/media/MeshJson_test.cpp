/*
 * Checks that a mesh survives the trip to JSON and back, that faulty JSON is turned down with a
 * usable reason, and that meshes can be looked up by name. Reading and loading report failure
 * through a bool and fill an error string, which the tests search for a telling fragment. The
 * lookup tests work on a registry shared by the whole process, so what they register they also
 * remove.
 */
#include "host/media/MeshJson.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "host/media/Primitives.h"

namespace host {
namespace {

using OJson = nlohmann::ordered_json;

TEST(MeshJsonTest, RoundTripKeepsEveryAttribute) {
  // This shape brings normals, uv and two blend shapes with it, so only the colours and the
  // sub-mesh split need adding. The quotes in the name make the writer escape them.
  Mesh m = Primitives::StretchCapsule(6, 2);
  m.name = "capsule \"display\"";
  m.SetColors(std::vector<Color>(m.vertexCount(), Color(0.25f, 0.5f, 0.75f, 1.0f)));
  // Taken before the split, because the calls below overwrite the sub-meshes these indices come
  // from.
  std::vector<int> all = m.triangles();
  m.SetSubMeshCount(2);
  m.SetTriangles(std::vector<int>(all.begin(), all.begin() + 6), 0);
  m.SetTriangles(std::vector<int>(all.begin() + 6, all.end()), 1);

  Mesh back;
  std::string error;
  // Going through dump and parse puts the numbers through their text form, so the exact
  // comparisons below also prove that no float loses precision there.
  ASSERT_TRUE(MeshJson::Read(OJson::parse(MeshJson::Write(m).dump()), back, error)) << error;
  EXPECT_EQ(back.name, m.name);
  EXPECT_EQ(back.vertices(), m.vertices());
  EXPECT_EQ(back.normals(), m.normals());
  EXPECT_EQ(back.colors(), m.colors());
  ASSERT_EQ(back.uv().size(), m.uv().size());
  for (std::size_t i = 0; i < m.uv().size(); ++i) EXPECT_EQ(back.uv()[i], m.uv()[i]);
  ASSERT_EQ(back.subMeshCount(), 2);
  EXPECT_EQ(back.GetTriangles(0), m.GetTriangles(0));
  EXPECT_EQ(back.GetTriangles(1), m.GetTriangles(1));
  ASSERT_EQ(back.blendShapeCount(), 2);
  EXPECT_EQ(back.GetBlendShape(1)->name, "StretchNegative");
  EXPECT_EQ(back.GetBlendShape(1)->deltaVertices, m.GetBlendShape(1)->deltaVertices);
  EXPECT_EQ(back.bounds(), m.bounds());
}

TEST(MeshJsonTest, MalformedMeshesAreRefusedWithAReason) {
  // Each text is valid JSON, so the refusal comes from Read and not from the parser. The second
  // string is a fragment that the error must contain. 1e39 fits a double but exceeds the largest
  // float, about 3.4e38, hence "finite".
  const std::pair<const char*, const char*> cases[] = {
      {"[]", "JSON object"},
      {R"({})", "\"vertices\" is missing"},
      {R"({"vertices": [0, 0]})", "multiple of 3"},
      {R"({"vertices": [0, 0, "x"]})", "[2] is not a number"},
      {R"({"vertices": [0, 0, 1e39]})", "finite"},
      {R"({"vertices": [0, 0, 0], "normals": [0, 1, 0, 0, 1, 0]})", "\"normals\" has 2 entries for 1 vertices"},
      {R"({"vertices": [0, 0, 0], "subMeshes": [[0, 0, 1]]})", "[2] is not the index"},
      {R"({"vertices": [0, 0, 0], "subMeshes": [[0, 0, -1]]})", "[2] is not the index"},
      {R"({"vertices": [0, 0, 0], "subMeshes": [[0, 0]]})", "index triples"},
      {R"({"vertices": [0, 0, 0], "subMeshes": [[0, 0, 0.5]]})", "is not the index"},
      {R"({"vertices": [0, 0, 0], "blendShapes": [{"name": "a", "deltaVertices": []}]})", "one offset per vertex"},
      {R"({"vertices": [0, 0, 0], "blendShapes": [{"name": "a", "deltaVertices": [0, 0, 0]},
                                                  {"name": "a", "deltaVertices": [0, 0, 0]}]})", "repeats the name"},
      {R"({"vertices": [0, 0, 0], "colour": []})", "unknown member \"colour\""},
      {R"({"name": 5, "vertices": []})", "\"name\" must be a string"},
  };
  for (const auto& [text, reason] : cases) {
    // Starting from a cube with 24 vertices, four for each of its six faces, shows up a read that
    // changes the mesh before it finds the fault.
    Mesh m = Primitives::Cube();
    std::string error;
    EXPECT_FALSE(MeshJson::Read(OJson::parse(text), m, error)) << text;
    EXPECT_NE(error.find(reason), std::string::npos) << text << " gave: " << error;
    EXPECT_EQ(m.vertexCount(), 24) << "mesh changed by a refused read";
  }
}

TEST(MeshJsonTest, FilesNameTheirProblems) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("solvane-meshjson-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  Mesh m;
  std::string error;
  EXPECT_FALSE(MeshJson::Load(dir / "missing.mesh.json", m, error));
  EXPECT_NE(error.find("missing.mesh.json"), std::string::npos);

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Load opens it.
  std::ofstream(dir / "bad.mesh.json") << "{ not json";
  EXPECT_FALSE(MeshJson::Load(dir / "bad.mesh.json", m, error));
  EXPECT_NE(error.find("not valid JSON"), std::string::npos);

  ASSERT_TRUE(MeshJson::Save(dir / "quad.mesh.json", Primitives::Quad(), error)) << error;
  ASSERT_TRUE(MeshJson::Load(dir / "quad.mesh.json", m, error)) << error;
  EXPECT_EQ(m.vertices(), Primitives::Quad().vertices());
  std::filesystem::remove_all(dir);
}

TEST(MeshLibraryTest, FindsPrimitivesAndRegisteredMeshes) {
  EXPECT_EQ(MeshLibrary::Find("Sphere"), Primitives::Shared(PrimitiveType::Sphere));
  EXPECT_EQ(MeshLibrary::NameOf(Primitives::Shared(PrimitiveType::Plane).get()), "Plane");
  EXPECT_EQ(MeshLibrary::Find("wheel torus"), nullptr);

  auto torus = std::make_shared<Mesh>(Primitives::Cylinder(8));
  MeshLibrary::Register("wheel torus", torus);
  EXPECT_EQ(MeshLibrary::Find("wheel torus"), torus);
  EXPECT_EQ(MeshLibrary::NameOf(torus.get()), "wheel torus");
  MeshLibrary::Register("wheel torus", nullptr);  // removes it
  EXPECT_EQ(MeshLibrary::Find("wheel torus"), nullptr);
  // The local pointer still keeps the mesh alive here, so the empty name comes from the removal
  // and not from a dead mesh.
  EXPECT_EQ(MeshLibrary::NameOf(torus.get()), "");
  EXPECT_EQ(MeshLibrary::NameOf(nullptr), "");
}

}  // namespace
}  // namespace host
