/*
 * Tests how a display shares its mesh and materials and when it takes copies of its own. The
 * shared accessors hand out the very object that was set, while material(), materials() and mesh()
 * copy on first use and put the copy in its place. The fixture starts two displays on one
 * material, so a change through one can be looked for in the other. Later tests reach the same
 * state by other routes: fields set from JSON, cloned objects and whole scene files.
 */
#include "host/media/MeshDisplay.h"

#include <gtest/gtest.h>

#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/media/MeshJson.h"
#include "host/media/Primitives.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/SceneObject.h"

namespace host {
namespace {

class MeshDisplayTest : public ::testing::Test {
 protected:
  // Runs before each test, so registering the media types has to bear repetition within one
  // process.
  void SetUp() override {
    RegisterMediaTypes();
    shared = std::make_shared<Material>(Color::red(), "Paint");
    a = host.Spawn<MeshDisplay>("A");
    b = host.Spawn<MeshDisplay>("B");
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
  }
  HeadlessHost host;
  std::shared_ptr<Material> shared;
  // Plain pointers to displays spawned through host; the fixture does not delete them.
  MeshDisplay* a = nullptr;
  MeshDisplay* b = nullptr;
};

TEST_F(MeshDisplayTest, OwnMaterialsAreCopiedOnceOnFirstAccess) {
  EXPECT_EQ(a->sharedMaterial(), shared);
  // This call makes the copy, adds " (Instance)" to its name and puts it in the display's slot, so
  // even sharedMaterial() returns the copy from then on.
  Material* own = a->material();
  ASSERT_NE(own, shared.get());
  EXPECT_EQ(own->color, Color::red());
  EXPECT_EQ(own->name, "Paint (Instance)");
  EXPECT_EQ(a->material(), own);                // same copy on later calls
  EXPECT_EQ(a->materials()[0].get(), own);
  EXPECT_EQ(a->sharedMaterial().get(), own);    // the copy is what is drawn now

  own->color = Color::blue();
  EXPECT_EQ(shared->color, Color::red());       // the shared one is untouched
  EXPECT_EQ(b->sharedMaterial()->color, Color::red());

  // Changing the shared material reaches every display still using it.
  b->sharedMaterial()->color = Color::green();
  EXPECT_EQ(shared->color, Color::green());
  EXPECT_EQ(a->material()->color, Color::blue());
}

TEST_F(MeshDisplayTest, NewSharedMaterialsAreCopiedAgainAndEmptySlotsStayEmpty) {
  // Takes a copy first, so that the next line has one to replace. Copies belong to the materials
  // they were made from and must not outlive a new set.
  a->material();
  auto glass = std::make_shared<Material>(Color(1, 1, 1, 0.5f), "Glass");
  a->SetSharedMaterials({glass, nullptr, shared});
  const auto& own = a->materials();
  ASSERT_EQ(own.size(), 3u);
  EXPECT_NE(own[0], glass);
  EXPECT_EQ(own[0]->color, glass->color);
  // An empty slot is kept as null so the slots after it keep their index; code walking the list
  // has to expect null.
  EXPECT_EQ(own[1], nullptr);
  EXPECT_NE(own[2], shared);
  // Holds the copy by its own pointer, so the next call can be checked for returning it rather
  // than making another.
  auto first = own[0];
  EXPECT_EQ(a->materials()[0], first);

  // A display without materials gets a fresh one of its own.
  MeshDisplay* bare = host.Spawn<MeshDisplay>("Bare");
  Material* m = bare->material();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->color, Color::white());
  // The material made for a bare display is kept as well, so edits to it are not lost between
  // calls.
  EXPECT_EQ(bare->material(), m);
}

TEST_F(MeshDisplayTest, OwnMeshIsACopyOfTheSharedOne) {
  auto cube = Primitives::Shared(PrimitiveType::Cube);
  a->SetSharedMesh(cube);
  b->SetSharedMesh(cube);
  Mesh* own = a->mesh();
  ASSERT_NE(own, cube.get());
  EXPECT_EQ(a->mesh(), own);
  EXPECT_EQ(own->vertices(), cube->vertices());
  std::vector<Vec3> v = own->vertices();
  for (Vec3& p : v) p *= 2.0f;
  // Bounds follow the new vertices without a separate call: doubling the unit cube gives 2 on each
  // side for the copy, while the shared cube stays at 1.
  own->SetVertices(v);
  EXPECT_TRUE(Approx(cube->bounds().size(), Vec3(1, 1, 1)));
  EXPECT_EQ(b->sharedMesh(), cube);
  EXPECT_TRUE(Approx(a->sharedMesh()->bounds().size(), Vec3(2, 2, 2)));

  MeshDisplay* bare = host.Spawn<MeshDisplay>("Bare");
  // Without a mesh to copy, mesh() gives an empty one and not null, so callers can start filling
  // it directly.
  ASSERT_NE(bare->mesh(), nullptr);
  EXPECT_EQ(bare->mesh()->vertexCount(), 0);
}

TEST_F(MeshDisplayTest, BlendWeightsAndWorldBounds) {
  // Setting index 2 on an empty list grows it to three entries, the skipped ones being 0. A
  // negative index is ignored, and reading past the end gives 0.
  a->SetBlendShapeWeight(2, 0.5f);
  a->SetBlendShapeWeight(-1, 9.0f);
  EXPECT_EQ(a->blendShapeWeights, (std::vector<float>{0, 0, 0.5f}));
  EXPECT_EQ(a->GetBlendShapeWeight(2), 0.5f);
  EXPECT_EQ(a->GetBlendShapeWeight(10), 0.0f);

  a->SetSharedMesh(Primitives::Shared(PrimitiveType::Cube));
  a->transform().SetPosition({0, 3, 0});
  a->transform().SetRotation(Quat::AngleAxis(45, Vec3::up()));
  a->transform().SetLocalScale({1, 2, 1});
  // The unit cube is scaled to 1 x 2 x 1, turned 45 degrees so that x and z reach √2, then moved
  // up by 3. A display without a mesh has a box of zero size.
  Bounds w = a->worldBounds();
  EXPECT_TRUE(Approx(w.center, Vec3(0, 3, 0)));
  EXPECT_TRUE(Approx(w.size(), Vec3(1.4142135f, 2, 1.4142135f), 1e-5f));
  EXPECT_EQ(b->worldBounds().size(), Vec3());
}

TEST_F(MeshDisplayTest, FieldsReadFromAndWriteToSceneJson) {
  const ComponentType& type = MeshDisplay::StaticType();
  EXPECT_EQ(type.name, "host.MeshDisplay");
  // Compares addresses: the registry has to return the same type object that the class reports,
  // not an equal one.
  EXPECT_EQ(TypeRegistry::Instance().Find("host.MeshDisplay"), &type);
  const FieldInfo* mesh = type.FindField("mesh");
  const FieldInfo* materials = type.FindField("materials");
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(materials, nullptr);
  std::string error;

  // A primitive's name leads to the one shared mesh, so the pointers match, and that mesh is
  // written back as its name.
  ASSERT_TRUE(mesh->Set(*a, "Sphere", error)) << error;
  EXPECT_EQ(a->sharedMesh(), Primitives::Shared(PrimitiveType::Sphere));
  EXPECT_EQ(mesh->Get(*a), Json("Sphere"));

  EXPECT_FALSE(mesh->Set(*a, "Dodecahedron", error));
  EXPECT_FALSE(mesh->Set(*a, 5, error));
  // Two numbers cannot make a vertex, which needs three.
  EXPECT_FALSE(mesh->Set(*a, Json::parse(R"({"vertices": [0, 0]})"), error));
  EXPECT_EQ(a->sharedMesh(), Primitives::Shared(PrimitiveType::Sphere));  // unchanged by refusals

  // A mesh made in code is written inline and reads back equal.
  auto tri = std::make_shared<Mesh>();
  tri->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
  tri->SetTriangles({0, 1, 2});
  a->SetSharedMesh(tri);
  // This mesh has no primitive name to be written under, so its data goes into the JSON as an
  // object.
  Json written = mesh->Get(*a);
  ASSERT_TRUE(written.is_object());
  ASSERT_TRUE(mesh->Set(*b, written, error)) << error;
  EXPECT_EQ(b->sharedMesh()->vertices(), tri->vertices());
  EXPECT_EQ(b->sharedMesh()->triangles(), tri->triangles());

  // A colour of three numbers gets alpha 1, which is written out when read back, and null makes an
  // empty slot.
  ASSERT_TRUE(materials->Set(*a, Json::parse(R"([{"color": [0, 0.5, 1], "shading": "Unlit"}, null])"), error)) << error;
  ASSERT_EQ(a->sharedMaterials().size(), 2u);
  EXPECT_EQ(a->sharedMaterial()->color, Color(0, 0.5f, 1, 1));
  EXPECT_EQ(a->sharedMaterial()->shading, Shading::Unlit);
  EXPECT_EQ(a->sharedMaterials()[1], nullptr);
  EXPECT_EQ(materials->Get(*a)[0]["color"], Json::parse("[0, 0.5, 1, 1]"));
  // Field names must match exactly, so "colour" is refused, as are an unknown shading and an entry
  // that is not an object. The list set before stays in place.
  EXPECT_FALSE(materials->Set(*a, Json::parse(R"([{"colour": [1, 0, 0]}])"), error));
  EXPECT_FALSE(materials->Set(*a, Json::parse(R"([{"shading": "Shiny"}])"), error));
  EXPECT_FALSE(materials->Set(*a, Json::parse(R"([3])"), error));
  EXPECT_EQ(a->sharedMaterial()->shading, Shading::Unlit);
}

TEST_F(MeshDisplayTest, ClonesShareMeshAndMaterialsUntilTheyAskForTheirOwn) {
  a->SetSharedMesh(Primitives::Shared(PrimitiveType::Capsule));
  a->blendShapeWeights = {0.25f};
  // The clone takes over the same mesh and material pointers and the blend weights; nothing is
  // copied until material() is called on it below.
  SceneObject* copy = SceneObject::Clone(a->sceneObject());
  auto* c = copy->GetComponent<MeshDisplay>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sharedMesh(), a->sharedMesh());
  EXPECT_EQ(c->sharedMaterial(), shared);
  EXPECT_EQ(c->blendShapeWeights, a->blendShapeWeights);
  // The first call on the clone splits it off, so black reaches neither the shared material nor
  // the original display.
  c->material()->color = Color::black();
  EXPECT_EQ(shared->color, Color::red());
  EXPECT_EQ(a->sharedMaterial(), shared);
}

