#include "engine/collision/SVWheelCollider.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/bodies/SVMassBehaviour.h"
#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/core/SVEngine.h"
#include "engine/collision/ISVUtilsEditor.h"
#include "engine/math/Vector3Extension.h"
#include "host/media/Material.h"
#include "host/media/Mesh.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVWheelCollider, "SV.SVWheelCollider") {
  t.Inherits<SVCollider>();
  t.Field("r", &SVWheelCollider::r, host::PositiveUpTo(host::Volume::kMaxSize));
  t.Field("s", &SVWheelCollider::s, host::InRange(0, host::Volume::kMaxSize));
  t.Field("generateMesh", &SVWheelCollider::generateMesh);
}

std::vector<std::uint64_t> SVWheelCollider::s_collidedSegments;
host::Ref<SVSphereCollider> SVWheelCollider::sphereColliderA;
host::Ref<SVSphereCollider> SVWheelCollider::sphereColliderB;
std::unique_ptr<CanHandleCollisionSwitch> SVWheelCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVWheelCollider::collideSwitch;

namespace {

// The circle samples: angle i is the running float sum of the step added i
// times, so every wheel walks exactly the same angles.
struct CircleSamples {
  std::array<float, SVWheelCollider::SEGMENT_SAMPLES> cos{}, sin{};
  CircleSamples() {
    float theta = 0.0f;
    for (int i = 0; i < SVWheelCollider::SEGMENT_SAMPLES; ++i) {
      cos[i] = std::cos(theta);
      sin[i] = std::sin(theta);
      theta += 0.06283186f;
    }
  }
};
const CircleSamples& Samples() {
  static const CircleSamples samples;
  return samples;
}

Vec3 Normalised(const Vec3& v) {
  float m = v.magnitude();
  return m > 0.00001f ? v / m : Vec3{};
}

SVContactGeom Point(const Vec3& pos, const Vec3& normal, float depth, int side1, int side2) {
  SVContactGeom g;
  g.pos = pos;
  g.normal = normal;
  g.depth = depth;
  g.side1 = side1;
  g.side2 = side2;
  return g;
}

}  // namespace

void SVWheelCollider::OnCreate() {
  SVCollider::OnCreate();
  if (!sphereColliderA) CreateProxySpheres();
  PairRegistry::BuildTables<SVWheelCollider>(canHandleCollisionSwtich, collideSwitch);
}

// Two hidden sphere colliders under the world's object, never paired by the
// world on their own (their volume and collider are disabled); the sphere
// proxy tests move and size them as they need.
void SVWheelCollider::CreateProxySpheres() {
  SVEngine* world = SVEngine::Instance();
  host::Transform* parent = world ? &world->transform() : nullptr;
  host::Ref<SVSphereCollider>* slots[2] = {&sphereColliderA, &sphereColliderB};
  const char* names[2] = {"WheelHelperA", "WheelHelperB"};
  for (int i = 0; i < 2; ++i) {
    host::SceneObject* o = host::SceneObject::Create(names[i], parent, host::HideFlags::HideAndDontSave);
    o->AddComponent<host::SphereVolume>()->SetEnabled(false);
    auto* sphere = o->AddComponent<SVSphereCollider>();
    sphere->SetEnabled(false);
    slots[i]->reset(sphere);
  }
}

void SVWheelCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  SVMassBehaviour::FillFrom(sceneObject(), MassShape::Torus(r, s));
  if (generateMesh) GenerateMesh(MESH_RINGS, MESH_RING_POINTS, nullptr);
  if (auto* sphere = sceneObject().GetComponent<host::SphereVolume>()) sphere->radius = r + s;
}

bool SVWheelCollider::CanHandleCollision(SVCollider& other) { return CanHandleThrough(canHandleCollisionSwtich, other); }

int SVWheelCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

Bounds SVWheelCollider::GetBounds(const Mat4& worldToTriMesh) {
  Vec3 centre = worldToTriMesh.MultiplyPoint3x4(transform().position());
  float e = 2.0f * (r + s);
  return Bounds(centre, Vec3{e, e, e});
}

SVSphereCollider& SVWheelCollider::PlaceProxy(host::Ref<SVSphereCollider>& proxy, SVWheelCollider& wheel) {
  if (!proxy) CreateProxySpheres();
  SVSphereCollider& sphere = *proxy;
  sphere.transform().SetPosition(wheel.transform().position());
  sphere.radius = wheel.r + wheel.s;
  return sphere;
}

int SVWheelCollider::FakeCollideWheelSphere(SVWheelCollider& a, SVSphereCollider& b, ContactGeomList& list) {
  return PlaceProxy(sphereColliderA, a).CollideWithSphere(b, list);
}

int SVWheelCollider::FakeCollideWheelBox(SVWheelCollider& a, SVBoxCollider& b, ContactGeomList& list) {
  return SVSphereCollider::dCollideSphereBox(PlaceProxy(sphereColliderA, a), b, list);
}

