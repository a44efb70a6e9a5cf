/*
 * Converts mesh, texture, material and sprite fields to and from the JSON of scene files. Each
 * Read tells the accepted forms apart by JSON type, builds the result on the side and assigns it
 * to the field as its last step, so a failed read leaves the field as it was, while null clears
 * it. Mesh and texture files go through LoadSharedAsset with the loaders below, and a material
 * hands its asset-style texture to the texture Read. The Write methods look at where an object
 * came from to decide between a reference, a name, inline data and null.
 */
#include "host/media/MediaFields.h"


#include "host/media/MeshJson.h"
#include "host/media/ObjFile.h"
#include "host/scene/AssetRef.h"

namespace host {

const ValueType& FieldTraits<std::shared_ptr<Mesh>>::Type() {
  // A function-local static is built on the first call and lives until the program ends, so
  // callers may keep the returned reference.
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Mesh");
  return t;
}

namespace {
// Meshes in files are Wavefront OBJ.
const std::function<std::shared_ptr<Mesh>(const std::string&, std::string&)> LoadObj = [](const std::string& file,
                                                                                           std::string& error) {
  auto m = std::make_shared<Mesh>();
  // A null result signals failure to LoadSharedAsset's caller, which then reports the text left in
  // error.
  if (!ObjFile::Load(file, *m, error)) return std::shared_ptr<Mesh>();
  // The path is what makes the mesh Write give back an asset reference instead of the inline
  // vertices.
  m->assetPath = file;
  return m;
};

// Has the same signature as LoadObj, so both kinds of file can go through LoadSharedAsset.
const std::function<std::shared_ptr<Texture>(const std::string&, std::string&)> LoadPng = &Texture::LoadFile;
}  // namespace

bool FieldTraits<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, const FieldContext& c,
                                               FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (j.is_string()) {
    // A name stands for the library's own object, so fields that use the same name share one mesh.
    auto m = MeshLibrary::Find(j.get<std::string>());
    if (!m) return e.Fail("no mesh named \"" + j.get<std::string>() + "\"");
    v = std::move(m);
    return true;
  }
  // Must come before the plain object test: a reference is an object as well and would otherwise
  // be parsed as an inline mesh, where "asset" is an unknown member.
  if (IsAssetRef(j)) {
    std::filesystem::path file;
    if (!ResolveAssetRef(j, c, file, e)) return false;
    std::string error;
    auto m = LoadSharedAsset<Mesh>(file, LoadObj, error);
    if (!m) return e.Fail(error);
    v = std::move(m);
    return true;
  }
  if (j.is_object()) {
    // An inline mesh is private to this field; reading the same JSON twice gives two separate
    // meshes.
    auto m = std::make_shared<Mesh>();
    std::string error;
    if (!MeshJson::Read(j, *m, error)) return e.Fail(error);
    v = std::move(m);
    return true;
  }
  return e.Fail("expected null, a mesh name or a mesh object, got " + JsonTypeName(j));
}

// The order of the tests decides the form: a mesh with an assetPath is written as a reference even
// if it is also registered in the library, then comes the library name, and what has neither is
// written out in full. MeshDisplay::mesh() clears assetPath on its copies so that edited data
// takes the last route.
Json FieldTraits<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, const FieldContext& c) {
  if (!v) return nullptr;
  if (!v->assetPath.empty()) return WriteAssetRef(v->assetPath, c);
  std::string name = MeshLibrary::NameOf(v.get());
  if (!name.empty()) return name;
  return MeshJson::Write(*v);
}

const ValueType& FieldTraits<std::shared_ptr<Texture>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Texture");
  return t;
}

bool FieldTraits<std::shared_ptr<Texture>>::Read(const Json& j, std::shared_ptr<Texture>& v, const FieldContext& c,
                                                  FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  // Unlike a material's "texture", a plain string is not accepted here.
  if (!IsAssetRef(j)) return e.Fail("expected null or {\"asset\": \"PICTURE.png\"}, got " + JsonTypeName(j));
  std::filesystem::path file;
  if (!ResolveAssetRef(j, c, file, e)) return false;
  std::string error;
  auto tex = LoadSharedAsset<Texture>(file, LoadPng, error);
  if (!tex) return e.Fail(error);
  v = std::move(tex);
  return true;
}

Json FieldTraits<std::shared_ptr<Texture>>::Write(const std::shared_ptr<Texture>& v, const FieldContext& c) {
  // Only filePath counts for this kind of field; without one there is nothing to refer to and null
  // is written.
  if (!v || v->filePath.empty()) return nullptr;
  return WriteAssetRef(v->filePath, c);
}

const ValueType& FieldTraits<std::shared_ptr<Material>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Material");
  return t;
}

