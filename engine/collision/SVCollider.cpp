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
// What a host volume's userData holds: the SVCollider of its object, or
// nothing because its object has none (found once, not on every report).
constexpr char kColliderTag = 1;
constexpr char kNoColliderTag = 2;

void Bind(host::Volume& volume, SVCollider* collider) {
  volume.userData = collider;
  volume.userTag = collider ? static_cast<const void*>(&kColliderTag) : &kNoColliderTag;
}

// Every volume of the collider's object reports for it.
void BindVolumes(SVCollider& collider, bool bind) {
  for (host::Volume* volume : collider.sceneObject().GetComponents<host::Volume>()) {
    if (bind) {
      Bind(*volume, &collider);
    } else if (volume->userData == &collider) {
      volume->userData = nullptr;  // found again at its next report
      volume->userTag = nullptr;
    }
  }
}

// The collider reporting for a volume: its binding, or one search of its
// object when it has none yet (a volume added after the collider, or one of
// an object without a collider), remembered for the next reports.
SVCollider* ColliderOf(host::Volume& volume) {
  if (volume.userTag == &kColliderTag) return static_cast<SVCollider*>(volume.userData);
  if (volume.userTag == &kNoColliderTag) return nullptr;
  if (volume.userTag) return volume.sceneObject().GetComponent<SVCollider>();  // bound by someone else
  SVCollider* found = volume.sceneObject().GetComponent<SVCollider>();
  Bind(volume, found);
  return found;
}
}  // namespace

void SVCollider::OnEnable() {
  BindVolumes(*this, true);
  if (SVEngine* world = SVEngine::Instance()) world->RegisterCollider(this);
}

void SVCollider::OnDisable() {
  BindVolumes(*this, false);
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
  SVCollider* other = ColliderOf(otherCollider);
  if (!other) return;
  SVEngine* world = SVEngine::Instance();
  if (!world) return;
  // The pair's second report in a tick: the world handled it on the first,
  // and the checks below could only lead to the same nothing.
  if (world->PairHandled(colliderId, other->colliderId)) return;
  if (!isActiveAndEnabled() || !other->isActiveAndEnabled()) return;
  SVRigidbody* body = svRigidbody.get();
  SVRigidbody* otherBody = other->svRigidbody.get();
  // Two static colliders, or two colliders of one body, never pair.
  if (body == otherBody) return;
  if (!world->collisionBetweenConnectedBodies && SVRigidbody::AreConnected(body, otherBody)) return;
  world->RegisterCollision(this, other);
}

}  // namespace SV
