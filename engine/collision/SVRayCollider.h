#pragma once
// Finite ray: the segment from the object's position along its forward axis
// for `length` units. Reports where it first meets a box, plane or sphere,
// with a depth that grows as the hit moves towards the ray's start.
#include <memory>

#include "engine/collision/SVCollider.h"
#include "host/render/Ray.h"

namespace SV {

class SVBoxCollider;
class SVPlaneCollider;
class SVSphereCollider;

class SVRayCollider : public SVCollider {
  HOST_COMPONENT(SVRayCollider)

 public:
  // A segment in world space.
  struct SVRay {
    Vec3 origin;
    Vec3 end;
    SVRay() = default;
    SVRay(const Vec3& origin_, const Vec3& end_) : origin(origin_), end(end_) {}
    const Vec3& operator[](int i) const { return i == 0 ? origin : end; }
  };

  // Settings
  float length = 0.0f;  // world units

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;

  // (origin, origin + length * forward).
  SVRay GetRay() const;
  // The half-line from the origin along forward, and the length.
  void GetRay(host::Ray& ray, float& len) const;

  static int dCollideRayBox(SVRayCollider& ray1, SVBoxCollider& box2, ContactGeomList& list);
  static int dCollideRayPlane(SVRayCollider& ray1, SVPlaneCollider& plane2, ContactGeomList& list);
  static int dCollideRaySphere(SVRayCollider& ray1, SVSphereCollider& sphere2, ContactGeomList& list);

  // The tests on plain values: origin o, unit direction u, length L.
  static int RayBox(const Vec3& o, const Vec3& u, float L, const Vec3& boxPos, const Mat4& boxFrame,
                    const Vec3& boxSize, ContactGeomList& list);
  static int RayPlane(const Vec3& o, const Vec3& u, float L, const SVPlane& plane, ContactGeomList& list);
  static int ray_sphere_helper(const Vec3& o, const Vec3& u, float L, const Vec3& sphere_pos, float radius,
                               ContactGeomList& list, int mode);

 private:
  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

}  // namespace SV
