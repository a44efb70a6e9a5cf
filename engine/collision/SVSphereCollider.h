#pragma once
// Sphere centred on its object. Handles sphere-sphere and sphere-box pairs and
// offers point and segment tests to other shapes (the wheel, the ray).
#include <memory>

#include "engine/collision/SVCollider.h"

namespace SV {

class SVBoxCollider;
class SVRayCollider;

class SVSphereCollider : public SVCollider {
  HOST_COMPONENT(SVSphereCollider)

 public:
  // Settings
  float radius = 0.0f;  // world units; read from the host sphere at set-up

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;
  Bounds GetBounds(const Mat4& worldToTriMesh) override;

  // This sphere first, sphere second.
  int CollideWithSphere(SVSphereCollider& sphere, ContactGeomList& list);
  static int dCollideSphereBox(SVSphereCollider& sphere1, SVBoxCollider& box2, ContactGeomList& list);
  // A point inside this sphere; the normal points from the point to the centre.
  int CollideWithPoint(const Vec3& point, ContactGeomList& list);
  // The segment of a ray collider against this sphere.
  int CollideWithRay(SVRayCollider& ray, ContactGeomList& list);

  // The tests on plain values: centres, radius, the box's rotation (axes in
  // its columns) and full size.
  static int CollideSphereSphere(const Vec3& c1, float r1, const Vec3& c2, float r2, ContactGeomList& list);
  static int CollideSphereBox(const Vec3& c, float r, const Vec3& boxPos, const Mat4& boxFrame, const Vec3& boxSize,
                              ContactGeomList& list);
  static int CollidePoint(const Vec3& centre, float r, const Vec3& point, ContactGeomList& list);

 private:
  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

}  // namespace SV
