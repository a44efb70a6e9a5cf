#pragma once
// Scene-file kinds for meshes and materials held by components.
//
// A mesh field is null, the name of a library mesh ("Cube", or one registered
// with MeshLibrary), {"asset": "MESH.obj"} (a Wavefront OBJ file relative to
// the scene file's folder, see AssetRef.h), or the mesh written inline
// (MeshJson). A material is null or {"name": ..., "color": [r, g, b, a],
// "shading": "Lit" | "Unlit", "texture": "textures/x.png" (under the assets
// folder) or {"asset": "PICTURE.png"} (relative to the scene file)}. A sprite is null, the path of a picture under
// the assets folder (the whole picture), or {"texture": path, "rect": [x, y,
// w, h], "pivot": [x, y]}; sprites of pictures made in code are written as null.
// Clones share the same mesh and material objects, as clones of a shown
// object do; a clone that wants its own asks for it (MeshDisplay).
#include <memory>

#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/scene/FieldInfo.h"

namespace host {

template <>
struct FieldTraits<std::shared_ptr<Mesh>> {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<Mesh>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<Mesh>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<Mesh>& from, std::shared_ptr<Mesh>& to, const FieldContext&) { to = from; }
};

// A texture field is null or {"asset": "PICTURE.png"} (relative to the scene
// file's folder, see AssetRef.h); textures made in code are written as null.
template <>
struct FieldTraits<std::shared_ptr<Texture>> {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<Texture>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<Texture>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<Texture>& from, std::shared_ptr<Texture>& to, const FieldContext&) {
    to = from;
  }
};

template <>
struct FieldTraits<std::shared_ptr<Material>> {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<Material>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<Material>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<Material>& from, std::shared_ptr<Material>& to, const FieldContext&) {
    to = from;
  }
};

template <>
struct FieldTraits<std::shared_ptr<Sprite>> {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<Sprite>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<Sprite>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<Sprite>& from, std::shared_ptr<Sprite>& to, const FieldContext&) {
    to = from;
  }
};

}  // namespace host
