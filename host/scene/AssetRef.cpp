/*
 * Converts between asset references in scene files and normalised absolute paths. Reading joins
 * the path to the scene's folder, then checks the result against the asset root; writing makes it
 * relative to that same folder.
 */
#include "host/scene/AssetRef.h"

namespace host {

namespace {
namespace fs = std::filesystem;

fs::path FolderOf(const FieldContext& context) {
  return fs::absolute(context.assetFolder.empty() ? fs::path(".") : fs::path(context.assetFolder)).lexically_normal();
}

fs::path AssetRoot(const fs::path& folder) {
  std::error_code ec;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (fs::exists(p / "project.json", ec)) return p;
    // The top of the file system is its own parent, so without this the loop would not end.
    if (p == p.parent_path()) break;
  }
  return folder;
}

bool Inside(const fs::path& file, const fs::path& root) {
  auto f = file.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    // Compares whole path elements, so /a/bc does not count as inside /a/b.
    if (f == file.end() || *f != *r) return false;
  }
  return true;
}
}  // namespace

bool IsAssetRef(const Json& j) { return j.is_object() && j.contains("asset"); }

bool ResolveAssetRef(const Json& j, const FieldContext& context, fs::path& file, FieldError& e) {
  if (!j.is_object() || j.size() != 1 || !j.contains("asset"))
    return e.Fail("expected {\"asset\": \"PATH\"}");
  const Json& p = j["asset"];
  if (!p.is_string() || p.get<std::string>().empty()) return e.Fail("\"asset\" must be a non-empty path");
  fs::path rel(p.get<std::string>());
  // On Windows a path such as C:x or \x is not absolute, yet would still replace part of the
  // folder when joined.
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory())
    return e.Fail("asset path " + p.get<std::string>() + " must be relative to the scene file's folder");
  fs::path folder = FolderOf(context);
  // Normalising first resolves "..", so Inside() sees the real target: ../../x from
  // /p/assets/scenes becomes /p/x, outside the root /p/assets.
  file = (folder / rel).lexically_normal();
  fs::path root = AssetRoot(folder);
  if (!Inside(file, root)) return e.Fail("asset path " + p.get<std::string>() + " leaves the folder " + root.string());
  return true;
}

Json WriteAssetRef(const std::string& file, const FieldContext& context) {
  fs::path abs = fs::absolute(file).lexically_normal();
  Json j = Json::object();
  j["asset"] = abs.lexically_relative(FolderOf(context)).generic_string();
  return j;
}

}  // namespace host
