#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdio>

#include "Commands.h"
#include "host/media/Mesh.h"
#include "host/media/MeshJson.h"
#include "host/media/ObjFile.h"
#include "host/media/Texture.h"

namespace assets {

namespace {
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int Fail(const std::string& message) {
  std::fprintf(stderr, "solvane-assets: %s\n", message.c_str());
  return 2;
}

void AssetsEditor::SetDirty(std::shared_ptr<void>, std::type_index) {}  // every build is written out at once

void AssetsEditor::CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& assetPath) {
  std::string path = (std::filesystem::path(root) / assetPath).string();
  std::error_code ec;
  if (auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
    std::filesystem::create_directories(folder, ec);
  std::string why;
  bool ok = false;
  if (auto saver = savers_.find(type); saver != savers_.end())
    ok = saver->second(asset.get())->Save(path, why);
  else if (type == typeid(host::Mesh))
    ok = host::MeshJson::Save(path, *static_cast<const host::Mesh*>(asset.get()), why);
  else
    why = path + ": this tool cannot store an asset of type " + type.name();
  if (!ok && error.empty()) error = why;
  if (ok) created.push_back(path);
}

std::shared_ptr<void> AssetsEditor::LoadAssetAtPath(const std::string& relativePath, std::type_index type) {
  std::string assetPath = (std::filesystem::path(root) / relativePath).string();
  std::string why;
  if (type == typeid(host::Mesh)) {
    auto mesh = std::make_shared<host::Mesh>();
    if (host::ObjFile::Load(assetPath, *mesh, why)) {
      mesh->assetPath = assetPath;
      return mesh;
    }
  } else if (type == typeid(host::Texture)) {
    if (auto tex = host::Texture::LoadFile(assetPath, why)) return tex;
  } else {
    why = assetPath + ": this tool loads OBJ meshes and PNG pictures only";
  }
  if (error.empty()) error = why;
  return nullptr;
}

// "title [#########-----------]  45%  info", redrawn in place at most 20
// times a second and only when the percentage moved.
void AssetsEditor::DisplayProgressBar(const std::string& title, const std::string& info, float progress) {
  if (!showProgress || !isatty(STDERR_FILENO)) return;
  double now = Now();
  if (started_ < 0) started_ = now;
  if (now - started_ < 0.5) return;
  int percent = static_cast<int>(progress * 100.0f + 0.5f);
  if (percent == lastPercent_ || now - lastDrawn_ < 0.05) return;
  lastPercent_ = percent;
  lastDrawn_ = now;
  const int width = 30;
  int filled = percent * width / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar += std::string(static_cast<std::size_t>(width - filled), '-');
  std::fprintf(stderr, "\r%s [%s] %3d%%  %-40.40s", title.c_str(), bar.c_str(), percent, info.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void AssetsEditor::ClearProgressBar() {
  if (drawn_) {
    std::fprintf(stderr, "\r%100s\r", "");
    std::fflush(stderr);
  }
  drawn_ = false;
  started_ = lastDrawn_ = -1;
  lastPercent_ = -1;
}

}  // namespace assets