TEST_F(MeshDisplayTest, SceneFilesDescribeDisplaysAndRefuseBadOnes) {
  std::string error;
  // Goes the whole way from scene text to a live display, through the same two fields that were
  // set by hand above.
  Scene* s = host.LoadJson(R"({"objects": [{"name": "Box", "components": [{"type": "host.MeshDisplay",
      "fields": {"mesh": "Cube", "materials": [{"name": "Crate", "color": [0.5, 0.25, 0]}]}}]}]})",
                           &error);
  ASSERT_NE(s, nullptr) << error;
  SceneObject* box = s->FindByPath("Box");
  ASSERT_NE(box, nullptr);
  auto* d = box->GetComponent<MeshDisplay>();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->sharedMesh(), Primitives::Shared(PrimitiveType::Cube));
  ASSERT_NE(d->sharedMaterial(), nullptr);
  EXPECT_EQ(d->sharedMaterial()->name, "Crate");
  EXPECT_EQ(d->sharedMaterial()->color, Color(0.5f, 0.25f, 0, 1));

  // The mesh has one vertex, so 0 is the only index it can use, yet its sub-mesh refers to 3. One
  // bad field refuses the whole scene, and the message has to name that field.
  EXPECT_EQ(host.LoadJson(R"({"objects": [{"name": "Box", "components": [{"type": "host.MeshDisplay",
      "fields": {"mesh": {"vertices": [0, 0, 0], "subMeshes": [[0, 0, 3]]}}}]}]})",
                          &error),
            nullptr);
  EXPECT_NE(error.find("mesh"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
