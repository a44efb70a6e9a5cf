#include "engine/collision/SVPlaneCollider.h"

#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVPlaneCollider, "SV.SVPlaneCollider") { t.Inherits<SVCollider>(); }

std::unique_ptr<CanHandleCollisionSwitch> SVPlaneCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVPlaneCollider::collideSwitch;

void SVPlaneCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVPlaneCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVPlaneCollider::InitAfterResetScales() { SVCollider::InitAfterResetScales(); }

bool SVPlaneCollider::CanHandleCollision(SVCollider& other) {
  return CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVPlaneCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

// A point with signed distance delta = n . x + d < 0 is below the plane by
// -delta; it is pushed out along n, so the normal (towards the plane, the
// first shape) is -n.
int SVPlaneCollider::CollideWithPoint(const SVPlane& plane, const Vec3& point, ContactGeomList& list) {
  float delta = Vec3::Dot(plane.normal, point) + plane.d;
  if (!(delta < 0.0f)) return 0;
  SVContactGeom& g = list.emplace_back();  // written in place (see SVContactGeom)
  g.pos = point;
  g.normal = -plane.normal;
  g.depth = -delta;
  return 1;
}

// The sphere's lowest point relative to the plane decides.
int SVPlaneCollider::CollideWithSphere(SVSphereCollider& sphere, ContactGeomList& list) {
  Vec3 lowest = sphere.transform().position() - transform().up() * sphere.radius;
  return CollideWithPoint(GetPlane(), lowest, list);
}

// Every corner below the plane is a contact: z outermost, x innermost.
int SVPlaneCollider::CollidePlaneBox(const SVPlane& plane, const Vec3& boxPos, const Mat4& boxFrame,
                                     const Vec3& boxSize, ContactGeomList& list) {
  Vec3 a0{boxFrame(0, 0), boxFrame(1, 0), boxFrame(2, 0)};
  Vec3 a1{boxFrame(0, 1), boxFrame(1, 1), boxFrame(2, 1)};
  Vec3 a2{boxFrame(0, 2), boxFrame(1, 2), boxFrame(2, 2)};
  int n = 0;
  for (float fz = -0.5f; fz <= 0.5f; fz += 1.0f)
    for (float fy = -0.5f; fy <= 0.5f; fy += 1.0f)
      for (float fx = -0.5f; fx <= 0.5f; fx += 1.0f) {
        Vec3 corner = boxPos + a0 * (fx * boxSize.x) + a1 * (fy * boxSize.y) + a2 * (fz * boxSize.z);
        n += CollideWithPoint(plane, corner, list);
      }
  return n;
}

int SVPlaneCollider::CollideWithBox(SVBoxCollider& box2, ContactGeomList& list) {
  return CollidePlaneBox(GetPlane(), box2.transform().position(), box2.Frame(), box2.size, list);
}

int SVPlaneCollider::CollideWithRay(const SVRayCollider::SVRay& ray, ContactGeomList& list) {
  SVPlane plane = GetPlane();
  return CollideWithPoint(plane, ray.origin, list) + CollideWithPoint(plane, ray.end, list);
}

int SVPlaneCollider::CollideWithRay(SVRayCollider& ray, ContactGeomList& list) {
  return CollideWithRay(ray.GetRay(), list);
}

}  // namespace SV
