#include "engine/collision/SVCollider.h"

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVCollider, "SV.SVCollider") { t.Field("svRigidbody", &SVCollider::svRigidbody); }

void SVCollider::InitAfterResetScales() {
  // The host only detects overlaps for us: its body must not move the object,
  // and its volume must not push anything.
  if (auto* body = sceneObject().GetComponent<host::HostBody>()) body->isKinematic = true;
  if (auto* volume = sceneObject().GetComponent<host::Volume>()) volume->isTrigger = true;
}

bool SVCollider::CanHandleCollision(SVCollider&) { return false; }

int SVCollider::Collide(SVCollider&, ContactGeomList&) { return 0; }

// A cube around the collider's origin whose edge is the half-diagonal of the
// host volume's world bounds, measured in the collider's unscaled units.
Bounds SVCollider::GetBounds(const Mat4& worldToTriMesh) {
  Mat4 M = worldToTriMesh * transform().localToWorldMatrix();
  Vec3 centre = M.MultiplyPoint3x4(Vec3{});
  float e = 0.0f;
  if (auto* volume = sceneObject().GetComponent<host::Volume>()) {
    float sx = transform().lossyScale().x;
    e = volume->bounds().extents.magnitude() / (sx != 0.0f ? sx : 1.0f);
  }
  return Bounds(centre, Vec3{e, e, e});
}

SVRigidbody* SVCollider::GetSVRigidbody() const { return sceneObject().GetComponentInParent<SVRigidbody>(true); }

void SVCollider::SetSVRigidbody(SVRigidbody* body) {
  svRigidbody.reset(body);
  updateLayer();
}

SVPlane SVCollider::GetPlane() const {
  SVPlane plane;
  plane.normal = transform().up();
  plane.d = -Vec3::Dot(plane.normal, transform().position());
  return plane;
}

void SVCollider::updateLayer() {
  SVEngine* world = SVEngine::Instance();
  int layerStatic = world ? world->LAYER_STATIC : 8;
  int layerDynamic = world ? world->LAYER_DYNAMIC : 9;
  sceneObject().layer = svRigidbody ? layerDynamic : layerStatic;
}

void SVCollider::OnCreate() {
  svRigidbody.reset(GetSVRigidbody());
  updateLayer();
}

namespace {
// Marks a host volume's userData as an SVCollider.
constexpr char kColliderTag = 0;

void BindVolume(SVCollider& collider, bool bind) {
  auto* volume = collider.sceneObject().GetComponent<host::Volume>();
  if (!volume) return;
  if (bind) {
    volume->userData = &collider;
    volume->userTag = &kColliderTag;
  } else if (volume->userData == &collider) {
    volume->userData = nullptr;
    volume->userTag = nullptr;
  }
}
}  // namespace

void SVCollider::OnEnable() {
  BindVolume(*this, true);
  if (SVEngine* world = SVEngine::Instance()) world->RegisterCollider(this);
}

void SVCollider::OnDisable() {
  BindVolume(*this, false);
  if (SVEngine* world = SVEngine::Instance()) world->UnregisterCollider(this);
}

void SVCollider::OnOverlapBegin(host::Volume& other) { registerCollision(other); }

void SVCollider::OnOverlapStay(host::Volume& other) { registerCollision(other); }

void SVCollider::OnParentChanged() {
  svRigidbody.reset(GetSVRigidbody());
  updateLayer();
}

void SVCollider::registerCollision(host::Volume& otherCollider) {
  // Every report of every pair passes here: the bound collider avoids a search.
  SVCollider* other = otherCollider.userTag == &kColliderTag ? static_cast<SVCollider*>(otherCollider.userData)
                                                             : otherCollider.sceneObject().GetComponent<SVCollider>();
  if (!other) return;
  if (!isActiveAndEnabled() || !other->isActiveAndEnabled()) return;
  SVRigidbody* body = svRigidbody.get();
  SVRigidbody* otherBody = other->svRigidbody.get();
  // Two static colliders, or two colliders of one body, never pair.
  if (body == otherBody) return;
  SVEngine* world = SVEngine::Instance();
  if (!world) return;
  if (!world->collisionBetweenConnectedBodies && SVRigidbody::AreConnected(body, otherBody)) return;
  world->RegisterCollision(this, other);
}

}  // namespace SV
