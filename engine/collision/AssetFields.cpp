#include "engine/collision/AssetFields.h"

#include "host/scene/AssetRef.h"

namespace host {

const ValueType& FieldTraits<std::shared_ptr<SV::SVTrimeshData>>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, "SVTrimeshData");
  return t;
}

bool FieldTraits<std::shared_ptr<SV::SVTrimeshData>>::Read(const Json& j, std::shared_ptr<SV::SVTrimeshData>& v,
                                                           const FieldContext& c, FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (!IsAssetRef(j)) return e.Fail("expected null or {\"asset\": \"MESH.svtm\"}, got " + JsonTypeName(j));
  std::filesystem::path file;
  if (!ResolveAssetRef(j, c, file, e)) return false;
  std::string error;
  static const std::function<std::shared_ptr<SV::SVTrimeshData>(const std::string&, std::string&)> load =
      &SV::SVTrimeshData::Load;
  auto d = LoadSharedAsset<SV::SVTrimeshData>(file, load, error);
  if (!d) return e.Fail(error);
  v = std::move(d);
  return true;
}

Json FieldTraits<std::shared_ptr<SV::SVTrimeshData>>::Write(const std::shared_ptr<SV::SVTrimeshData>& v,
                                                            const FieldContext& c) {
  if (!v || v->assetPath.empty()) return nullptr;
  return WriteAssetRef(v->assetPath, c);
}

}  // namespace host
