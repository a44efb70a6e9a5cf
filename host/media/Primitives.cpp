/*
 * Builds simple shapes by computing vertices and triangle indices directly. Each shape function
 * fills a Builder, whose Finish hands the arrays to a Mesh; the sphere and both capsules share
 * RoundBody. Triangles are ordered so that the cross product of their first two edges, (b - a) x
 * (c - a), points out of the front, and new shapes must keep to this. Make picks a shape by type
 * with default detail, Shared keeps one mesh per type, and Parse relies on Name so the two agree
 * on spelling.
 */
#include "host/media/Primitives.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host {

namespace {

// Collects one mesh. v, n and uv run in parallel, one entry per vertex, and t holds three indices
// into them per triangle. Add is the way to keep the three in step. Finish moves the arrays out,
// so a Builder serves for one mesh and anything needed from v must be read before it.
struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;

  int Add(const Vec3& p, const Vec3& normal, const Vec2& texCoord) {
    v.push_back(p);
    n.push_back(normal);
    uv.push_back(texCoord);
    return static_cast<int>(v.size()) - 1;
  }
  void Tri(int a, int b, int c) { t.insert(t.end(), {a, b, c}); }

  Mesh Finish(const char* name) {
    Mesh m;
    m.name = name;
    m.SetVertices(std::move(v));
    m.SetNormals(std::move(n));
    m.SetUV(std::move(uv));
    m.SetTriangles(std::move(t));
    return m;
  }
};

// Rings of a round body along +y, from the top pole (ring 0) to the bottom
// pole, capSegments bands per half. Each ring has columns + 1 vertices (the
// seam is doubled for the texture). With a straight part the equator ring is
// doubled: the upper copy lifted by halfLength, the lower one lowered by it.
// Returns the index of the first vertex of the lower half.
int RoundBody(Builder& b, int columns, int capSegments, float radius, float halfLength, bool straightPart) {
  // With 8 bands per half, a plain body has 17 rings and the lower half starts at ring 8, the
  // equator. A body with a straight part has 18, rings 8 and 9 both being the equator, and its
  // lower half starts at ring 9.
  const int rings = straightPart ? 2 * (capSegments + 1) : 2 * capSegments + 1;
  const int lowerFirstRing = straightPart ? capSegments + 1 : capSegments;
  for (int r = 0; r < rings; ++r) {
    // Step in θ (0 at the top pole, π at the bottom); the doubled equator repeats π/2.
    int step = straightPart && r > capSegments ? r - 1 : r;
    // For 8 bands and a doubled equator, rings 8 and 9 both use step 8, which is π/2, and the last
    // ring, 17, uses step 16, which is π.
    float theta = 0.5f * Mathf::PI * step / capSegments;
    float st = std::sin(theta), ct = std::cos(theta);
    // The poles are set exactly because the sine of a float π is not quite zero, which would leave
    // the bottom ring slightly off the axis.
    if (r == 0) st = 0.0f, ct = 1.0f;
    if (r == rings - 1) st = 0.0f, ct = -1.0f;
    float offset = r < lowerFirstRing ? halfLength : -halfLength;
    for (int c = 0; c <= columns; ++c) {
      float phi = 2.0f * Mathf::PI * c / columns;
      Vec3 dir{st * std::cos(phi), ct, st * std::sin(phi)};
      // The offset runs along y only, so dir stays the right normal for both halves. The texture's
      // v falls evenly by ring number, not by distance along the surface.
      b.Add(dir * radius + Vec3{0, offset, 0}, dir,
            {static_cast<float>(c) / columns, 1.0f - static_cast<float>(r) / (rings - 1)});
    }
  }
  const int stride = columns + 1;
  for (int r = 0; r + 1 < rings; ++r) {
    for (int c = 0; c < columns; ++c) {
      int v00 = r * stride + c, v01 = v00 + 1, v10 = v00 + stride, v11 = v10 + 1;
      // Seen from outside these turn clockwise; the pole rows keep one triangle per cell.
      if (r != 0) b.Tri(v00, v01, v11);
      // In the top row v00 and v01 lie on the same pole point, and in the bottom row v10 and v11
      // do, so the skipped triangle would have no area.
      if (r + 1 != rings - 1) b.Tri(v00, v11, v10);
    }
  }
  return lowerFirstRing * stride;
}

