/*
 * Collects triangles in growing arrays and copies them into a mesh on request. Box and Cone are
 * made of Quad and Triangle calls, which append fresh vertices, so neighbouring faces share none
 * and keep hard edges.
 */
#include "game/tracks/MeshBuilder.h"

#include <cmath>

#include "host/media/Mesh.h"

namespace game {

using host::Vec3;

// Corner order sets the facing: the normal is (b - a) x (c - a), so a, b, c, d must run the same
// way round as in Box.
void MeshBuilder::Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const host::Color& color) {
  Vec3 n = Vec3::Cross(b - a, c - a).normalized();
  // When a, b and c lie on one line or coincide, the other half of the quad supplies the normal.
  if (n.sqrMagnitude() < 0.5f) n = Vec3::Cross(c - a, d - a).normalized();
  int base = int(vertices_.size());
  for (const Vec3& p : {a, b, c, d}) {
    vertices_.push_back(p);
    normals_.push_back(n);
    colors_.push_back(color);
  }
  triangles_.insert(triangles_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void MeshBuilder::Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const host::Color& color) {
  Vec3 n = Vec3::Cross(b - a, c - a).normalized();
  int base = int(vertices_.size());
  for (const Vec3& p : {a, b, c}) {
    vertices_.push_back(p);
    normals_.push_back(n);
    colors_.push_back(color);
  }
  triangles_.insert(triangles_.end(), {base, base + 1, base + 2});
}

void MeshBuilder::Box(const Vec3& centre, const host::Quat& r, const Vec3& size, const host::Color& color) {
  Vec3 x = r * Vec3{size.x * 0.5f, 0, 0}, y = r * Vec3{0, size.y * 0.5f, 0}, z = r * Vec3{0, 0, size.z * 0.5f};
  // Signs pick a corner: P(1, 1, -1) is right, top, back in the box's own axes.
  auto P = [&](float sx, float sy, float sz) { return centre + x * sx + y * sy + z * sz; };
  Quad(P(-1, 1, -1), P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), color);      // top
  Quad(P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1), P(1, -1, -1), color);  // back
  Quad(P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1), P(-1, -1, 1), color);      // front
  Quad(P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1), P(-1, -1, -1), color);  // left
  Quad(P(1, -1, -1), P(1, 1, -1), P(1, 1, 1), P(1, -1, 1), color);      // right
}

// Only the sloping sides are made, with no base disc. The order p0, tip, p1 turns the normals
// outwards; zero sides add nothing.
void MeshBuilder::Cone(const Vec3& base, float radius, float height, int sides, const host::Color& color) {
  Vec3 tip = base + Vec3{0, height, 0};
  for (int i = 0; i < sides; ++i) {
    float a0 = 6.2831853f * float(i) / float(sides), a1 = 6.2831853f * float(i + 1) / float(sides);
    Vec3 p0 = base + Vec3{std::cos(a0) * radius, 0, std::sin(a0) * radius};
    Vec3 p1 = base + Vec3{std::cos(a1) * radius, 0, std::sin(a1) * radius};
    Triangle(p0, tip, p1, color);
  }
}

// The builder keeps its arrays, so it can be added to and made again.
std::shared_ptr<host::Mesh> MeshBuilder::Make(const char* name) const {
  auto m = std::make_shared<host::Mesh>();
  m->name = name;
  m->SetVertices(vertices_);
  m->SetNormals(normals_);
  m->SetColors(colors_);
  m->SetTriangles(triangles_);
  return m;
}

}  // namespace game
