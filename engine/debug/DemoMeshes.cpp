/*
 * Builds the demo geometry in code as vertex and index tables and turns it into host meshes. The
 * basket and blob tables are computed by MakeBasket and MakeBunny inside function-local statics,
 * so the first accessor call pays for them and later calls return references to the same data.
 * Each mesh builder reads its tables into a fresh mesh, and the functions that take an
 * ISVUtilsEditor hand such meshes to CreateAsset with their path. Winding matters throughout: a
 * triangle's front is the side that Cross(b - a, c - a) points to.
 */
#include "engine/debug/DemoMeshes.h"

#include <cmath>

#include "engine/debug/ISVUtilsEditor.h"
#include "host/media/Mesh.h"

namespace SV {
namespace {

// Three floats per vertex, with vertices and normals in step. No corner is shared, so indices
// simply count 0, 1, 2 and so on.
struct BasketTables {
  std::vector<float> vertices, normals;
  std::vector<int> indices;
};

// An open box that widens upwards: a 3 x 3 floor at z = 0 and four walls of
// 6 x 3 quads, every triangle with its own three vertices and its normal
// facing into the basket (right-handed z-up frame, counter-clockwise fronts).
BasketTables MakeBasket() {
  // FLOOR and RIM are half widths: the floor is 2.4 across and the opening 3.2.
  constexpr float FLOOR = 1.2f, RIM = 1.6f, DEPTH = 1.2f;
  BasketTables t;
  auto addTriangle = [&t](Vec3 a, Vec3 b, Vec3 c, const Vec3& inward) {
    Vec3 n = Vec3::Cross(b - a, c - a);
    // Callers need not care about corner order: a triangle facing away from inward has two corners
    // swapped, and its normal is negated to match the new winding.
    if (Vec3::Dot(n, inward) < 0) {
      std::swap(b, c);
      n = n * -1.0f;
    }
    n = n.normalized();
    for (const Vec3& p : {a, b, c}) {
      t.vertices.insert(t.vertices.end(), {p.x, p.y, p.z});
      t.normals.insert(t.normals.end(), {n.x, n.y, n.z});
      t.indices.push_back(int(t.indices.size()));
    }
  };
  // A grid of quads over the patch p(s, t) = lerp(lerp(a, b, s), lerp(c, d, s), t).
  auto addPatch = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, int nu, int nv, const Vec3& inward) {
    // Grid point (i, j): s runs along the edges a-b and c-d, u from the first edge to the second.
    // Neighbouring quads evaluate the same formula at a common corner, so their positions agree
    // exactly and the patch has no cracks.
    auto at = [&](int i, int j) {
      float s = float(i) / float(nu), u = float(j) / float(nv);
      Vec3 bottom = a + (b - a) * s, top = c + (d - c) * s;
      return bottom + (top - bottom) * u;
    };
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        addTriangle(at(i, j), at(i + 1, j), at(i + 1, j + 1), inward);
        addTriangle(at(i, j), at(i + 1, j + 1), at(i, j + 1), inward);
      }
  };
  // The floor gives 3 * 3 * 2 = 18 triangles and each wall 6 * 3 * 2 = 36, so 18 + 4 * 36 = 162
  // triangles with 486 vertices.
  addPatch({-FLOOR, -FLOOR, 0}, {FLOOR, -FLOOR, 0}, {-FLOOR, FLOOR, 0}, {FLOOR, FLOOR, 0}, 3, 3, {0, 0, 1});
  const Vec3 corner[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    const Vec3 c0 = corner[k], c1 = corner[(k + 1) % 4];
    // The negated sum of two neighbouring corners points from their wall to the axis: for k = 0,
    // (-1, -1) and (1, -1) give (0, 2), which is inward for the wall on the negative y side.
    const Vec3 inward = (c0 + c1) * -1.0f;
    addPatch(c0 * FLOOR, c1 * FLOOR, c0 * RIM + Vec3{0, 0, DEPTH}, c1 * RIM + Vec3{0, 0, DEPTH}, 6, 3, inward);
  }
  return t;
}

const BasketTables& Basket() {
  static const BasketTables tables = MakeBasket();
  return tables;
}

struct BunnyTables {
  std::vector<Vec3> vertices;
  std::vector<int> indices;
};

