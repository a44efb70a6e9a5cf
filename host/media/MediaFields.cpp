#include "host/media/MediaFields.h"

#include "host/media/MeshJson.h"

namespace host {

const ValueType& FieldTraits<std::shared_ptr<Mesh>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Mesh");
  return t;
}

bool FieldTraits<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, const FieldContext&,
                                               FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (j.is_string()) {
    auto m = MeshLibrary::Find(j.get<std::string>());
    if (!m) return e.Fail("no mesh named \"" + j.get<std::string>() + "\"");
    v = std::move(m);
    return true;
  }
  if (j.is_object()) {
    auto m = std::make_shared<Mesh>();
    std::string error;
    if (!MeshJson::Read(j, *m, error)) return e.Fail(error);
    v = std::move(m);
    return true;
  }
  return e.Fail("expected null, a mesh name or a mesh object, got " + JsonTypeName(j));
}

Json FieldTraits<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, const FieldContext&) {
  if (!v) return nullptr;
  std::string name = MeshLibrary::NameOf(v.get());
  if (!name.empty()) return name;
  return MeshJson::Write(*v);
}

const ValueType& FieldTraits<std::shared_ptr<Material>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "Material");
  return t;
}

bool FieldTraits<std::shared_ptr<Material>>::Read(const Json& j, std::shared_ptr<Material>& v, const FieldContext&,
                                                   FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (!j.is_object()) return e.Fail("expected null or a material object, got " + JsonTypeName(j));
  // A fresh material, so one shared with other objects is never changed behind their backs.
  auto m = v ? std::make_shared<Material>(*v) : std::make_shared<Material>();
  for (const auto& [key, value] : j.items()) {
    if (key == "name") {
      if (!field_detail::ReadString(value, m->name, e)) {
        e.In("name");
        return false;
      }
    } else if (key == "color") {
      if (!field_detail::ReadColor(value, m->color, e)) {
        e.In("color");
        return false;
      }
    } else if (key == "shading") {
      if (value == "Lit") m->shading = Shading::Lit;
      else if (value == "Unlit") m->shading = Shading::Unlit;
      else {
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

Json FieldTraits<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, const FieldContext&) {
  if (!v) return nullptr;
  Json out;
  out["name"] = v->name;
  out["color"] = field_detail::WriteFloats(&v->color.r, 4);
  out["shading"] = v->shading == Shading::Unlit ? "Unlit" : "Lit";
  return out;
}

}  // namespace host