// Rotation taking +y to +z that keeps the winding (a cyclic swap of axes).
Vec3 YToZ(const Vec3& p) { return {p.z, p.x, p.y}; }

}  // namespace

// Corners are not shared between faces, since each face needs its own flat normal and its own full
// 0..1 texture square.
Mesh Primitives::Cube() {
  Builder b;
  // Each face: outward normal n and in-plane axes u, v with Cross(u, v) = n.
  const std::array<std::array<Vec3, 3>, 6> faces{{
      {Vec3::right(), Vec3::up(), Vec3::forward()},
      {Vec3::left(), Vec3::forward(), Vec3::up()},
      {Vec3::up(), Vec3::forward(), Vec3::right()},
      {Vec3::down(), Vec3::right(), Vec3::forward()},
      {Vec3::forward(), Vec3::right(), Vec3::up()},
      {Vec3::back(), Vec3::up(), Vec3::right()},
  }};
  for (const auto& f : faces) {
    // For the right face c is (0.5, 0, 0), u is (0, 0.5, 0) and w is (0, 0, 0.5), so p0 is (0.5,
    // -0.5, -0.5) and p2 is (0.5, 0.5, 0.5).
    const Vec3 c = f[0] * 0.5f, u = f[1] * 0.5f, w = f[2] * 0.5f;
    int p0 = b.Add(c - u - w, f[0], {0, 0});
    int p1 = b.Add(c + u - w, f[0], {1, 0});
    int p2 = b.Add(c + u + w, f[0], {1, 1});
    int p3 = b.Add(c - u + w, f[0], {0, 1});
    b.Tri(p0, p1, p2);
    b.Tri(p0, p2, p3);
  }
  return b.Finish("Cube");
}

Mesh Primitives::Sphere(int longitudeSegments, int latitudeSegments) {
  Builder b;
  // latitudeSegments is halved with integer division because RoundBody counts bands per half: 16
  // gives 8, and an odd 5 gives 2, that is 4 bands in all.
  RoundBody(b, std::max(3, longitudeSegments), std::max(1, latitudeSegments / 2), 0.5f, 0.0f, false);
  return b.Finish("Sphere");
}

Mesh Primitives::Capsule(int longitudeSegments, int capSegments) {
  Builder b;
  // Radius 0.5 plus a half length of 0.5 puts the poles at y = 1 and y = -1.
  RoundBody(b, std::max(3, longitudeSegments), std::max(2, capSegments), 0.5f, 0.5f, true);
  return b.Finish("Capsule");
}

Mesh Primitives::StretchCapsule(int longitudeSegments, int capSegments) {
  Builder b;
  const int columns = std::max(3, longitudeSegments), caps = std::max(2, capSegments);
  // The straight part is asked for with length 0, so the two equator rings coincide but stay
  // separate vertices. The blend shapes pull them apart, and the cells between them become the
  // side wall.
  const int lowerStart = RoundBody(b, columns, caps, 0.5f, 0.0f, true);
  std::vector<Vec3> plus(b.v.size()), minus(b.v.size());
  for (std::size_t i = 0; i < b.v.size(); ++i) {
    b.v[i] = YToZ(b.v[i]);
    b.n[i] = YToZ(b.n[i]);
    // RoundBody emits the upper half first, so one index splits the halves: with 24 columns and 8
    // bands it is 9 * 25 = 225 of 450 vertices. After the rotation the upper half is the +z half.
    if (static_cast<int>(i) < lowerStart) plus[i] = Vec3{0, 0, 1};
    else minus[i] = Vec3{0, 0, -1};
  }
  Mesh m = b.Finish("StretchCapsule");
  // The order of these two calls fixes the shape indices that callers set weights for: 0 for +z, 1
  // for -z.
  m.AddBlendShape("StretchPositive", std::move(plus));
  m.AddBlendShape("StretchNegative", std::move(minus));
  return m;
}

