/*
 * Lets a display draw shared meshes and materials until someone asks to change them. The accessors
 * mesh(), materials() and material() then put private copies in the drawn slots and remember them,
 * so that later calls can tell a copy from a shared object by its pointer. Setting a new shared
 * object makes the pointers differ, and the next access copies again.
 */
#include "host/media/MeshDisplay.h"

#include <algorithm>

#include "host/media/MediaFields.h"
#include "host/scene/SceneObject.h"

namespace host {

HOST_DEFINE_COMPONENT(MeshDisplay, "host.MeshDisplay") { MeshDisplay::DescribeFields(t); }

void MeshDisplay::DescribeFields(TypeBuilder<MeshDisplay>& t) {
  t.Field("mesh", &MeshDisplay::mesh_);
  t.Field("materials", &MeshDisplay::materials_);
  t.Field("blendShapeWeights", &MeshDisplay::blendShapeWeights);
  t.Field("castShadows", &MeshDisplay::castShadows);
}

Mesh* MeshDisplay::mesh() {
  // The null test is needed as well: with no mesh and no copy both pointers are null and would
  // compare equal.
  if (!mesh_ || mesh_ != ownMesh_) {
    auto copy = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
    if (mesh_) copy->name = mesh_->name + " (Instance)";
    copy->assetPath.clear();  // the copy may change: it is written inline, not as the file
    ownMesh_ = copy;
    mesh_ = std::move(copy);
  }
  return mesh_.get();
}

void MeshDisplay::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) materials_.push_back(std::move(material));
  else materials_[0] = std::move(material);
}

const std::vector<std::shared_ptr<Material>>& MeshDisplay::materials() {
  // Forget copies no longer in use, then copy every slot not yet our own.
  std::erase_if(ownMaterials_, [this](const std::shared_ptr<Material>& own) {
    return std::find(materials_.begin(), materials_.end(), own) == materials_.end();
  });
  for (auto& slot : materials_) {
    if (!slot || std::find(ownMaterials_.begin(), ownMaterials_.end(), slot) != ownMaterials_.end()) continue;
    // The slot itself is replaced, so sharedMaterials() returns the copy from now on. A material
    // used in two slots gets a separate copy for each.
    slot = slot->Instance();
    ownMaterials_.push_back(slot);
  }
  return materials_;
}

Material* MeshDisplay::material() {
  if (materials_.empty() || !materials_[0]) {
    auto m = std::make_shared<Material>(Color::white(), "Default (Instance)");
    SetSharedMaterial(m);
    // Recorded as our own so that materials() below does not copy it a second time.
    ownMaterials_.push_back(m);
  }
  return materials()[0].get();
}

float MeshDisplay::GetBlendShapeWeight(int index) const {
  if (index < 0 || index >= static_cast<int>(blendShapeWeights.size())) return 0.0f;
  return blendShapeWeights[static_cast<std::size_t>(index)];
}

void MeshDisplay::SetBlendShapeWeight(int index, float weight) {
  // Bounded so a stray index cannot allocate without limit.
  if (index < 0 || index >= 4096) return;
  // Setting index 3 on an empty list makes four weights, the first three 0.
  if (index >= static_cast<int>(blendShapeWeights.size())) blendShapeWeights.resize(static_cast<std::size_t>(index) + 1, 0.0f);
  blendShapeWeights[static_cast<std::size_t>(index)] = weight;
}

Bounds MeshDisplay::worldBounds() const {
  const Mat4& m = transform().localToWorldMatrix();
  if (!mesh_) return Bounds(m.MultiplyPoint3x4(Vec3{}), Vec3{});
  return mesh_->bounds().Transformed(m);
}

}  // namespace host
