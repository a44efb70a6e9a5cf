#include "engine/collision/SVRayCollider.h"

#include <cfloat>
#include <cmath>

#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "host/render/LineDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVRayCollider, "SV.SVRayCollider") {
  t.Inherits<SVCollider>();
  t.Field("length", &SVRayCollider::length);
}

std::unique_ptr<CanHandleCollisionSwitch> SVRayCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVRayCollider::collideSwitch;

namespace {
// A hit at distance alpha along the ray; the depth (1 - alpha) L grows as the
// hit moves towards the start (and is negative past alpha = 1 when L > 1).
int AddHit(ContactGeomList& list, const Vec3& o, const Vec3& u, float L, float alpha, const Vec3& normal) {
  SVContactGeom& g = list.emplace_back();  // written in place (see SVContactGeom)
  g.pos = o + u * alpha;
  g.normal = normal;
  g.depth = (1.0f - alpha) * L;
  return 1;
}
}  // namespace

void SVRayCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVRayCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVRayCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  if (auto* line = sceneObject().GetComponent<host::LineDisplay>()) {
    line->useWorldSpace = false;
    line->SetPositions({Vec3{0, 0, 0}, Vec3{0, 0, length}});
  }
}

bool SVRayCollider::CanHandleCollision(SVCollider& other) {
  return CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVRayCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

SVRayCollider::SVRay SVRayCollider::GetRay() const {
  Vec3 o = transform().position();
  return SVRay(o, o + transform().forward() * length);
}

void SVRayCollider::GetRay(host::Ray& ray, float& len) const {
  ray = host::Ray(transform().position(), transform().forward());
  len = length;
}

// Slab test in the box's axes. Mirroring each axis so the direction is
// non-negative, the ray is inside slab i for k in [(-h - s) / v, (h - s) / v];
// the latest entry lo and earliest exit hi bound the part inside the box. The
// hit is the entry, or the exit when the origin is inside; its normal is the
// face crossed, pointing back towards the ray's start.
int SVRayCollider::RayBox(const Vec3& o, const Vec3& u, float L, const Vec3& boxPos, const Mat4& boxFrame,
                          const Vec3& boxSize, ContactGeomList& list) {
  Vec3 a[3] = {{boxFrame(0, 0), boxFrame(1, 0), boxFrame(2, 0)},
               {boxFrame(0, 1), boxFrame(1, 1), boxFrame(2, 1)},
               {boxFrame(0, 2), boxFrame(1, 2), boxFrame(2, 2)}};
  Vec3 rel = o - boxPos;
  float s[3], v[3], sign[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = Vec3::Dot(rel, a[i]);
    v[i] = Vec3::Dot(u, a[i]);
    sign[i] = -1.0f;
    if (v[i] < 0.0f) {
      s[i] = -s[i];
      v[i] = -v[i];
      sign[i] = 1.0f;
    }
  }
  Vec3 h = boxSize * 0.5f;
  for (int i = 0; i < 3; ++i)
    if ((v[i] <= 0.0f && s[i] < -h[i]) || s[i] > h[i]) return 0;
  if (v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f) return 0;

  float lo = -FLT_MAX, hi = FLT_MAX;
  int nlo = 0, nhi = 0;
  for (int i = 0; i < 3; ++i) {
    if (v[i] == 0.0f) continue;
    float k = (-h[i] - s[i]) / v[i];
    if (k > lo) {
      lo = k;
      nlo = i;
    }
    k = (h[i] - s[i]) / v[i];
    if (k < hi) {
      hi = k;
      nhi = i;
    }
  }
  if (lo > hi) return 0;
  float alpha;
  int n;
  if (lo >= 0.0f) {
    alpha = lo;
    n = nlo;
  } else {
    alpha = hi;
    n = nhi;
  }
  if (alpha < 0.0f || alpha > L) return 0;
  return AddHit(list, o, u, L, alpha, a[n] * sign[n]);
}

int SVRayCollider::dCollideRayBox(SVRayCollider& ray1, SVBoxCollider& box2, ContactGeomList& list) {
  return RayBox(ray1.transform().position(), ray1.transform().forward(), ray1.length, box2.transform().position(),
                box2.Frame(), box2.size, list);
}

// With k = -(n . o + d) (minus the signed distance of the origin) and
// q = n . u, the ray meets the plane at alpha = k / q. The normal faces the
// side the ray starts on.
int SVRayCollider::RayPlane(const Vec3& o, const Vec3& u, float L, const SVPlane& plane, ContactGeomList& list) {
  float k = -plane.d - Vec3::Dot(plane.normal, o);
  float q = Vec3::Dot(plane.normal, u);
  if (q == 0.0f) return 0;
  float alpha = k / q;
  if (alpha < 0.0f || alpha > L) return 0;
  return AddHit(list, o, u, L, alpha, k <= 0.0f ? plane.normal : -plane.normal);
}

int SVRayCollider::dCollideRayPlane(SVRayCollider& ray1, SVPlaneCollider& plane2, ContactGeomList& list) {
  return RayPlane(ray1.transform().position(), ray1.transform().forward(), ray1.length, plane2.GetPlane(), list);
}

// |o + alpha u - c|^2 = r^2 with q = o - c: alpha^2 + 2 B alpha + C = 0,
// B = q . u, C = q . q - r^2, roots -B -/+ sqrt(B^2 - C). Mode 0 (the pair
// test) takes the entry point from outside and the exit point from inside.
int SVRayCollider::ray_sphere_helper(const Vec3& o, const Vec3& u, float L, const Vec3& sphere_pos, float radius,
                                     ContactGeomList& list, int mode) {
  Vec3 q = o - sphere_pos;
  float B = Vec3::Dot(q, u);
  float C = Vec3::Dot(q, q) - radius * radius;
  float D = B * B - C;
  if (D < 0.0f) return 0;
  float k = std::sqrt(D);
  float alpha;
  if (C >= 0.0f && mode != 0) {
    alpha = k - B;
  } else {
    alpha = -B - k;
    if (alpha < 0.0f) alpha = k - B;
  }
  if (alpha < 0.0f || alpha > L) return 0;
  float sigma = (C < 0.0f || mode != 0) ? -1.0f : 1.0f;
  Vec3 pos = o + u * alpha;
  return AddHit(list, o, u, L, alpha, ((pos - sphere_pos) * sigma).normalized());
}

int SVRayCollider::dCollideRaySphere(SVRayCollider& ray1, SVSphereCollider& sphere2, ContactGeomList& list) {
  return ray_sphere_helper(ray1.transform().position(), ray1.transform().forward(), ray1.length,
                           sphere2.transform().position(), sphere2.radius, list, 0);
}

}  // namespace SV
