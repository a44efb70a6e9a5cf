/*
 * Checks the built-in shapes as geometry: winding, normals, enclosed volume, size and blend
 * shapes, and then their names and shared instances. A table supplies the shapes with their
 * expected figures, and two of the tests run through the whole of it. Both blend the vertices with
 * the weights from the table first, so a stretched capsule is measured in its stretched form.
 */
#include "host/media/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace host {
namespace {

struct Shape {
  const char* name;
  Mesh mesh;
  std::vector<float> weights;  // blend-shape weights to apply before checking
  bool closed;
  // Zero skips the comparison with a smooth volume. The coarsest sphere needs that: as an
  // octahedron it holds about 0.17, far below the 0.52 of a smooth ball.
  float volume;     // enclosed volume of the smooth shape (closed shapes)
  Vec3 min, max;    // expected bounds after blending
};

// Builds new meshes on each call. The volumes follow from a radius of 0.5: pi / 6 for a ball and
// pi * 0.25 per unit of cylinder length. The stretch weights 0.75 and 0.25 lengthen the ball by
// one unit in all, from z = -0.5 - 0.25 = -0.75 to 0.5 + 0.75 = 1.25.
std::vector<Shape> Shapes() {
  const float pi = Mathf::PI;
  return {
      {"Cube", Primitives::Cube(), {}, true, 1.0f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"Sphere", Primitives::Sphere(), {}, true, pi / 6.0f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"Capsule", Primitives::Capsule(), {}, true, pi * 0.25f + pi / 6.0f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"Cylinder", Primitives::Cylinder(), {}, true, pi * 0.25f * 2.0f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"Plane", Primitives::Plane(), {}, false, 0, {-5, 0, -5}, {5, 0, 5}},
      {"Quad", Primitives::Quad(), {}, false, 0, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {"StretchCapsule", Primitives::StretchCapsule(), {0.75f, 0.25f}, true, pi * 0.25f + pi / 6.0f,
       {-0.5f, -0.5f, -0.75f}, {0.5f, 0.5f, 1.25f}},
      {"Octahedron (coarsest sphere)", Primitives::Sphere(4, 2), {}, true, 0, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
  };
}

TEST(PrimitivesTest, FacesPointOutwardAndAgreeWithTheirNormals) {
  for (Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    const Mesh& m = s.mesh;
    ASSERT_GT(m.vertexCount(), 0);
    ASSERT_EQ(m.normals().size(), static_cast<std::size_t>(m.vertexCount()));
    ASSERT_EQ(m.uv().size(), static_cast<std::size_t>(m.vertexCount()));
    std::vector<Vec3> v, n;
    m.BlendedVertices(s.weights, v, &n);
    const std::vector<int> t = m.triangles();
    ASSERT_FALSE(t.empty());
    double volume = 0.0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
      const Vec3 &a = v[t[i]], &b = v[t[i + 1]], &c = v[t[i + 2]];
      // The length of this product is twice the triangle's area, and its direction is the side the
      // winding faces. A length near zero means a triangle without a usable direction, so that is
      // ruled out before normalizing.
      Vec3 face = Vec3::Cross(b - a, c - a);
      ASSERT_GT(face.magnitude(), 1e-7f) << "degenerate triangle " << i / 3;
      for (int k = 0; k < 3; ++k) {
        const Vec3& vn = n[t[i + k]];
        ASSERT_NEAR(vn.magnitude(), 1.0f, 1e-4f);
        // Smooth normals may lean away from the face, so the test only asks for less than 90
        // degrees between them.
        ASSERT_GT(Vec3::Dot(face.normalized(), vn), 0.0f) << "triangle " << i / 3 << " winds against its normals";
      }
      // Signed volume of the tetrahedron between the origin and this triangle. Over a closed
      // surface the parts outside it cancel, leaving the enclosed volume; with inward winding the
      // sum would be negative.
      volume += Vec3::Dot(a, Vec3::Cross(b, c)) / 6.0;
    }
    if (s.closed) {
      // A closed surface wound outward encloses a positive volume; a
      // faceted round shape a little less than the smooth one.
      EXPECT_GT(volume, 0.0);
      if (s.volume > 0) {
        // Flat facets cut inside the curved surface, so the upper limit leaves room for rounding
        // only, while the lower one allows a loss of 5 percent.
        EXPECT_LE(volume, s.volume * 1.0001);
        EXPECT_GE(volume, s.volume * 0.95);
      }
    }
  }
}

TEST(PrimitivesTest, BoundsMatchTheDocumentedSizes) {
  for (Shape& s : Shapes()) {
    SCOPED_TRACE(s.name);
    std::vector<Vec3> v;
    s.mesh.BlendedVertices(s.weights, v);
    Vec3 lo = v[0], hi = v[0];
    for (const Vec3& p : v) {
      lo = Vec3::Min(lo, p);
      hi = Vec3::Max(hi, p);
    }
    EXPECT_TRUE(Approx(lo, s.min, 1e-5f));
    EXPECT_TRUE(Approx(hi, s.max, 1e-5f));
    // The mesh's own bounds describe the resting vertices, so they match the table only where no
    // weights are applied.
    if (s.weights.empty()) {
      EXPECT_TRUE(Approx(s.mesh.bounds().min(), s.min, 1e-5f));
    }
  }
}

TEST(PrimitivesTest, StretchCapsuleRestsAsASphereAlongZ) {
  Mesh m = Primitives::StretchCapsule();
  EXPECT_EQ(m.blendShapeCount(), 2);
  EXPECT_TRUE(Approx(m.bounds().size(), Vec3(1, 1, 1), 1e-5f));
  // Each shape moves one half only, by one unit along its side of the axis.
  for (int i = 0; i < m.vertexCount(); ++i) {
    Vec3 d0 = m.GetBlendShape(0)->deltaVertices[i], d1 = m.GetBlendShape(1)->deltaVertices[i];
    float z = m.vertices()[i].z;
    if (z > 1e-6f) {
      EXPECT_EQ(d0, Vec3(0, 0, 1));
    }
    if (z < -1e-6f) {
      EXPECT_EQ(d1, Vec3(0, 0, -1));
    }
    // Exactly one of the two offsets is zero. That also holds for vertices at z near 0, which the
    // checks above pass over: each belongs to one half, never to both or neither.
    EXPECT_TRUE((d0 == Vec3()) != (d1 == Vec3()));
  }
}

TEST(PrimitivesTest, NamesParseAndSharedInstancesAreReused) {
  for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                          PrimitiveType::Plane, PrimitiveType::Quad}) {
    auto parsed = Primitives::Parse(Primitives::Name(t));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, t);
    // Compares the pointers, so a second call must return the very same mesh and not an equal
    // copy.
    EXPECT_EQ(Primitives::Shared(t), Primitives::Shared(t));
    EXPECT_EQ(Primitives::Shared(t)->name, Primitives::Name(t));
  }
  // Parsing is case-sensitive: "Cube" is a name, "cube" is not.
  EXPECT_FALSE(Primitives::Parse("cube").has_value());
  EXPECT_FALSE(Primitives::Parse("").has_value());
}

}  // namespace
}  // namespace host
