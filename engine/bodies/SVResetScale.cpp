#include "engine/bodies/SVResetScale.h"

#include "engine/core/SVEngine.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

#include "engine/collision/SVRayCollider.h"
// The mesh and terrain colliders join as they are written; both take the
// baked scale in a Vec3 field named worldScale.
#if __has_include("engine/collision/SVTrimeshCollider.h")
#include "engine/collision/SVTrimeshCollider.h"
#define SV_HAS_TRIMESH_COLLIDER 1
#endif
#if __has_include("engine/collision/SVTerrainCollider.h")
#include "engine/collision/SVTerrainCollider.h"
#define SV_HAS_TERRAIN_COLLIDER 1
#endif

namespace SV {

HOST_DEFINE_COMPONENT(SVResetScale, "SV.SVResetScale") { t.Field("depthInHierarchy", &SVResetScale::depthInHierarchy); }

void SVResetScale::OnCreate() {
  if (auto* box = sceneObject().GetComponent<host::BoxVolume>()) originalBoxSize = box->size;
}

void SVResetScale::OnEnable() {
  if (registered) return;
  if (SVEngine* world = SVEngine::Instance()) {
    world->RegisterResetScale(this);
    registered = true;
  }
}

void SVResetScale::OnDisable() {
  if (!registered) return;
  if (SVEngine* world = SVEngine::Instance()) world->UnregisterResetScale(this);
  registered = false;
}

int SVResetScale::CompareTo(const SVResetScale& other) const {
  return depthInHierarchy < other.depthInHierarchy ? -1 : (depthInHierarchy > other.depthInHierarchy ? 1 : 0);
}

void SVResetScale::SaveTransform() {
  host::Transform& t = transform();
  worldPosition = t.position();
  worldRotation = t.rotation();
  worldScale = t.lossyScale();
}

void SVResetScale::ResetTheScale() {
  host::Transform& t = transform();
  host::SceneObject& obj = sceneObject();

  // At the origin with identity rotation and unit-scale ancestors, the
  // local-to-world image of a point is the point times the world scale.
  t.SetPosition(Vec3{});
  t.SetLocalScale(worldScale);
  t.SetRotation(Quat::identity());

  if (auto* display = obj.GetComponent<host::MeshDisplay>(); display && display->sharedMesh()) {
    host::Mesh* mesh = display->mesh();  // the object's own copy
    std::vector<Vec3> vertices = mesh->vertices();
    for (Vec3& v : vertices) v = t.TransformPoint(v);
    mesh->SetVertices(std::move(vertices));
    mesh->RecalculateBounds();
  }
  if (auto* box = obj.GetComponent<host::BoxVolume>()) {
    box->size = t.TransformVector(originalBoxSize);
    // A later reset of this object finds unit scale and keeps the baked size.
    originalBoxSize = box->size;
  }
  if (auto* ray = obj.GetComponent<SVRayCollider>()) ray->length = t.TransformPoint(Vec3{0, 0, ray->length}).z;
  if (auto* sphere = obj.GetComponent<host::SphereVolume>())
    sphere->radius = t.TransformPoint(Vec3{0, 0, sphere->radius}).z;
#ifdef SV_HAS_TRIMESH_COLLIDER
  if (auto* mesh = obj.GetComponent<SVTrimeshCollider>()) mesh->worldScale = worldScale;
#endif
#ifdef SV_HAS_TERRAIN_COLLIDER
  if (auto* terrain = obj.GetComponent<SVTerrainCollider>()) terrain->worldScale = worldScale;
#endif

  t.SetLocalScale(Vec3{1, 1, 1});
  t.SetPosition(worldPosition);
  t.SetRotation(worldRotation);
}

}  // namespace SV
