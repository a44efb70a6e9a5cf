#pragma once
// Editor services handed to the offline asset builders (triangle-mesh data,
// terrain, the wheel's torus, the demo meshes). The editing tool implements
// it; nothing in a running game calls it.
//
// Assets are passed type-erased so that one interface serves every asset kind:
// the std::type_index says what the pointer holds (host::Mesh, SVTrimeshData,
// ...). The typed helpers below are what builders call.
//
//   utilsEditor.CreateAsset(mesh, "assets/Solvane/demomeshes/meshes/ground.asset");
//   auto data = utilsEditor.LoadAssetAtPath<SVTrimeshData>(path);
//
// An implementation that wants the typed helpers on its own type adds
// `using ISVUtilsEditor::LoadAssetAtPath;` (and the same for the others),
// since its overrides hide them.
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace SV {

class ISVUtilsEditor {
 public:
  virtual ~ISVUtilsEditor() = default;

  // The asset stored at the path if it holds the given type, else null.
  virtual std::shared_ptr<void> LoadAssetAtPath(const std::string& assetPath, std::type_index type) = 0;
  // Marks an asset as changed so that the tool saves it.
  virtual void SetDirty(std::shared_ptr<void> target, std::type_index type) = 0;
  // Stores a new asset at the path (replacing what was there).
  virtual void CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) = 0;
  // Shows a progress display; progress runs from 0 to 1.
  virtual void DisplayProgressBar(const std::string& title, const std::string& info, float progress) = 0;
  virtual void ClearProgressBar() = 0;

  template <class T>
  std::shared_ptr<T> LoadAssetAtPath(const std::string& assetPath) {
    return std::static_pointer_cast<T>(LoadAssetAtPath(assetPath, std::type_index(typeid(T))));
  }
  template <class T>
  void SetDirty(const std::shared_ptr<T>& target) {
    SetDirty(std::shared_ptr<void>(target), std::type_index(typeid(T)));
  }
  template <class T>
  void CreateAsset(const std::shared_ptr<T>& asset, const std::string& path) {
    CreateAsset(std::shared_ptr<void>(asset), std::type_index(typeid(T)), path);
  }
};

}  // namespace SV