// A closed blob with a head, two ears, a tail and a flat underside: a sphere
// of 11 rings of 41 vertices and two poles, pushed out along bumps.
BunnyTables MakeBunny() {
  constexpr int RINGS = 11, SEGMENTS = 41;
  constexpr float PI = 3.14159265f;
  BunnyTables t;
  std::vector<Vec3> unit;
  unit.push_back({0, 1, 0});
  for (int k = 1; k <= RINGS; ++k) {
    // Dividing by RINGS + 1 keeps the rings off the poles: they lie every 15 degrees, from 15 to
    // 165.
    float theta = PI * float(k) / float(RINGS + 1);
    for (int j = 0; j < SEGMENTS; ++j) {
      float phi = 2.0f * PI * float(j) / float(SEGMENTS);
      unit.push_back({std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)});
    }
  }
  unit.push_back({0, -1, 0});
  const int bottom = int(unit.size()) - 1;
  // Index of vertex j on ring k, with k from 1 and the top pole at 0. The modulo closes the seam
  // without duplicate vertices: ring(1, 41) is ring(1, 0) = 1, and ring(2, 0) is 42.
  auto ring = [](int k, int j) { return 1 + (k - 1) * SEGMENTS + (j % SEGMENTS); };
  // Triangles face outwards: the host's front is the side of Cross(b - a, c - a).
  auto addTriangle = [&](int a, int b, int c) {
    // Winding is decided on the unit sphere, where the sum of the corners points away from the
    // centre. This needs unit to be still undeformed; the bumps only move the vertices afterwards
    // and leave the indices alone.
    Vec3 n = Vec3::Cross(unit[b] - unit[a], unit[c] - unit[a]);
    if (Vec3::Dot(n, unit[a] + unit[b] + unit[c]) < 0) std::swap(b, c);
    t.indices.insert(t.indices.end(), {a, b, c});
  };
  // Each segment adds one triangle at either pole and two for each of the 10 gaps between rings:
  // 22 * 41 = 902.
  for (int j = 0; j < SEGMENTS; ++j) {
    addTriangle(0, ring(1, j), ring(1, j + 1));
    for (int k = 1; k < RINGS; ++k) {
      addTriangle(ring(k, j), ring(k + 1, j), ring(k + 1, j + 1));
      addTriangle(ring(k, j), ring(k + 1, j + 1), ring(k, j + 1));
    }
    addTriangle(bottom, ring(RINGS, j + 1), ring(RINGS, j));
  }
  struct Bump {
    Vec3 direction;
    float height, width;
  };
  const Bump bumps[] = {{Vec3{0.8f, 0.6f, 0.0f}.normalized(), 0.45f, 0.45f},    // head
                        {Vec3{0.3f, 1.0f, 0.25f}.normalized(), 0.9f, 0.3f},     // ears
                        {Vec3{0.3f, 1.0f, -0.25f}.normalized(), 0.9f, 0.3f},
                        {Vec3{-1.0f, 0.25f, 0.0f}.normalized(), 0.2f, 0.35f}};  // tail
  for (const Vec3& d : unit) {
    float r = 1.0f;
    // Each bump adds its full height in its own direction and falls off as a Gaussian; at a
    // distance of width it still adds height / e, about 0.33 for an ear. Contributions add up, so
    // neighbouring bumps blend smoothly.
    for (const Bump& b : bumps) r += b.height * std::exp(-(d - b.direction).sqrMagnitude() / (b.width * b.width));
    // The stretched sphere would reach down to y = -0.45 at the bottom pole; the clamp below lifts
    // that to -0.3.
    Vec3 p = Vec3{d.x * 0.6f, d.y * 0.45f, d.z * 0.42f} * r;
    p.y = std::max(p.y, -0.3f);  // sits flat
    t.vertices.push_back(p);
  }
  return t;
}

const BunnyTables& Bunny() {
  static const BunnyTables tables = MakeBunny();
  return tables;
}

// Renames the mesh it is given, not a copy, and returns it so that a builder call can be wrapped
// in place.
std::shared_ptr<host::Mesh> Named(std::shared_ptr<host::Mesh> mesh, const char* name) {
  mesh->name = name;
  return mesh;
}

std::string AssetPath(const char* name) { return std::string(DemoMeshes::MESH_FOLDER) + name + ".asset"; }

