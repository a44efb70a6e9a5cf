#pragma once
// Scene-file kinds for the engine's data assets: a field holding one is null
// or {"asset": "PATH"}, PATH relative to the scene file's folder (see
// host/scene/AssetRef.h). Every field naming one file shares one asset.
#include <memory>

#include "engine/collision/SVTerrainData.h"
#include "engine/collision/SVTrimeshData.h"
#include "host/scene/FieldInfo.h"

namespace host {

// One data asset kind A: loaded with A::Load(path, error), written back by
// its assetPath. `example` names a file of the kind in messages.
template <class A>
struct DataAssetFieldTraits {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<A>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<A>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<A>& from, std::shared_ptr<A>& to, const FieldContext&) { to = from; }
};

template <>
struct FieldTraits<std::shared_ptr<SV::SVTrimeshData>> : DataAssetFieldTraits<SV::SVTrimeshData> {};
template <>
struct FieldTraits<std::shared_ptr<SV::SVTerrainData>> : DataAssetFieldTraits<SV::SVTerrainData> {};

}  // namespace host
