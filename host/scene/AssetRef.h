#pragma once
// Fields that hold an asset stored in its own file are written in scene files
// as {"asset": "PATH"}, PATH relative to the scene file's folder, with "/" as
// separator. A path may climb with ".." but never out of the asset root: the
// nearest folder at or above the scene's that holds project.json (the
// project's assets folder), else the scene's own folder. Absolute paths are
// refused. Every field naming one file shares one loaded object while any
// holds it.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/scene/FieldInfo.h"

namespace host {

// True when j is an {"asset": ...} object (whatever its contents).
bool IsAssetRef(const Json& j);
// The file an {"asset": PATH} value names, checked against the asset root;
// false with e set when j is malformed or the path is not allowed.
bool ResolveAssetRef(const Json& j, const FieldContext& context, std::filesystem::path& file, FieldError& e);
// {"asset": PATH} for a file, PATH relative to the context's folder.
Json WriteAssetRef(const std::string& file, const FieldContext& context);

// The shared object loaded from a file, or load(file, error) when no field
// holds it yet. Keyed by the normalised absolute path.
template <class T>
std::shared_ptr<T> LoadSharedAsset(const std::filesystem::path& file,
                                   const std::function<std::shared_ptr<T>(const std::string&, std::string&)>& load,
                                   std::string& error) {
  static std::map<std::string, std::weak_ptr<T>> cache;
  std::string key = std::filesystem::absolute(file).lexically_normal().string();
  if (auto cached = cache[key].lock()) return cached;
  std::shared_ptr<T> loaded = load(key, error);
  if (loaded) cache[key] = loaded;
  return loaded;
}

}  // namespace host
