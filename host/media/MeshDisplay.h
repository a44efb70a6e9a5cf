#pragma once
// Shows a mesh with one material per sub-mesh ("host.MeshDisplay").
//
// The mesh and materials are normally shared with other displays. mesh() and
// materials() give this display its own copies on first access, so changing
// them affects this object only; sharedMesh() and sharedMaterials() are the
// ones actually drawn (the copies, once made).
#include <memory>
#include <vector>

#include "host/math/Bounds.h"
#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"

namespace host {

class MeshDisplay : public Component {
  HOST_COMPONENT(MeshDisplay)
 public:
  // Settings
  // Weight of each blend shape of the mesh (1 = the shape in full).
  std::vector<float> blendShapeWeights;
  // Drawn into the shadow map; grounds and roads that shadow nothing turn it off.
  bool castShadows = true;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  // This display's own mesh, copied from the shared one on first access
  // (an empty mesh when there is none).
  Mesh* mesh();

  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) { materials_ = std::move(materials); }
  // First material, or null.
  std::shared_ptr<Material> sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This display's own copies of its materials, made on first access; later
  // calls return the same copies. Empty slots stay empty.
  const std::vector<std::shared_ptr<Material>>& materials();
  // First own material; a display without materials gets a new white one.
  Material* material();

  float GetBlendShapeWeight(int index) const;
  // Negative indices are ignored; the list grows as needed.
  void SetBlendShapeWeight(int index, float weight);

  // The mesh bounds in world space (zero box at the position without a mesh).
  Bounds worldBounds() const;

  static void DescribeFields(TypeBuilder<MeshDisplay>& t);

 private:
  std::shared_ptr<Mesh> mesh_;
  std::shared_ptr<Mesh> ownMesh_;  // the copy mesh() made, while still in use
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<std::shared_ptr<Material>> ownMaterials_;  // copies materials() made
};

}  // namespace host
