#pragma once
// solvane-assets: the editing tool that builds the engine's data assets.
// Each command takes its arguments (after the command word) and the editor
// services, and returns the exit status: 0 done, 2 bad input (after printing
// one line "solvane-assets: what and where" through Fail).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/ISVUtilsEditor.h"

namespace assets {

using Args = std::vector<std::string>;
class AssetsEditor;

int RunTrimeshCommand(const Args& args, AssetsEditor& editor);
int RunTerrainCommand(const Args& args, AssetsEditor& editor);
int RunDemoMeshesCommand(const Args& args, AssetsEditor& editor);
int RunInfoCommand(const Args& args);

// What an asset file of a kind holds, as "key: value" lines; false with
// `error` when the file is refused. One per magic word.
bool DescribeTrimeshFile(const std::string& path, std::vector<std::string>& lines, std::string& error);
bool DescribeTerrainFile(const std::string& path, std::vector<std::string>& lines, std::string& error);

// Prints "solvane-assets: message" on standard error; returns 2.
int Fail(const std::string& message);

// The editor services of the tool: assets loaded from source files (OBJ
// meshes, PNG pictures), assets stored in their own files (the engine's data
// assets through SVAsset::Save, host meshes as mesh JSON), and a progress
// bar on standard error when it is a terminal and the work lasts more than
// half a second.
class AssetsEditor : public SV::ISVUtilsEditor {
 public:
  using ISVUtilsEditor::CreateAsset;
  using ISVUtilsEditor::LoadAssetAtPath;
  using ISVUtilsEditor::SetDirty;

  std::shared_ptr<void> LoadAssetAtPath(const std::string& assetPath, std::type_index type) override;
  void SetDirty(std::shared_ptr<void> target, std::type_index type) override;
  void CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) override;
  void DisplayProgressBar(const std::string& title, const std::string& info, float progress) override;
  void ClearProgressBar() override;

  // How an asset type is stored: every SVAsset type a command builds registers here.
  template <class T>
  void StoreAs() {
    savers_[typeid(T)] = [](const void* a) -> const SV::SVAsset* { return static_cast<const T*>(a); };
  }

  // The first failure to store an asset (CreateAsset, or SetDirty of a
  // loaded one), empty when none.
  std::string error;
  // Why the last LoadAssetAtPath found nothing (a missing file is no failure:
  // builders ask whether an asset exists).
  std::string loadError;
  bool showProgress = true;

 private:
  bool Store(const void* asset, std::type_index type, const std::string& path, std::string& why) const;

  std::map<std::type_index, const SV::SVAsset* (*)(const void*)> savers_;
  std::map<const void*, std::string> loaded_;  // loaded asset -> its file
  std::vector<std::shared_ptr<void>> loadedAssets_;
  double started_ = -1;    // seconds, when the current bar began
  double lastDrawn_ = -1;  // seconds
  int lastPercent_ = -1;
  bool drawn_ = false;
};

}  // namespace assets
