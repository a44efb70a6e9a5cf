#include "engine/collision/SVSphereCollider.h"

#include <cmath>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVSphereCollider, "SV.SVSphereCollider") {
  t.Inherits<SVCollider>();
  t.Field("radius", &SVSphereCollider::radius);
}

std::unique_ptr<CanHandleCollisionSwitch> SVSphereCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVSphereCollider::collideSwitch;

namespace {
Vec3 Column(const Mat4& m, int i) { return {m(0, i), m(1, i), m(2, i)}; }

void AddContact(ContactGeomList& list, const Vec3& pos, const Vec3& normal, float depth) {
  SVContactGeom& g = list.emplace_back();  // written in place (see SVContactGeom)
  g.pos = pos;
  g.normal = normal;
  g.depth = depth;
}
}  // namespace

void SVSphereCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVSphereCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVSphereCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  if (auto* sphere = sceneObject().GetComponent<host::SphereVolume>()) radius = sphere->worldDims().radius;
  SVMassBehaviour::FillFrom(sceneObject(), MassShape::Sphere(radius));
}

bool SVSphereCollider::CanHandleCollision(SVCollider& other) {
  return CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVSphereCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

Bounds SVSphereCollider::GetBounds(const Mat4& worldToTriMesh) {
  Mat4 M = worldToTriMesh * transform().localToWorldMatrix();
  return Bounds(M.MultiplyPoint3x4(Vec3{}), Vec3{2 * radius, 2 * radius, 2 * radius});
}

// Two spheres overlap when the distance of their centres is less than the sum
// of their radii; the contact lies on the second sphere's surface towards the
// first, the normal from the second centre to the first.
int SVSphereCollider::CollideSphereSphere(const Vec3& c1, float r1, const Vec3& c2, float r2,
                                          ContactGeomList& list) {
  Vec3 delta = c1 - c2;
  float s = delta.magnitude() - (r1 + r2);
  if (!(s < 0.0f)) return 0;
  Vec3 n = delta.normalized();
  AddContact(list, c2 + n * r2, n, -s);
  return 1;
}

int SVSphereCollider::CollideWithSphere(SVSphereCollider& sphere, ContactGeomList& list) {
  return CollideSphereSphere(transform().position(), radius, sphere.transform().position(), sphere.radius, list);
}

// Sphere against box: the centre's coordinates in the box axes, clamped to the
// half sizes, give the nearest box point. Outside the box the contact is at
// that point with the normal towards the centre; inside, the face of least
// penetration pushes the sphere out (ties keep the lower axis).
int SVSphereCollider::CollideSphereBox(const Vec3& c, float r, const Vec3& boxPos, const Mat4& boxFrame,
                                       const Vec3& boxSize, ContactGeomList& list) {
  Vec3 p = c - boxPos;
  Vec3 h = boxSize * 0.5f;
  Vec3 a[3] = {Column(boxFrame, 0), Column(boxFrame, 1), Column(boxFrame, 2)};
  float t[3];
  bool outside = false;
  for (int i = 0; i < 3; ++i) {
    t[i] = Vec3::Dot(p, a[i]);
    if (t[i] < -h[i]) {
      t[i] = -h[i];
      outside = true;
    } else if (t[i] > h[i]) {
      t[i] = h[i];
      outside = true;
    }
  }
  if (outside) {
    Vec3 q = a[0] * t[0] + a[1] * t[1] + a[2] * t[2];
    Vec3 rv = p - q;
    float d = r - rv.magnitude();
    if (d < 0.0f) return 0;
    AddContact(list, q + boxPos, rv.normalized(), d);
    return 1;
  }
  float m = h[0] - std::fabs(t[0]);
  int k = 0;
  for (int i = 1; i < 3; ++i) {
    float mi = h[i] - std::fabs(t[i]);
    if (mi < m) {
      m = mi;
      k = i;
    }
  }
  AddContact(list, c, t[k] > 0.0f ? a[k] : -a[k], m + r);
  return 1;
}

int SVSphereCollider::dCollideSphereBox(SVSphereCollider& sphere1, SVBoxCollider& box2, ContactGeomList& list) {
  return CollideSphereBox(sphere1.transform().position(), sphere1.radius, box2.transform().position(), box2.Frame(),
                          box2.size, list);
}

// A point is inside when its distance to the centre is less than the radius;
// the normal points from the point towards the centre.
int SVSphereCollider::CollidePoint(const Vec3& centre, float r, const Vec3& point, ContactGeomList& list) {
  Vec3 delta = centre - point;
  float s = delta.magnitude() - r;
  if (!(s < 0.0f)) return 0;
  AddContact(list, point, delta.normalized(), -s);
  return 1;
}

int SVSphereCollider::CollideWithPoint(const Vec3& point, ContactGeomList& list) {
  return CollidePoint(transform().position(), radius, point, list);
}

// The segment's point nearest the centre, when it lies on the segment, is the
// deepest; otherwise only the two ends are tested.
int SVSphereCollider::CollideWithRay(SVRayCollider& ray, ContactGeomList& list) {
  Vec3 o = ray.transform().position();
  Vec3 u = ray.transform().forward();
  float L = ray.length;
  float tau = Vec3::Dot(u, transform().position() - o);
  if (tau >= 0.0f && tau <= L) {
    int c = CollideWithPoint(o + u * tau, list);
    if (c != 0) return c;
  }
  return CollideWithPoint(o, list) + CollideWithPoint(o + u * L, list);
}

}  // namespace SV
