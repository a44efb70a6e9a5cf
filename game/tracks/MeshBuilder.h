#pragma once
// Gathers coloured triangles for one mesh: quads, boxes, cones, each with
// flat normals and vertex colours, then makes the host mesh in one go.
#include <memory>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Quat.h"
#include "host/math/Vec3.h"

namespace host {
class Mesh;
}

namespace game {

class MeshBuilder {
 public:
  // Corners in order around the quad.
  void Quad(const host::Vec3& a, const host::Vec3& b, const host::Vec3& c, const host::Vec3& d, const host::Color& color);
  void Triangle(const host::Vec3& a, const host::Vec3& b, const host::Vec3& c, const host::Color& color);
  // A box of a size at a centre, turned by a rotation; without its bottom face.
  void Box(const host::Vec3& centre, const host::Quat& rotation, const host::Vec3& size, const host::Color& color);
  // An upright cone (or pyramid with few sides) standing on its base centre.
  void Cone(const host::Vec3& base, float radius, float height, int sides, const host::Color& color);
  bool empty() const { return vertices_.empty(); }
  int vertexCount() const { return int(vertices_.size()); }
  std::shared_ptr<host::Mesh> Make(const char* name) const;

 private:
  std::vector<host::Vec3> vertices_;
  std::vector<host::Vec3> normals_;
  std::vector<host::Color> colors_;
  std::vector<int> triangles_;
};

}  // namespace game