void Store(ISVUtilsEditor& utilsEditor, std::shared_ptr<host::Mesh> mesh, const char* name) {
  utilsEditor.CreateAsset(mesh, AssetPath(name));
}

}  // namespace

const std::vector<float>& DemoMeshes::basket_normals() { return Basket().normals; }
const std::vector<float>& DemoMeshes::basket_vertices() { return Basket().vertices; }
const std::vector<int>& DemoMeshes::basket_indices() { return Basket().indices; }
const std::vector<Vec3>& DemoMeshes::bunny_vertices() { return Bunny().vertices; }
const std::vector<int>& DemoMeshes::bunny_indices() { return Bunny().indices; }

// The corner order makes the normal point up: Cross((0, 0, 10), (10, 0, 10)) is (0, 100, 0).
const std::vector<Vec3>& DemoMeshes::oneTriangle_vertices() {
  static const std::vector<Vec3> v{{-5, 1, -5}, {-5, 1, 5}, {5, 1, 5}};
  return v;
}

const std::vector<int>& DemoMeshes::oneTriangle_indices() {
  static const std::vector<int> i{0, 1, 2};
  return i;
}

std::shared_ptr<host::Mesh> DemoMeshes::CreateSmoothMesh(const std::vector<Vec3>& vertices,
                                                         const std::vector<int>& indices) {
  auto mesh = std::make_shared<host::Mesh>();
  mesh->SetVertices(vertices);
  mesh->SetTriangles(indices);
  mesh->RecalculateNormals();
  return mesh;
}

std::shared_ptr<host::Mesh> DemoMeshes::CreateHardMesh(const std::vector<Vec3>& vertices,
                                                       const std::vector<int>& indices) {
  std::vector<Vec3> v;
  std::vector<int> tris;
  v.reserve(indices.size());
  tris.reserve(indices.size());
  // Leftover indices that make no whole triangle are dropped: 7 indices give 6 vertices. An index
  // outside the vertex table yields a default Vec3 instead of a read past its end, so the new
  // index k + c still matches its vertex.
  for (std::size_t k = 0; k + 2 < indices.size(); k += 3)
    for (std::size_t c = 0; c < 3; ++c) {
      const int index = indices[k + c];
      v.push_back(index >= 0 && std::size_t(index) < vertices.size() ? vertices[std::size_t(index)] : Vec3{});
      tris.push_back(int(k + c));
    }
  auto mesh = std::make_shared<host::Mesh>();
  mesh->SetVertices(std::move(v));
  mesh->SetTriangles(std::move(tris));
  mesh->RecalculateNormals();
  return mesh;
}

void DemoMeshes::CreatePyramid(std::vector<Vec3>& vertices, const Vec3& offset, std::vector<int>& triangles) {
  const Vec3 a = Vec3{0, 0.03f, 0} + offset;
  const Vec3 b0 = Vec3{-0.03f, 0, -0.03f} + offset, b1 = Vec3{0.03f, 0, -0.03f} + offset;
  const Vec3 b2 = Vec3{0.03f, 0, 0.03f} + offset, b3 = Vec3{-0.03f, 0, 0.03f} + offset;
  // Indices start at the current vertex count, so several pyramids can share one vertex array; the
  // second one starts at 12.
  const int first = int(vertices.size());
  // The apex and the base corners are repeated for each face, so recalculated normals stay flat
  // per side. The order base, apex, next base faces outwards.
  vertices.insert(vertices.end(), {b0, a, b1, b1, a, b2, b2, a, b3, b3, a, b0});
  for (int i = 0; i < 12; ++i) triangles.push_back(first + i);
}

