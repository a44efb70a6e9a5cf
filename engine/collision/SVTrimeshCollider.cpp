#include "engine/collision/SVTrimeshCollider.h"

#include <cfloat>
#include <cmath>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/AssetFields.h"
#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVSphereCollider.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVTrimeshCollider, "SV.SVTrimeshCollider") {
  t.Inherits<SVCollider>();
  t.Field("worldScale", &SVTrimeshCollider::worldScale);
  t.Field("data", &SVTrimeshCollider::data);
}

std::unique_ptr<CanHandleCollisionSwitch> SVTrimeshCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVTrimeshCollider::collideSwitch;

void SVTrimeshCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVTrimeshCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVTrimeshCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  inverseWorldScale = {1.0f / worldScale.x, 1.0f / worldScale.y, 1.0f / worldScale.z};
  if (auto* box = sceneObject().GetComponent<host::BoxVolume>())
    SVMassBehaviour::FillFrom(sceneObject(), MassShape::Box(box->worldDims().halfExtents * 2.0f));
}

bool SVTrimeshCollider::CanHandleCollision(SVCollider& other) {
  return data && CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVTrimeshCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

const std::vector<int>& SVTrimeshCollider::GetTouchedPrimitives(const Bounds& box) {
  static const std::vector<int> none;
  if (!data) return none;
  Bounds q;
  q.center = Vec3::Scale(box.center, inverseWorldScale);
  Vec3 e = Vec3::Scale(box.extents, inverseWorldScale);
  q.extents = {std::fabs(e.x), std::fabs(e.y), std::fabs(e.z)};
  return data->GetTouchedPrimitives(q);
}

void SVTrimeshCollider::FetchTriangle(int k, const Vec3*& _dv, const std::uint32_t*& _indices) {
  const SVTrimeshData::Triangle& T = data->triangles[k];
  const Mat4& M = transform().localToWorldMatrix();
  indices[0] = T.i0;
  indices[1] = T.i1;
  indices[2] = T.i2;
  for (int j = 0; j < 3; ++j) dv[j] = M.MultiplyPoint3x4(Vec3::Scale(data->vertices[indices[j]], worldScale));
  _dv = dv;
  _indices = indices;
}

bool RepeatsContact(const ContactGeomList& list, int count, const Vec3& pos, const Vec3& normal) {
  for (std::size_t j = list.size() - count; j < list.size(); ++j)
    if ((pos - list[j].pos).sqrMagnitude() < FLT_EPSILON &&
        1.0f - std::fabs(Vec3::Dot(normal, list[j].normal)) < SVTrimeshCollider::SAME_NORMAL)
      return true;
  return false;
}

// ---- Sphere -----------------------------------------------------------------

// Minimises |origin + s e0 + t e1 - center|^2 over the triangle (s, t >= 0,
// s + t <= 1) by classifying the unconstrained minimum into the seven regions
// of the (s, t) plane.
bool SVTrimeshCollider::GetContactData(const Vec3& center, float radius, const Vec3& origin, const Vec3& edge0,
                                       const Vec3& edge1, float& dist, float& u, float& v) {
  Vec3 d = origin - center;
  float a = Vec3::Dot(edge0, edge0), b = Vec3::Dot(edge0, edge1), c = Vec3::Dot(edge1, edge1);
  float p = Vec3::Dot(d, edge0), q = Vec3::Dot(d, edge1), f = Vec3::Dot(d, d);
  float det = std::fabs(a * c - b * b);
  float s = b * q - c * p;
  float t = b * p - a * q;
  float D;
  auto F = [&](float s_, float t_) { return s_ * (a * s_ + b * t_ + 2 * p) + t_ * (b * s_ + c * t_ + 2 * q) + f; };
  // The minimum on an edge from the first corner, the coordinate S along it
  // zero, T on [0, 1] (A, P the terms of T's edge). Called as (c, q, s, t) for
  // the edge s = 0 and as (a, p, t, s) for the edge t = 0.
  auto edge = [&](float A, float P, float& S, float& T) {
    S = 0;
    if (P >= 0) {
      T = 0;
      D = f;
    } else if (-P >= A) {
      T = 1;
      D = A + 2 * P + f;
    } else {
      T = -P / A;
      D = P * T + f;
    }
  };
  // Beyond the far edge s + t = 1 on the side where S < 0: the far edge or
  // the edge S = 0. Called as (a, p, c, q, s, t) and mirrored as (c, q, a, p, t, s).
  const float den = a - 2 * b + c;
  auto beyond = [&](float A, float P, float C, float Q, float& S, float& T) {
    if (C + Q > b + P) {
      float num = (C + Q) - (b + P);
      if (num >= den) {
        S = 1;
        T = 0;
        D = A + 2 * P + f;
      } else {
        S = num / den;
        T = 1 - S;
        D = F(s, t);
      }
    } else if (C + Q <= 0) {
      S = 0;
      T = 1;
      D = C + 2 * Q + f;
    } else {
      edge(C, Q, S, T);
    }
  };
  if (s + t <= det) {
    if (s < 0) {
      if (t < 0 && p < 0)
        edge(a, p, t, s);
      else
        edge(c, q, s, t);
    } else if (t < 0) {
      edge(a, p, t, s);
    } else if (a * c - b * b == 0) {
      s = t = 0;
      D = INFINITY;
    } else {
      s /= det;
      t /= det;
      D = F(s, t);
    }
  } else if (s < 0) {
    beyond(a, p, c, q, s, t);
  } else if (t < 0) {
    beyond(c, q, a, p, t, s);
  } else {
    float num = (c + q) - (b + p);
    if (num <= 0) {
      s = 0;
      t = 1;
      D = c + 2 * q + f;
    } else if (num >= den) {
      s = 1;
      t = 0;
      D = a + 2 * p + f;
    } else {
      s = num / den;
      t = 1 - s;
      D = F(s, t);
    }
  }
  u = s;
  v = t;
  float L = std::sqrt(std::fabs(D));
  if (L <= radius) {
    dist = radius - L;
    return true;
  }
  dist = L;
  return false;
}

// One point at the triangle's closest point p to the centre c, normal -n,
// depth the overlap R - |c - p| times the cosine between n and p -> c, so a
// sphere touching an edge from the side pushes less than one on the face.
// A centre on the triangle (p = c within rounding) takes the full overlap R
// along n rather than 0/0.
// A point repeating one this pair test already made (same place and normal,
// as where two coplanar triangles share an edge) is dropped, as the box test
// drops its repeats.
void SVTrimeshCollider::dCollideSTL(const Vec3 dv[3], int triIndex, SVSphereCollider& sphere,
                                    ContactGeomList& contacts, int& count) {
  const Vec3 &v0 = dv[0], &v1 = dv[1], &v2 = dv[2];
  Vec3 c = sphere.transform().position();
  float R = sphere.radius;
  Vec3 e0 = v1 - v0, e1 = v2 - v0;
  Vec3 N = Vec3::Cross(e0, e1);
  float len = N.magnitude();
  if (len == 0.0f) return;
  Vec3 n = N / len;
  if (Vec3::Dot(n, c) - Vec3::Dot(n, v0) < 0) return;
  float dist, u, v;
  if (!GetContactData(c, R + TOUCH_TOLERANCE, v0, e0, e1, dist, u, v)) return;
  Vec3 p = v0 * (1 - u - v) + v1 * u + v2 * v;
  Vec3 w = c - p;
  float wl = w.magnitude();
  // The overlap from the closest point itself: the region search's squared
  // distance loses its digits far from the triangle's first corner. Within
  // the touching margin the point comes with depth 0.
  dist = R - wl;
  if (dist < -TOUCH_TOLERANCE) return;
  dist = std::fmax(dist, 0.0f);
  // Within rounding of the triangle the direction p -> c is noise: take the normal.
  float scale = std::fmax(std::fabs(c.x), std::fmax(std::fabs(c.y), std::fabs(c.z))) + R;
  float k = wl > 4.0f * FLT_EPSILON * scale ? Vec3::Dot(w, n) / wl : 1.0f;
  if (k < 0) return;
  if (RepeatsContact(contacts, count, p, -n)) return;
  SVContactGeom g;
  g.pos = p;
  g.normal = -n;
  g.depth = k * dist;
  g.side1 = triIndex;
  g.side2 = -1;
  contacts.push_back(g);
  ++count;
}

int SVTrimeshCollider::dCollideSTL(SVTrimeshCollider& triMesh, SVSphereCollider& sphere, ContactGeomList& contacts) {
  Bounds box = sphere.GetBounds(triMesh.transform().worldToLocalMatrix());
  const std::vector<int>& list = triMesh.GetTouchedPrimitives(box);
  if (list.empty()) return 0;
  int count = 0;
  const Vec3* tri;
  const std::uint32_t* ids;
  for (int k : list) {
    triMesh.FetchTriangle(k, tri, ids);
    dCollideSTL(tri, k, sphere, contacts, count);
  }
  return count;
}

}  // namespace SV
