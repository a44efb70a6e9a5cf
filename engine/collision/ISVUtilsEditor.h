#pragma once
// The editing tool's services to the asset builders (ISVUtilsEditor, declared
// once in engine/debug), and the base of the engine's data assets that store
// themselves in a file of their own format.
#include <string>

#include "engine/debug/ISVUtilsEditor.h"

namespace SV {

// A data asset the engine can store in a file of its own format. A tool's
// CreateAsset saves assets of such types through it.
class SVAsset {
 public:
  virtual ~SVAsset() = default;
  // Writes the persisted fields; false with `error` ("PATH: reason").
  virtual bool Save(const std::string& path, std::string& error) const = 0;
};

}  // namespace SV