bool FieldTraits<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& v, const FieldContext& c,
                                                   FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (!j.is_object()) return e.Fail("expected null or a material object, got " + JsonTypeName(j));
  // A fresh material, so one shared with other objects is never changed behind their backs.
  auto m = v ? std::make_shared<Material>(*v) : std::make_shared<Material>();
  // Members left out keep the value copied from the field's present material, or the default of a
  // new one. Reading {"color": [1, 0, 0, 1]} over a lit material named "Road" gives a red one that
  // is still lit and still named "Road".
  for (const auto& [key, value] : j.items()) {
    if (key == "name") {
      if (!field_detail::ReadString(value, m->name, e)) {
        // Called once the failure has been recorded, to tie it to the member being read.
        e.In("name");
        return false;
      }
    } else if (key == "color") {
      if (!field_detail::ReadColor(value, m->color, e)) {
        e.In("color");
        return false;
      }
    } else if (key == "texture") {
      // An explicit null removes the texture, whereas leaving the member out keeps it.
      if (value.is_null()) {
        m->mainTexture.reset();
      } else if (IsAssetRef(value)) {
        // m is still a private copy, so changing its texture here does not touch the material the
        // field holds.
        if (!FieldTraits<std::shared_ptr<Texture>>::Read(value, m->mainTexture, c, e)) {
          e.In("texture");
          return false;
        }
      } else if (!value.is_string()) {
        // Tested before the last branch because get<std::string>() throws on a value that is not a
        // string.
        e.Fail("expected a picture path or null, got " + JsonTypeName(value));
        e.In("texture");
        return false;
      } else {
        std::string why;
        auto tex = Texture::LoadAsset(value.get<std::string>(), &why);
        if (!tex) {
          e.Fail(why);
          e.In("texture");
          return false;
        }
        m->mainTexture = std::move(tex);
      }
    } else if (key == "shading") {
      // Comparing a JSON value with text is false for other types, so a number or null also ends
      // in the error branch.
      if (value == "Lit") m->shading = Shading::Lit;
      else if (value == "Unlit") m->shading = Shading::Unlit;
      else {
        // The replace handler keeps dump from throwing when the value holds invalid UTF-8.
        e.Fail("expected \"Lit\" or \"Unlit\", got " + value.dump(-1, ' ', false, Json::error_handler_t::replace));
        e.In("shading");
        return false;
      }
    } else {
      return e.Fail("unknown material member \"" + key + "\"");
    }
  }
  v = std::move(m);
  return true;
}

Json FieldTraits<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, const FieldContext& c) {
  if (!v) return nullptr;
  Json out;
  out["name"] = v->name;
  // Reads four floats starting at r, so the colour's components must stay adjacent in r, g, b, a
  // order.
  out["color"] = field_detail::WriteFloats(&v->color.r, 4);
  out["shading"] = v->shading == Shading::Unlit ? "Unlit" : "Lit";
  // The two paths have different bases: filePath becomes a reference relative to the scene file,
  // assetPath stays a plain string that Read passes to Texture::LoadAsset. With neither, the
  // member is left out.
  if (v->mainTexture && !v->mainTexture->filePath.empty())
    out["texture"] = WriteAssetRef(v->mainTexture->filePath, c);
  else if (v->mainTexture && !v->mainTexture->assetPath.empty())
    out["texture"] = v->mainTexture->assetPath;
  return out;
}

const ValueType& FieldTraits<std::shared_ptr<Sprite>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Sprite");
  return t;
}

bool FieldTraits<std::shared_ptr<Sprite>>::Read(const Json& j, std::shared_ptr<Sprite>& v, const FieldContext&,
                                                 FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  std::string path;
  TextureRect rect;
  bool hasRect = false;
  // The centre of the picture, used when the JSON gives no pivot.
  Vec2 pivot{0.5f, 0.5f};
  if (j.is_string()) {
    path = j.get<std::string>();
  } else if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (key == "texture") {
        if (!field_detail::ReadString(value, path, e)) {
          e.In("texture");
          return false;
        }
      } else if (key == "rect") {
        // Fills the rect's four floats through a pointer to the first, so they must stay adjacent
        // in x, y, w, h order.
        if (!field_detail::ReadFloats(value, &rect.x, 4, e)) {
          e.In("rect");
          return false;
        }
        hasRect = true;
      } else if (key == "pivot") {
        if (!field_detail::ReadFloats(value, &pivot.x, 2, e)) {
          e.In("pivot");
          return false;
        }
      } else {
        return e.Fail("unknown sprite member \"" + key + "\"");
      }
    }
    // An object with only "rect" or "pivot" gets this far and is refused here, before a load is
    // tried.
    if (path.empty()) return e.Fail("a sprite needs a \"texture\"");
  } else {
    return e.Fail("expected null, a picture path or a sprite object, got " + JsonTypeName(j));
  }
  std::string why;
  auto tex = Texture::LoadAsset(path, &why);
  if (!tex) return e.Fail(why);
  auto sprite = hasRect ? Sprite::Create(tex, rect, pivot) : Sprite::Create(tex);
  // Set again because the form of Create without a rect is not given the pivot, and an object may
  // have "pivot" without "rect".
  sprite->pivot = pivot;
  sprite->name = tex->name;
  v = std::move(sprite);
  return true;
}

Json FieldTraits<std::shared_ptr<Sprite>>::Write(const std::shared_ptr<Sprite>& v, const FieldContext&) {
  if (!v || !v->texture || v->texture->assetPath.empty()) return nullptr;
  const TextureRect whole{0, 0, static_cast<float>(v->texture->width()), static_cast<float>(v->texture->height())};
  // The short form is enough only when Read would restore the same sprite from it. For a 64 by 32
  // picture that means rect {0, 0, 64, 32} and pivot (0.5, 0.5); a pivot of (0.5, 0) needs the
  // object form.
  if (v->rect == whole && v->pivot == Vec2(0.5f, 0.5f)) return v->texture->assetPath;
  Json out;
  out["texture"] = v->texture->assetPath;
  out["rect"] = field_detail::WriteFloats(&v->rect.x, 4);
  out["pivot"] = field_detail::WriteFloats(&v->pivot.x, 2);
  return out;
}

}  // namespace host
