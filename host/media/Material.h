#pragma once
// Surface description of a mesh display: colour, an optional texture and the
// shading the renderer uses. Shared between displays unless a display asks
// for its own copy (MeshDisplay::materials()).
#include <memory>
#include <string>

#include "host/math/Color.h"
#include "host/media/Texture.h"

namespace host {

enum class Shading { Lit, Unlit };

class Material {
 public:
  Material() = default;
  explicit Material(const Color& c, std::string name_ = {}) : name(std::move(name_)), color(c) {}

  std::string name;
  Color color = Color::white();
  std::shared_ptr<Texture> mainTexture;
  Shading shading = Shading::Lit;

  // Copy with the same settings, named "<name> (Instance)".
  std::shared_ptr<Material> Instance() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    return m;
  }
};

}  // namespace host