Mesh Primitives::Cylinder(int segments) {
  Builder b;
  const int columns = std::max(3, segments);
  // Side: top ring then bottom ring, radial normals.
  for (int ring = 0; ring < 2; ++ring) {
    float y = ring == 0 ? 1.0f : -1.0f;
    for (int c = 0; c <= columns; ++c) {
      float phi = 2.0f * Mathf::PI * c / columns;
      Vec3 dir{std::cos(phi), 0.0f, std::sin(phi)};
      b.Add(dir * 0.5f + Vec3{0, y, 0}, dir, {static_cast<float>(c) / columns, ring == 0 ? 1.0f : 0.0f});
    }
  }
  const int stride = columns + 1;
  for (int c = 0; c < columns; ++c) {
    int v00 = c, v01 = c + 1, v10 = stride + c, v11 = stride + c + 1;
    b.Tri(v00, v01, v11);
    b.Tri(v00, v11, v10);
  }
  // Caps: a centre and their own ring with the cap's normal.
  for (int cap = 0; cap < 2; ++cap) {
    Vec3 normal = cap == 0 ? Vec3::up() : Vec3::down();
    // The cap's normal doubles as its centre point, because the caps lie at y = 1 and y = -1.
    int centre = b.Add(normal, normal, {0.5f, 0.5f});
    int first = static_cast<int>(b.v.size());
    for (int c = 0; c < columns; ++c) {
      float phi = 2.0f * Mathf::PI * c / columns;
      Vec3 p{0.5f * std::cos(phi), normal.y, 0.5f * std::sin(phi)};
      b.Add(p, normal, {0.5f + std::cos(phi) * 0.5f, 0.5f + std::sin(phi) * 0.5f});
    }
    for (int c = 0; c < columns; ++c) {
      // Cap rings have no doubled seam, so the last cell wraps to the first vertex: with 24
      // columns, c = 23 pairs first + 23 with first + 0.
      int a = first + c, d = first + (c + 1) % columns;
      // The two caps face opposite ways, so the same ring order has to be walked in reverse for
      // one of them.
      if (cap == 0) b.Tri(centre, d, a);
      else b.Tri(centre, a, d);
    }
  }
  return b.Finish("Cylinder");
}

// n cells need n + 1 vertices per side, so the default 10 gives 121 vertices and cells of size 1.
// More cells refine the grid without changing its extent.
Mesh Primitives::Plane(int cellsPerSide) {
  Builder b;
  const int n = std::max(1, cellsPerSide);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float u = static_cast<float>(i) / n, w = static_cast<float>(j) / n;
      b.Add({-5.0f + 10.0f * u, 0.0f, -5.0f + 10.0f * w}, Vec3::up(), {u, w});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // With n = 10, cell i = 2, j = 1 has p00 = 13, p10 = 14, p01 = 24 and p11 = 25.
      int p00 = j * (n + 1) + i, p10 = p00 + 1, p01 = p00 + n + 1, p11 = p01 + 1;
      b.Tri(p00, p01, p11);
      b.Tri(p00, p11, p10);
    }
  return b.Finish("Plane");
}

Mesh Primitives::Quad() {
  Builder b;
  int p0 = b.Add({-0.5f, -0.5f, 0}, Vec3::back(), {0, 0});
  int p1 = b.Add({0.5f, -0.5f, 0}, Vec3::back(), {1, 0});
  int p2 = b.Add({0.5f, 0.5f, 0}, Vec3::back(), {1, 1});
  int p3 = b.Add({-0.5f, 0.5f, 0}, Vec3::back(), {0, 1});
  // p0, p2, p1 rather than p0, p1, p2 turns the front towards -z, matching the normals.
  b.Tri(p0, p2, p1);
  b.Tri(p0, p3, p2);
  return b.Finish("Quad");
}

Mesh Primitives::Make(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return Cube();
    case PrimitiveType::Sphere: return Sphere();
    case PrimitiveType::Capsule: return Capsule();
    case PrimitiveType::Cylinder: return Cylinder();
    case PrimitiveType::Plane: return Plane();
    case PrimitiveType::Quad: return Quad();
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return Cube();
}

// Builds the mesh on first request and keeps it until the program ends. The enumerator's value is
// the index, so the array size must grow with PrimitiveType.
std::shared_ptr<Mesh> Primitives::Shared(PrimitiveType type) {
  static std::array<std::shared_ptr<Mesh>, 6> cache;
  auto& slot = cache[static_cast<std::size_t>(type)];
  if (!slot) slot = std::make_shared<Mesh>(Make(type));
  return slot;
}

// The match is exact, including case: "cube" gives nullopt. A new type must be added to this list
// as well as to Name.
std::optional<PrimitiveType> Primitives::Parse(std::string_view name) {
  for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder,
                          PrimitiveType::Plane, PrimitiveType::Quad})
    if (name == Name(t)) return t;
  return std::nullopt;
}

const char* Primitives::Name(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
  }
  return "Cube";
}

}  // namespace host