std::shared_ptr<host::Mesh> DemoMeshes::BasketGeom() {
  const std::vector<float>& v = basket_vertices();
  const std::vector<float>& n = basket_normals();
  const std::vector<int>& idx = basket_indices();
  const std::size_t count = v.size() / 3;
  std::vector<Vec3> vertices(count), normals(count);
  for (std::size_t i = 0; i < count; ++i) {
    vertices[i] = LH_YUP({v[3 * i], v[3 * i + 1], v[3 * i + 2]});
    // Normals go through the same axis swap as positions and need no sign change: the floor's (0,
    // 0, 1) becomes (0, 1, 0).
    normals[i] = LH_YUP({n[3 * i], n[3 * i + 1], n[3 * i + 2]});
  }
  // Swapping two axes mirrors the frame, so every triangle turns round.
  std::vector<int> floor, walls;
  for (std::size_t k = 0; k + 2 < idx.size(); k += 3) {
    const int a = idx[k], b = idx[k + 1], c = idx[k + 2];
    // Height is y after the conversion. Wall rows lie at 0, 0.4, 0.8 and 1.2, so a wall triangle
    // has at least one corner above the 0.1 limit and cannot be taken for floor.
    const bool isFloor = vertices[a].y <= 0.1f && vertices[b].y <= 0.1f && vertices[c].y <= 0.1f;
    (isFloor ? floor : walls).insert((isFloor ? floor : walls).end(), {a, c, b});
  }
  auto mesh = std::make_shared<host::Mesh>();
  mesh->name = "BasketGeom";
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  // Sub-mesh 0 is the floor and 1 the walls, so the two can be given different materials.
  mesh->SetSubMeshCount(2);
  mesh->SetTriangles(std::move(floor), 0);
  mesh->SetTriangles(std::move(walls), 1);
  return mesh;
}

std::shared_ptr<host::Mesh> DemoMeshes::TerrainMesh() {
  auto mesh = std::make_shared<host::Mesh>();
  mesh->name = "ground";
  mesh->SetVertices({{-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500}});
  // Texture coordinates equal x and z, so one texture unit covers one unit of ground.
  mesh->SetUV({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}});
  // Both triangles are wound to face up.
  mesh->SetTriangles({0, 2, 1, 0, 3, 2});
  mesh->RecalculateNormals();
  return mesh;
}

std::shared_ptr<host::Mesh> DemoMeshes::OneTriangle() {
  return Named(CreateSmoothMesh(oneTriangle_vertices(), oneTriangle_indices()), "OneTriangle");
}

std::shared_ptr<host::Mesh> DemoMeshes::Pyramids() {
  std::vector<Vec3> vertices;
  std::vector<int> lists[3];
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      // The pyramids at (1, 0) and (0, 1) get sub-meshes of their own; the other seven share
      // sub-mesh 0, which therefore holds 84 indices.
      const int subMesh = (i == 1 && j == 0) ? 1 : (i == 0 && j == 1) ? 2 : 0;
      CreatePyramid(vertices, Vec3{float(i), 0, float(j)}, lists[subMesh]);
    }
  auto mesh = std::make_shared<host::Mesh>();
  mesh->name = "pyramids";
  mesh->SetVertices(std::move(vertices));
  mesh->SetSubMeshCount(3);
  for (int s = 0; s < 3; ++s) mesh->SetTriangles(std::move(lists[s]), s);
  mesh->RecalculateNormals();
  return mesh;
}

void DemoMeshes::CreateBasketGeom(ISVUtilsEditor& utilsEditor) { Store(utilsEditor, BasketGeom(), "BasketGeom"); }

// Stores the same shape twice: the smooth mesh keeps the 453 shared vertices, the flat one has 902
// * 3 = 2706.
void DemoMeshes::CreateBunny(ISVUtilsEditor& utilsEditor) {
  Store(utilsEditor, Named(CreateSmoothMesh(bunny_vertices(), bunny_indices()), "BunnySmooth"), "BunnySmooth");
  Store(utilsEditor, Named(CreateHardMesh(bunny_vertices(), bunny_indices()), "Bunny"), "Bunny");
}

void DemoMeshes::CreateTerrainMesh(ISVUtilsEditor& utilsEditor) {
  Store(utilsEditor, TerrainMesh(), "ground");
}

void DemoMeshes::CreateOneTriangle(ISVUtilsEditor& utilsEditor) {
  Store(utilsEditor, OneTriangle(), "OneTriangle");
}

void DemoMeshes::CreatePyramids(ISVUtilsEditor& utilsEditor) {
  Store(utilsEditor, Pyramids(), "pyramids");
}

// Stores six assets, as CreateBunny writes two.
void DemoMeshes::CreateAll(ISVUtilsEditor& utilsEditor) {
  CreateBasketGeom(utilsEditor);
  CreateBunny(utilsEditor);
  CreateTerrainMesh(utilsEditor);
  CreateOneTriangle(utilsEditor);
  CreatePyramids(utilsEditor);
}

}  // namespace SV
