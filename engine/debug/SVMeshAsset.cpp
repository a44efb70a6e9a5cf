/*
 * Writes the held mesh to a file, or fails with a message when there is none.
 */
#include "engine/debug/SVMeshAsset.h"

#include "host/media/MeshJson.h"

namespace SV {

bool SVMeshAsset::Save(const std::string& path, std::string& error) const {
  if (!mesh) {
    error = path + ": no mesh to store";
    return false;
  }
  return host::MeshJson::Save(path, *mesh, error);
}

}  // namespace SV
