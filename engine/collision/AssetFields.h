#pragma once
// Scene-file kinds for the engine's data assets: a field holding one is null
// or {"asset": "PATH"}, PATH relative to the scene file's folder (see
// host/scene/AssetRef.h). Every field naming one file shares one asset.
#include <memory>

#include "engine/collision/SVTrimeshData.h"
#include "host/scene/FieldInfo.h"

namespace host {

template <>
struct FieldTraits<std::shared_ptr<SV::SVTrimeshData>> {
  static const ValueType& Type();
  static bool Read(const Json& j, std::shared_ptr<SV::SVTrimeshData>& v, const FieldContext&, FieldError& e);
  static Json Write(const std::shared_ptr<SV::SVTrimeshData>& v, const FieldContext&);
  static void Copy(const std::shared_ptr<SV::SVTrimeshData>& from, std::shared_ptr<SV::SVTrimeshData>& to,
                   const FieldContext&) {
    to = from;
  }
};

}  // namespace host