int SVWheelCollider::FakeCollideWheelRay(SVWheelCollider& a, SVRayCollider& b, ContactGeomList& list) {
  return PlaceProxy(sphereColliderA, a).CollideWithRay(b, list);
}

int SVWheelCollider::FakeCollideWheelWheel(SVWheelCollider& a, SVWheelCollider& b, ContactGeomList& list) {
  SVSphereCollider& sa = PlaceProxy(sphereColliderA, a);
  return sa.CollideWithSphere(PlaceProxy(sphereColliderB, b), list);
}

int SVWheelCollider::CollideWheelPlane(SVWheelCollider& a, SVPlaneCollider& b, ContactGeomList& list) {
  return a.CollideWithPlane(b.GetPlane(), list, nullptr);
}

bool SVWheelCollider::findIntersectionPlaneRay(const Vec3& origin, const Vec3& direction, const SVPlane& plane,
                                               Vec3& pos) {
  float den = Vec3::Dot(plane.normal, direction);
  if (den == 0.0f) return false;
  float t = (-plane.d - Vec3::Dot(plane.normal, origin)) / den;
  if (t < 0.0f) return false;
  pos = origin + direction * t;
  return true;
}

bool SVWheelCollider::inside(const Vec3* triangle, const Vec3& n, const Vec3& p) {
  for (int i = 0; i < 3; ++i) {
    const Vec3& start = triangle[i];
    const Vec3& end = triangle[(i + 1) % 3];
    Vec3 m = Normalised(Vec3::Cross(n, end - start));
    if (Vec3::Dot(m, p - start) < 0.0f) return false;
  }
  return true;
}

float SVWheelCollider::lineToPointDistance(const Vec3& segA, const Vec3& segB, const Vec3& pointC, bool isSegment) {
  if (isSegment) {
    if (Vec3::Dot(segB - segA, pointC - segA) < 0.0f) return (pointC - segA).magnitude();
    if (Vec3::Dot(segA - segB, pointC - segB) < 0.0f) return (pointC - segB).magnitude();
  }
  return Vec3::Cross(segB - segA, pointC - segA).magnitude() / (segB - segA).magnitude();
}

// Plane n . p + d = 0. The axle's ends A, B at tube distance s, dropped onto
// the plane lifted by s, give the wheel's tilt against it; u = ((n x v) x f)
// then points within the wheel's plane towards the rim point nearest the
// plane. Each of c, c + u, c - u stands for a ball of radius s of the tube:
// below the lifted plane it reaches into the real one.
int SVWheelCollider::CollideWithPlane(const SVPlane& plane, ContactGeomList& contactGeoms, const Vec3* triangle) {
  const Vec3 c = transform().position();
  const Vec3 f = transform().forward();
  const Vec3& n = plane.normal;
  SVPlane lifted{n, plane.d - s};

  Vec3 A = c - f * s, B = c + f * s;
  findIntersectionPlaneRay(A, -n, lifted, A);
  findIntersectionPlaneRay(B, -n, lifted, B);
  Vec3 v = A - B;
  if (v.magnitude() < fEPSILON) {
    // The axle stands perpendicular to the plane: any rim direction will do.
    Vec3 C = c + transform().right() * s;
    findIntersectionPlaneRay(C, -n, lifted, C);
    v = A - C;
  }
  Vec3 u = Normalised(Vec3::Cross(Vec3::Cross(n, v), f)) * r;

  int appended = 0;
  const Vec3 candidates[3] = {c, c + u, c - u};
  for (const Vec3& P : candidates) {
    float g = Vec3::Dot(n, P) + lifted.d;
    if (g < 0.0f && (!triangle || inside(triangle, n, P))) {
      contactGeoms.push_back(Point(P - n * s, n, -g, 10, 0));
      ++appended;
    }
  }
  return appended;
}

