// The eight procedural cars: every mesh is registered and well formed, faces
// point outwards, and the cars differ in size and shape.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/CarModels.h"
#include "game/GameTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/media/MeshDisplay.h"
#include "host/media/MeshJson.h"
#include "host/scene/SceneObject.h"

namespace game::test {
namespace {

// Part names are one-based while i is zero-based, so i = 0 looks up "Car1Body", "Car1Details",
// "Car1Wheels" and "Car1Wheel". The type registration runs before the first lookup.
TEST(CarModelsTest, EveryCarRegistersItsFourMeshesWithTheirSubMeshes) {
  RegisterGameTypes();
  for (int i = 0; i < kCarCount; ++i) {
    const std::string n = "Car" + std::to_string(i + 1);
    // One mesh name and the exact number of sub-meshes it must have.
    struct Part {
      std::string name;
      int subMeshes;
    };
    for (const Part& p : {Part{n + "Body", 1}, Part{n + "Details", 4}, Part{n + "Wheels", 2}, Part{n + "Wheel", 2}}) {
      SCOPED_TRACE(p.name);
      auto mesh = host::MeshLibrary::Find(p.name);
      // Fatal on purpose, because the lines below dereference the mesh.
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(mesh->subMeshCount(), p.subMeshes);
      for (int s = 0; s < p.subMeshes; ++s) EXPECT_GT(mesh->GetTriangles(s).size(), 0u) << "sub-mesh " << s;
      // One normal for each vertex, as the two lists are read by the same index.
      EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
    }
  }
}

TEST(CarModelsTest, BodiesAreClosedOutwardFacingShellsThatFitTheirInfo) {
  for (int i = 0; i < kCarCount; ++i) {
    SCOPED_TRACE(i);
    auto body = BuildCarBody(i);
    const CarInfo& info = GetCarInfo(i);
    // The divergence theorem: a closed shell with outward faces encloses a
    // positive volume (sum over faces of centroid . normal * area / 3).
    double volume = 0;
    // Each run of three vertices is taken as one triangle without an index list, so this holds
    // only while body meshes don't share vertices between faces. Each triangle adds the signed
    // volume of the tetrahedron it forms with the origin.
    const auto& v = body->vertices();
    for (std::size_t t = 0; t + 2 < v.size(); t += 3) {
      host::Vec3 c = host::Vec3::Cross(v[t + 1] - v[t], v[t + 2] - v[t]);
      volume += host::Vec3::Dot(v[t], c) / 6.0;
    }
    // The two factors of 0.3 make 0.09 of the bounding box. A car of 4 by 2 by 1.5 has a box of 12
    // and must enclose more than 1.08. A shell turned inside out sums to a negative volume and
    // fails too.
    EXPECT_GT(volume, 0.3 * info.length * info.width * info.height * 0.3);
    const host::Bounds& b = body->bounds();
    EXPECT_NEAR(b.size().z, info.length, 0.05f);
    EXPECT_LE(b.size().x, info.width + 0.01f);
    EXPECT_LE(b.max().y, info.height + 0.3f);  // a rear wing may rise above the roof
    for (const host::Vec3& w : info.wheels) {
      EXPECT_LT(std::fabs(w.z), info.length * 0.5f);
      EXPECT_FLOAT_EQ(w.y, info.wheelRadius) << "wheels stand on the ground";
    }
  }
}

// Each pair is compared once, since b starts after a.
TEST(CarModelsTest, TheEightCarsAreDistinctAtAGlance) {
  for (int a = 0; a < kCarCount; ++a)
    for (int b = a + 1; b < kCarCount; ++b) {
      const CarInfo &x = GetCarInfo(a), &y = GetCarInfo(b);
      // Wheel radii differ by little, so their difference counts four times: 0.03 between two
      // radii adds 0.12, which still needs more than 0.03 from the other sizes to pass.
      float d = std::fabs(x.length - y.length) + std::fabs(x.height - y.height) + std::fabs(x.width - y.width) +
                std::fabs(x.wheelRadius - y.wheelRadius) * 4;
      EXPECT_GT(d, 0.15f) << x.name << " and " << y.name << " have nearly the same proportions";
      EXPECT_NE(x.name, y.name);
    }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

TEST(CarModelsTest, ACarModelIsBuiltUnderAParentWithItsPaintableBodyAndFourWheels) {
  RegisterGameTypes();
  host::HeadlessHost host;
  host::SceneObject* root = host.Create("Car");
  // Index 4 is the fifth car, hence "Car5Body" below. The returned object is the body itself, not
  // the parent.
  host::SceneObject* body = BuildCarModel(root->transform(), 4);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->name, "Carbody");
  auto* display = body->GetComponent<host::MeshDisplay>();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->sharedMesh(), host::MeshLibrary::Find("Car5Body"));
  EXPECT_EQ(display->sharedMaterial()->color, GetCarInfo(4).paint);
  // The names stand in the order of CarInfo::wheels, because k indexes both.
  const char* wheels[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  for (int k = 0; k < 4; ++k) {
    host::SceneObject* w = host::SceneObject::Find(std::string("Car/") + wheels[k]);
    ASSERT_NE(w, nullptr) << wheels[k];
    EXPECT_EQ(w->transform().localPosition(), GetCarInfo(4).wheels[k]);
    // Every rim faces outwards: the wheel's +x points away from the car's centre line.
    EXPECT_GT(w->transform().right().x * w->transform().localPosition().x, 0.0f) << wheels[k];
  }
  EXPECT_NE(host::SceneObject::Find("Car/Details"), nullptr);
}

}  // namespace
}  // namespace game::test
