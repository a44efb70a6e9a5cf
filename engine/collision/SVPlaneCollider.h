#pragma once
// Infinite half-space below the plane through the object's position,
// perpendicular to its up axis. Handles plane-sphere and plane-box pairs.
#include <memory>

#include "engine/collision/SVCollider.h"
#include "engine/collision/SVRayCollider.h"

namespace SV {

class SVBoxCollider;
class SVSphereCollider;

class SVPlaneCollider : public SVCollider {
  HOST_COMPONENT(SVPlaneCollider)

 public:
  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;

  // A point below the plane: contact at the point, normal -n, depth its distance.
  static int CollideWithPoint(const SVPlane& plane, const Vec3& point, ContactGeomList& list);
  // The plane first.
  int CollideWithSphere(SVSphereCollider& sphere, ContactGeomList& list);
  int CollideWithBox(SVBoxCollider& box2, ContactGeomList& list);
  // Each end of the segment below the plane gives a contact (not in the tables:
  // ray-plane pairs run the ray's test).
  int CollideWithRay(const SVRayCollider::SVRay& ray, ContactGeomList& list);
  int CollideWithRay(SVRayCollider& ray, ContactGeomList& list);

  // The box test on plain values.
  static int CollidePlaneBox(const SVPlane& plane, const Vec3& boxPos, const Mat4& boxFrame, const Vec3& boxSize,
                             ContactGeomList& list);

 private:
  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

}  // namespace SV
