// solvane-assets demomeshes [--root DIR]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "engine/debug/DemoMeshes.h"
#include "engine/debug/ISVUtilsEditor.h"

namespace assets {

namespace fs = std::filesystem;

namespace {
// The builders name their assets from the project root
// ("assets/Solvane/demomeshes/meshes/..."); this puts that root at DIR.
class RootedEditor : public SV::ISVUtilsEditor {
 public:
  // Holds the inner editor by reference, so that editor must outlive this one.
  RootedEditor(AssetsEditor& inner, fs::path root) : inner_(inner), root_(std::move(root)) {}
  std::shared_ptr<void> LoadAssetAtPath(const std::string& path, std::type_index type) override {
    return inner_.LoadAssetAtPath(Rooted(path), type);
  }
  // No path to adjust here: the inner editor finds the file by the object's address, stored with
  // the rooted path at load time.
  void SetDirty(std::shared_ptr<void> target, std::type_index type) override { inner_.SetDirty(target, type); }
  void CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) override {
    const std::string file = Rooted(path);
    std::error_code ec;
    // The error_code form keeps a filesystem failure from throwing; the store below runs either
    // way.
    fs::create_directories(fs::path(file).parent_path(), ec);
    inner_.CreateAsset(asset, type, file);
    // The inner error is never cleared, so after one failure no later file is listed.
    if (inner_.error.empty()) written.push_back(file);
  }
  void DisplayProgressBar(const std::string& title, const std::string& info, float progress) override {
    inner_.DisplayProgressBar(title, info, progress);
  }
  void ClearProgressBar() override { inner_.ClearProgressBar(); }
  std::vector<std::string> written;

 private:
  // With root "out", "assets/a" becomes "out/assets/a"; an absolute path replaces the root
  // altogether.
  std::string Rooted(const std::string& path) const { return (root_ / path).string(); }
  AssetsEditor& inner_;
  fs::path root_;
};
}  // namespace

int RunDemoMeshesCommand(const Args& args, AssetsEditor& editor) {
  fs::path root = ".";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A final --root without a value falls through to the usage message. When the option is
    // repeated, the last one counts.
    if (args[i] == "--root" && i + 1 < args.size())
      root = args[++i];
    else
      return Fail("demomeshes: usage: demomeshes [--root DIR] (got \"" + args[i] + "\")");
  }
  RootedEditor rooted(editor, root);
  SV::DemoMeshes::CreateAll(rooted);
  // Files stored before a failure stay on disk, but their names are not printed.
  if (!editor.error.empty()) return Fail("demomeshes: " + editor.error);
  for (const std::string& f : rooted.written) std::printf("%s\n", f.c_str());
  return 0;
}

}  // namespace assets
