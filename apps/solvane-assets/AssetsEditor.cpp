/*
 * Reads source assets for the builders, writes finished assets to disk and draws a progress line
 * on the terminal. LoadAssetAtPath remembers the address of each object with its file, so that a
 * later SetDirty can write the same object back there. SetDirty and CreateAsset both go through
 * Store, which picks the writer by type. They return nothing: a failed store leaves its reason in
 * error, a failed load in loadError.
 */
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "Commands.h"
#include "host/media/Mesh.h"
#include "host/media/MeshJson.h"
#include "host/media/ObjFile.h"
#include "host/media/Texture.h"

namespace assets {

namespace fs = std::filesystem;

namespace {
// Seconds on the steady clock, which does not jump when the system time is set. Only differences
// between two calls mean anything.
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int Fail(const std::string& message) {
  std::fprintf(stderr, "solvane-assets: %s\n", message.c_str());
  return 2;
}

bool AssetsEditor::Store(const void* asset, std::type_index type, const std::string& path, std::string& why) const {
  // The saver casts the bare pointer to the type registered with StoreAs, so type must be the real
  // type of the object.
  if (auto saver = savers_.find(type); saver != savers_.end()) return saver->second(asset)->Save(path, why);
  if (type == typeid(host::Mesh)) return host::MeshJson::Save(path, *static_cast<const host::Mesh*>(asset), why);
  why = path + ": this tool cannot store an asset of type " + type.name();
  return false;
}

// An asset loaded from its file and changed by a builder goes back to that file.
void AssetsEditor::SetDirty(std::shared_ptr<void> target, std::type_index type) {
  auto it = loaded_.find(target.get());
  // An object that was not loaded here has no file yet, so there is nothing to write back;
  // CreateAsset gives it one.
  if (it == loaded_.end()) return;
  std::string why;
  // The first failure is kept, as later ones may just follow from it.
  if (!Store(target.get(), type, it->second, why) && error.empty()) error = why;
}

void AssetsEditor::CreateAsset(std::shared_ptr<void> asset, std::type_index type, const std::string& path) {
  std::string why;
  if (!Store(asset.get(), type, path, why) && error.empty()) error = why;
}

// Meshes come from OBJ files, or from mesh JSON (the tool's own stored
// meshes, such as terrain display chunks); pictures from PNG files.
std::shared_ptr<void> AssetsEditor::LoadAssetAtPath(const std::string& assetPath, std::type_index type) {
  std::string why;
  std::shared_ptr<void> found;
  if (type == typeid(host::Mesh)) {
    auto mesh = std::make_shared<host::Mesh>();
    std::string ext = fs::path(assetPath).extension().string();
    // Lower case makes "ROCK.OBJ" count as OBJ. The parameter is unsigned char because tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    bool read = ext == ".obj" ? host::ObjFile::Load(assetPath, *mesh, why) : host::MeshJson::Load(assetPath, *mesh, why);
    if (read) {
      mesh->assetPath = assetPath;
      found = mesh;
    }
  } else if (type == typeid(host::Texture)) {
    found = host::Texture::LoadFile(assetPath, why);
  } else {
    why = assetPath + ": this tool loads OBJ meshes, mesh JSON and PNG pictures only";
  }
  if (!found) {
    loadError = why;
    return nullptr;
  }
  loaded_[found.get()] = assetPath;
  loadedAssets_.push_back(found);  // keeps the address unique while the tool runs
  return found;
}

// "title [#########-----------]  45%  info", redrawn in place at most 20
// times a second and only when the percentage moved.
void AssetsEditor::DisplayProgressBar(const std::string& title, const std::string& info, float progress) {
  if (!showProgress || !isatty(STDERR_FILENO)) return;
  double now = Now();
  if (started_ < 0) started_ = now;
  // The first call starts the clock and draws nothing, so short work leaves no trace.
  if (now - started_ < 0.5) return;
  int percent = static_cast<int>(progress * 100.0f + 0.5f);
  if (percent == lastPercent_ || now - lastDrawn_ < 0.05) return;
  lastPercent_ = percent;
  lastDrawn_ = now;
  const int width = 30;
  // At 45 percent this is 45 * 30 / 100 = 13 marks, followed by 17 dashes.
  int filled = percent * width / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar += std::string(static_cast<std::size_t>(width - filled), '-');
  // The info text is padded or cut to 40 characters, so a short one covers what a longer one left
  // behind.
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
  // Back to the starting values, so the next bar gets its own half-second wait and its first
  // percentage is drawn.
  started_ = lastDrawn_ = -1;
  lastPercent_ = -1;
}

}  // namespace assets
