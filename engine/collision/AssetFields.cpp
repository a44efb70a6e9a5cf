/*
 * Translates mesh and terrain asset fields between scene JSON and shared pointers. Read resolves
 * the reference to a path and loads it through the shared asset loader, while Write goes back from
 * the asset's own path. A further asset kind needs an AssetKind entry and an instantiation here,
 * besides its FieldTraits in the header.
 */
#include "engine/collision/AssetFields.h"

#include "host/scene/AssetRef.h"

namespace host {

namespace {
template <class A>
struct AssetKind;
template <>
struct AssetKind<SV::SVTrimeshData> {
  static constexpr const char* name = "SVTrimeshData";
  static constexpr const char* example = "MESH.svtm";
};
template <>
struct AssetKind<SV::SVTerrainData> {
  static constexpr const char* name = "SVTerrainData";
  static constexpr const char* example = "HEIGHTS.terrain";
};
}  // namespace

template <class A>
const ValueType& DataAssetFieldTraits<A>::Type() {
  static const ValueType t = field_detail::MakeBasicType(FieldKind::Custom, AssetKind<A>::name);
  return t;
}

template <class A>
bool DataAssetFieldTraits<A>::Read(const Json& j, std::shared_ptr<A>& v, const FieldContext& c, FieldError& e) {
  if (j.is_null()) {
    v.reset();
    return true;
  }
  if (!IsAssetRef(j))
    return e.Fail(std::string("expected null or {\"asset\": \"") + AssetKind<A>::example + "\"}, got " +
                  JsonTypeName(j));
  std::filesystem::path file;
  if (!ResolveAssetRef(j, c, file, e)) return false;
  std::string error;
  static const std::function<std::shared_ptr<A>(const std::string&, std::string&)> load = &A::Load;
  // Loads into a local pointer, so a failed load leaves the field's former asset in place.
  auto d = LoadSharedAsset<A>(file, load, error);
  if (!d) return e.Fail(error);
  v = std::move(d);
  return true;
}

template <class A>
Json DataAssetFieldTraits<A>::Write(const std::shared_ptr<A>& v, const FieldContext& c) {
  // An asset without a path has no file to refer to, so it is written as null and reads back as no
  // asset.
  if (!v || v->assetPath.empty()) return nullptr;
  return WriteAssetRef(v->assetPath, c);
}

template struct DataAssetFieldTraits<SV::SVTrimeshData>;
template struct DataAssetFieldTraits<SV::SVTerrainData>;

}  // namespace host
