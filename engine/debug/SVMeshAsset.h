#pragma once
// A host mesh stored by the editing tool as an asset: the mesh file format of
// the host (MeshJson) under the asset's path. The demo mesh builders and the
// wheel's display torus hand their meshes to ISVUtilsEditor::CreateAsset in it.
#include <memory>
#include <string>

#include "engine/collision/ISVUtilsEditor.h"
#include "host/media/Mesh.h"

namespace SV {

class SVMeshAsset : public SVAsset {
 public:
  explicit SVMeshAsset(std::shared_ptr<host::Mesh> mesh_) : mesh(std::move(mesh_)) {}
  std::shared_ptr<host::Mesh> mesh;

  bool Save(const std::string& path, std::string& error) const override;
};

}  // namespace SV
