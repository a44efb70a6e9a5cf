/*
 * Keeps a volume registered with its scene's physics world while enabled, and turns its local
 * settings into world-space shape data. Enabling adds it to the world; the teardown paths test
 * world_ first, so a volume that was never registered skips removal. World size, centre and bounds
 * are worked out from the object's current transform on each call, with the per-shape part left to
 * DimsForScale.
 */
#include "host/physics/Volume.h"

#include <cmath>

#include "host/physics/HostBody.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/VolumeGeometry.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {
constexpr float kMinSize = 1e-4f;  // keeps Bullet away from shapes of no size
Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

HOST_DEFINE_COMPONENT(BoxVolume, "host.BoxVolume") {
  t.Field("size", &BoxVolume::size, PositiveUpTo(Volume::kMaxSize));
  t.Field<Vec3>("center", &BoxVolume::center);
  t.Field<bool>("isTrigger", &BoxVolume::isTrigger);
}

HOST_DEFINE_COMPONENT(SphereVolume, "host.SphereVolume") {
  t.Field("radius", &SphereVolume::radius, PositiveUpTo(Volume::kMaxSize));
  t.Field<Vec3>("center", &SphereVolume::center);
  t.Field<bool>("isTrigger", &SphereVolume::isTrigger);
}

HOST_DEFINE_COMPONENT(CapsuleVolume, "host.CapsuleVolume") {
  t.Field("radius", &CapsuleVolume::radius, PositiveUpTo(Volume::kMaxSize));
  t.Field("height", &CapsuleVolume::height, InRange(0, Volume::kMaxSize));
  t.Field("direction", &CapsuleVolume::direction);
  t.Field<Vec3>("center", &CapsuleVolume::center);
  t.Field<bool>("isTrigger", &CapsuleVolume::isTrigger);
}

Volume::~Volume() {
  if (world_) world_->RemoveVolume(*this);
}

Vec3 Volume::AbsScaleOf(const Mat4& m) {
  Vec3 s;
  // Column j is where local axis j ends up, so its length is the scale along that axis. Mirroring
  // is lost: a scale of -2 on x gives 2.
  for (int j = 0; j < 3; ++j) s[j] = std::sqrt(m.m[0][j] * m.m[0][j] + m.m[1][j] * m.m[1][j] + m.m[2][j] * m.m[2][j]);
  return s;
}

ShapeDims Volume::worldDims() const { return DimsForScale(AbsScaleOf(transform().localToWorldMatrix())); }

Vec3 Volume::worldCenter() const { return transform().localToWorldMatrix().MultiplyPoint3x4(center); }

Quat Volume::worldRotation() const { return transform().rotation(); }

Bounds Volume::bounds() const {
  Bounds b;
  b.center = worldCenter();
  b.extents = geom::AabbExtents(worldDims(), worldRotation());
  return b;
}

HostBody* Volume::attachedBody() const {
  if (world_) {
    // Pending changes of the body are applied first, and body_ is read again afterwards for the
    // result.
    if (body_) world_->FlushBody(*body_);
    return body_;
  }
  // Without a registration there is no stored body, so walk up from the volume's own object; the
  // nearest usable body wins.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto& c : t->sceneObject().components())
      if (auto* b = dynamic_cast<HostBody*>(c.get()); b && !b->IsDestroying() && b->isActiveAndEnabled()) return b;
  return nullptr;
}

void Volume::OnEnable() { sceneObject().scene().physics().AddVolume(*this); }

void Volume::OnDisable() {
  if (world_) world_->RemoveVolume(*this);
}

void Volume::OnDestroy() {
  if (world_) world_->RemoveVolume(*this);
}

void Volume::OnParentChanged() {
  if (world_) world_->VolumeMoved(*this);
}

ShapeDims BoxVolume::DimsForScale(const Vec3& s) const {
  ShapeDims d;
  d.kind = VolumeShape::Box;
  d.halfExtents = Vec3::Max(Vec3::Scale(Abs(size), s) * 0.5f, Vec3{kMinSize, kMinSize, kMinSize});
  return d;
}

ShapeDims SphereVolume::DimsForScale(const Vec3& s) const {
  ShapeDims d;
  d.kind = VolumeShape::Sphere;
  // A sphere cannot stretch, so the largest axis scale decides: radius 0.5 under scale (1, 3, 2)
  // becomes 1.5.
  d.radius = std::fmax(std::fabs(radius) * std::fmax(s.x, std::fmax(s.y, s.z)), kMinSize);
  return d;
}

ShapeDims CapsuleVolume::DimsForScale(const Vec3& s) const {
  ShapeDims d;
  d.kind = VolumeShape::Capsule;
  d.axis = Mathf::Clamp(direction, 0, 2);
  float cross = std::fmax(s[(d.axis + 1) % 3], s[(d.axis + 2) % 3]);
  d.radius = std::fmax(std::fabs(radius) * cross, kMinSize);
  // Never below the radius, so the straight part cannot get a negative length; a short capsule
  // becomes a sphere. With radius 0.5, height 2, direction 1 and scale (1, 3, 2), the radius is 1
  // and halfHeight is 3.
  d.halfHeight = std::fmax(std::fabs(height) * s[d.axis] * 0.5f, d.radius);
  return d;
}

}  // namespace host