// The segment is first rejected by its distance from the centre against the
// full reach r + s. Otherwise the circle sample nearest it decides: within s
// of the segment it gives a point on the segment's line, the normal from the
// sample towards that point. Points are merged by sample index, so edges
// meeting under one part of the rim give one (the deepest) point.
int SVWheelCollider::CollideWithSegment(const Vec3& segAW, const Vec3& segBW, ContactGeomList& contactGeoms) {
  const Vec3 c = transform().position();
  if (lineToPointDistance(segAW, segBW, c, true) >= r + s) return 0;

  const Quat toLocal = Quat::Inverse(transform().rotation());
  const Vec3 A = toLocal * (segAW - c), B = toLocal * (segBW - c);
  const CircleSamples& samples = Samples();
  int best = 0;
  float e = 0.0f;
  for (int i = 0; i < SEGMENT_SAMPLES; ++i) {
    Vec3 Q{r * samples.cos[i], r * samples.sin[i], 0.0f};
    float ei = lineToPointDistance(A, B, Q, true);
    if (i == 0 || ei < e) {
      e = ei;
      best = i;
    }
  }
  if (!(e < s)) return 0;
  const int k = 1000 + best;

  // The samples lie 3.6 degrees apart, which leaves the normal below up to
  // about 8 degrees off for a wheel over an edge: a parabola through the best
  // sample and its neighbours places the nearest point of the circle between them.
  const int prev = (best + SEGMENT_SAMPLES - 1) % SEGMENT_SAMPLES, next = (best + 1) % SEGMENT_SAMPLES;
  const float em = lineToPointDistance(A, B, Vec3{r * samples.cos[prev], r * samples.sin[prev], 0.0f}, true);
  const float ep = lineToPointDistance(A, B, Vec3{r * samples.cos[next], r * samples.sin[next], 0.0f}, true);
  const float curvature = em - 2.0f * e + ep;
  Vec3 Q{r * samples.cos[best], r * samples.sin[best], 0.0f};
  if (curvature > 0.0f) {
    const float offset = std::clamp(0.5f * (em - ep) / curvature, -0.5f, 0.5f);  // in sample steps
    const float theta = std::atan2(samples.sin[best], samples.cos[best]) + offset * 0.06283186f;
    const Vec3 refined{r * std::cos(theta), r * std::sin(theta), 0.0f};
    const float er = lineToPointDistance(A, B, refined, true);
    if (er < e) {
      e = er;
      Q = refined;
    }
  }

  const Vec3 P = transform().rotation() * Q + c;
  SVEngine* world = SVEngine::Instance();
  const bool draw = world && world->drawPhysics;
  if (draw) Vector3Extension::Draw(P, 0.1f, host::Color::black());

  Vec3 dir = Normalised(segBW - segAW);
  Vec3 M = segAW + dir * Vec3::Dot(P - segAW, dir);
  if ((M - c).magnitude() <= r) return 0;  // the line passes inside the centre circle

  Vec3 normal = Normalised(M - P);
  float depth = s - e;
  for (std::size_t j = contactGeoms.size(); j-- > 0;) {
    SVContactGeom& g = contactGeoms[j];
    if (g.side1 == 11 && g.side2 == k) {
      if (depth > g.depth) g = Point(M, normal, depth, 11, k);
      return 1;
    }
  }
  contactGeoms.push_back(Point(M, normal, depth, 11, k));
  if (draw) host::DebugLines::DrawLine(segAW, segBW, host::Color::white());
  return 1;
}

int SVWheelCollider::CollideWithRay(SVRayCollider& b, ContactGeomList& contactGeoms) {
  SVRayCollider::SVRay ray = b.GetRay();
  return CollideWithSegment(ray.origin, ray.end, contactGeoms);
}

std::shared_ptr<host::Mesh> SVWheelCollider::BuildTorus(float r, float s, int nR, int nS) {
  const float twoPi = 6.2831855f;
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  vertices.reserve(static_cast<std::size_t>(nR) * nS);
  triangles.reserve(static_cast<std::size_t>(nR) * nS * 6);
  for (int a = 0; a < nR; ++a) {
    float phi = twoPi * a / nR;
    Vec3 q{r * std::cos(phi), r * std::sin(phi), 0.0f};
    Vec3 w = Normalised(q) * s;
    for (int i = 0; i < nS; ++i) {
      float psi = twoPi * i / nS;
      vertices.push_back(q + w * std::cos(psi) + Vec3{0, 0, s} * std::sin(psi));
      int j = (i + 1) % nS, A = a * nS, N = ((a + 1) % nR) * nS;
      triangles.insert(triangles.end(), {A + i, N + j, A + j});
      triangles.insert(triangles.end(), {N + j, A + i, N + i});
    }
  }
  auto mesh = std::make_shared<host::Mesh>();
  mesh->name = "torus";
  mesh->SetVertices(std::move(vertices));
  mesh->SetTriangles(std::move(triangles));
  mesh->RecalculateNormals();
  return mesh;
}

void SVWheelCollider::GenerateMesh(int nR, int nS, ISVUtilsEditor* utilsEditor) {
  auto* display = sceneObject().GetComponent<host::MeshDisplay>();
  if (!display) display = sceneObject().AddComponent<host::MeshDisplay>();
  auto mesh = BuildTorus(r, s, nR, nS);
  if (utilsEditor) utilsEditor->CreateAsset(mesh, "assets/Solvane/demomeshes/meshes/torus.asset");
  display->SetSharedMesh(mesh);
  if (display->sharedMaterials().empty())
    display->SetSharedMaterial(std::make_shared<host::Material>(host::Color{0.15f, 0.15f, 0.17f, 1.0f}, "Tyre"));
}

}  // namespace SV
