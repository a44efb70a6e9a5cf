#pragma once
// Services the asset builders (triangle-mesh and height-field data, the
// wheel's display torus) ask of the editing tool that runs them: loading
// source assets, storing new ones, change marking and a progress display.
// The engine never implements it; solvane-assets and tests do.
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace SV {

// A data asset the engine can store in a file of its own format.
class SVAsset {
 public:
  virtual ~SVAsset() = default;
  // Writes the persisted fields; false with `error` ("PATH: reason").
  virtual bool Save(const std::string& path, std::string& error) const = 0;
};

class ISVUtilsEditor {
 public:
  virtual ~ISVUtilsEditor() = default;

  // The asset stored at the path, or null.
  template <class T>
  std::shared_ptr<T> LoadAssetAtPath(const std::string& assetPath) {
    return std::static_pointer_cast<T>(LoadAsset(assetPath, typeid(T)));
  }
  // Marks an asset as changed so the tool saves it.
  virtual void SetDirty(const void* target) = 0;
  // Stores a new asset at the path.
  virtual void CreateAsset(const SVAsset& asset, const std::string& path) = 0;
  // Shows a progress display; progress runs from 0 to 1.
  virtual void DisplayProgressBar(const std::string& title, const std::string& info, float progress) = 0;
  virtual void ClearProgressBar() = 0;

 protected:
  // The untyped form of LoadAssetAtPath: null when the path holds no asset of that type.
  virtual std::shared_ptr<void> LoadAsset(const std::string& assetPath, std::type_index type) = 0;
};

}  // namespace SV
