// Scene files naming assets by {"asset": "PATH"}: trimesh data, OBJ meshes and
// PNG textures load relative to the scene file, are shared, write back as
// references, and bad references are refused with the field and the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/collision/AssetFile.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "host/headless/HeadlessHost.h"
#include "host/media/Material.h"
#include "host/media/MeshDisplay.h"
#include "host/media/ObjFile.h"
#include "host/scene/SceneFile.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {
namespace {

namespace fs = std::filesystem;

// An uncompressed RGBA PNG (zlib stored block), enough for a test picture.
void WritePng(const fs::path& file, int w, int h, const std::vector<std::uint8_t>& rgba) {
  // PNG stores its integers with the highest byte first, so 2 becomes 0, 0, 0, 2.
  auto be32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A chunk is the data length, a four-letter type, the data and a CRC. The length counts the data
  // alone, whereas the CRC covers type and data but not the length.
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(png, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    be32(png, Crc32(body));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter and interlace method.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  std::vector<std::uint8_t> raw;
  // Each row of w * 4 bytes is preceded by its own filter byte, so a 2 by 2 picture gives 2 * (1 +
  // 8) = 18 raw bytes.
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgba.begin() + y * w * 4, rgba.begin() + (y + 1) * w * 4);
  }
  // The Adler-32 checksum that ends a zlib stream, taken over the uncompressed bytes. It starts
  // with a = 1 and reduces both sums modulo 65521.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // Two bytes of zlib header, then 1 for a final stored block, then the block length and its
  // bitwise complement, both low byte first. The length has 16 bits, so the raw data must not
  // exceed 65535 bytes.
  std::vector<std::uint8_t> z = {0x78, 0x01, 0x01, std::uint8_t(raw.size()), std::uint8_t(raw.size() >> 8),
                                 std::uint8_t(~raw.size()), std::uint8_t(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  be32(z, (b << 16) | a);
  chunk("IDAT", z);
  chunk("IEND", {});
  // The temporary stream closes at the end of the statement, so the file is complete before a test
  // reads it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Gives each test a small project on disk: a mesh, a picture and trimesh data built from that
// mesh, with scenes in a sibling folder so that references have to climb out through "..".
class AssetScene : public ::testing::Test {
 protected:
  host::HeadlessHost host;
  // One folder per test process: ctest runs this fixture's tests side by side.
  fs::path root = fs::temp_directory_path() / ("solvane_asset_scene_test-" + std::to_string(getpid()));

  void SetUp() override {
    host::Log::SetEchoToStderr(false);
    // The scenes name their components by type strings, so the types are registered before a scene
    // is read.
    RegisterEngineTypes();
    // A run that was cut short may have left a folder under the same process number.
    fs::remove_all(root);
    fs::create_directories(root / "scenes");
    fs::create_directories(root / "meshes");
    Write(root / "project.json", "{}");
    // One triangle on three vertices; OBJ faces count vertices from 1. The load test relies on
    // these counts.
    Write(root / "meshes" / "tri.obj", "v 0 0 0\nv 0 0 1\nv 1 0 0\nf 1 2 3\n");
    WritePng(root / "meshes" / "tex.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    auto mesh = std::make_shared<host::Mesh>();
    std::string error;
    ASSERT_TRUE(host::ObjFile::Load(root / "meshes" / "tri.obj", *mesh, error)) << error;
    SVTrimeshData d;
    d.mesh = mesh;
    // The data file is produced by the engine's own build and save, so it matches what the loader
    // reads. A failed assertion here ends the setup and the test body does not run.
    d.CreateFromMesh(nullptr);
    ASSERT_TRUE(d.Save((root / "meshes" / "tri.svtm").string(), error)) << error;
  }
  void TearDown() override { fs::remove_all(root); }

  static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

  // The references are pasted in as raw JSON, so a caller can pass an object, a bare string or
  // something malformed. Both objects use the same dataRef, which lets a test check sharing.
  std::string Scene(const std::string& meshRef, const std::string& dataRef, const std::string& texRef) {
    return R"({"objects": [
      {"name": "A", "components": [
        {"type": "host.MeshDisplay", "fields": {"mesh": )" + meshRef + R"(,
          "materials": [{"name": "m", "texture": )" + texRef + R"(}]}},
        {"type": "SV.SVTrimeshCollider", "fields": {"data": )" + dataRef + R"(}}]},
      {"name": "B", "components": [{"type": "SV.SVTrimeshCollider", "fields": {"data": )" + dataRef + R"(}}]}]})";
  }
  std::unique_ptr<host::Scene> Load(const std::string& text, std::string& error) {
    // Written inside scenes, which makes "../meshes" resolve to the folder filled in SetUp. Each
    // call overwrites the previous scene.
    fs::path file = root / "scenes" / "a.scene.json";
    Write(file, text);
    return host::ReadSceneFile(file.string(), "a", 0, error);
  }
};

TEST_F(AssetScene, ReferencesLoadRelativeToTheSceneAndWriteBack) {
  std::string error;
  auto scene = Load(Scene(R"({"asset": "../meshes/tri.obj"})", R"({"asset": "../meshes/tri.svtm"})",
                          R"({"asset": "../meshes/tex.png"})"),
                    error);
  ASSERT_TRUE(scene) << error;
  std::vector<SVTrimeshCollider*> meshes;
  host::MeshDisplay* display = nullptr;
  for (host::SceneObject* o : scene->GetRootObjects()) {
    meshes.push_back(o->GetComponent<SVTrimeshCollider>());
    if (!display) display = o->GetComponent<host::MeshDisplay>();
  }
  ASSERT_EQ(meshes.size(), 2u);
  ASSERT_TRUE(meshes[0]->data);
  EXPECT_EQ(meshes[0]->data, meshes[1]->data);  // one file, one shared asset
  EXPECT_EQ(meshes[0]->data->triangles.size(), 1u);
  ASSERT_TRUE(display && display->sharedMesh());
  EXPECT_EQ(display->sharedMesh()->vertexCount(), 3);
  ASSERT_TRUE(display->sharedMaterial() && display->sharedMaterial()->mainTexture);
  EXPECT_EQ(display->sharedMaterial()->mainTexture->width(), 2);

  // Writing must give back the reference text as it was read, not the contents of the asset. The
  // second object's collider is checked as well, since it shares its data with the first.
  host::Json written = host::Json::parse(host::WriteSceneJson(*scene));
  const host::Json& fields = written["objects"][0]["components"][0]["fields"];
  EXPECT_EQ(fields["mesh"]["asset"], "../meshes/tri.obj");
  EXPECT_EQ(fields["materials"][0]["texture"]["asset"], "../meshes/tex.png");
  EXPECT_EQ(written["objects"][1]["components"][0]["fields"]["data"]["asset"], "../meshes/tri.svtm");
}

TEST_F(AssetScene, BadReferencesAreRefusedWithFieldAndReason) {
  // Valid references for the other slots, so that each case breaks just one thing.
  const std::string okMesh = R"({"asset": "../meshes/tri.obj"})", okData = R"({"asset": "../meshes/tri.svtm"})",
                    okTex = R"({"asset": "../meshes/tex.png"})";
  // A vertex line with two coordinates instead of three, and a data file that stops after its
  // first four bytes. The latter gets past the magic check and fails as truncated, unlike the OBJ
  // file passed as data.
  Write(root / "meshes" / "bad.obj", "v 0 0\n");
  Write(root / "meshes" / "bad.svtm", "SVTM");
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  // From scenes, "../../elsewhere.svtm" lands one level above the project folder. The third column
  // is a piece of the message that tells this failure from the others.
  const Case cases[] = {
      {"missing data file", Scene(okMesh, R"({"asset": "../meshes/none.svtm"})", okTex), "cannot open"},
      {"truncated data file", Scene(okMesh, R"({"asset": "../meshes/bad.svtm"})", okTex), "truncated"},
      {"data file of another kind", Scene(okMesh, R"({"asset": "../meshes/tri.obj"})", okTex), "magic"},
      {"bad OBJ", Scene(R"({"asset": "../meshes/bad.obj"})", okData, okTex), "line 1"},
      {"leaves the project", Scene(okMesh, R"({"asset": "../../elsewhere.svtm"})", okTex), "leaves the folder"},
      {"absolute path", Scene(okMesh, R"({"asset": "/etc/hosts"})", okTex), "relative"},
      {"not a reference", Scene(okMesh, R"("tri.svtm")", okTex), "expected null or"},
      {"extra member", Scene(okMesh, R"({"asset": "../meshes/tri.svtm", "x": 1})", okTex), "expected {"},
      {"picture that is not one", Scene(okMesh, okData, R"({"asset": "../meshes/tri.obj"})"), "tri.obj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Load(c.text, error));
    // A message has to name the scene file and the field besides the reason, or a user could not
    // find the bad reference.
    EXPECT_NE(error.find("a.scene.json"), std::string::npos) << error;
    EXPECT_NE(error.find("field"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace SV

namespace SV {
namespace {

// The example scene: spheres, boxes and wheels dropped or rolled into the
// committed bowl end up resting in its bottom, none through the mesh.
TEST(BowlScene, BodiesTumbleIntoTheBottomAndStayAboveTheMesh) {
  host::HeadlessHost host;
  host::Log::SetEchoToStderr(false);
  RegisterEngineTypes();
  std::string error;
  ASSERT_TRUE(host.app().LoadSceneFile(std::string(SOLVANE_ASSETS_DIR) + "/scenes/bowl.scene.json", &error)) << error;
  // Gives the bodies 500 fixed steps to fall, collide and settle before anything is measured.
  host.Step(500);
  auto bodies = host::SceneObject::FindObjectsOfType<SVRigidbody>();
  // Tied to the committed scene: adding or removing a body there means changing this number.
  ASSERT_EQ(bodies.size(), 28u);
  for (SVRigidbody* b : bodies) {
    Vec3 p = b->transform().position();
    // The bowl is a paraboloid with height 6 * r * r / 100, so a body 5 away from the centre has
    // the surface at 1.5 below it.
    float floor = 6.0f * (p.x * p.x + p.z * p.z) / 100.0f;  // the bowl's surface under the body
    // Balls and crates are at least 0.8 thick, a wheel lying flat 0.3.
    float half = b->sceneObject().GetComponent<SVWheelCollider>() ? 0.12f : 0.35f;
    // The limits lie a little under half the smallest thickness, 0.35 against 0.4 and 0.12 against
    // 0.15, which leaves room for slight penetration. A body that fell through the mesh ends up
    // far below them.
    EXPECT_GT(p.y, floor + half) << b->sceneObject().name;
    EXPECT_LT(p.y, floor + 2.5f) << b->sceneObject().name;   // and lies in the pile, not on the rim
    // The pile need not be motionless; a speed under 1 is enough to count as settled.
    EXPECT_LT(b->velocities.current.linear.magnitude(), 1.0f) << b->sceneObject().name;
  }
}

}  // namespace
}  // namespace SV
