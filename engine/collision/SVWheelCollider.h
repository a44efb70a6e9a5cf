#pragma once
// Torus-shaped wheel: a centre circle of radius r in the object's local XY
// plane, around the local Z axis (the axle), thickened by a tube of radius s.
//
// Two exact tests: against a plane (up to three tube points reaching into it)
// and against a segment (the nearest of 100 samples of the centre circle).
// Planes, meshes and terrain use them: a mesh or terrain offers each
// triangle's edges as segments and its plane restricted to the triangle.
// Against spheres, boxes, rays and other wheels the wheel acts as a sphere of
// radius r + s at its centre, through two hidden, shared proxy spheres.
//
// In the wheel's own tests the wheel is the first collider: normals point
// towards it. r and s are world units; the scale reset does not change them.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collision/SVCollider.h"
#include "host/scene/Ref.h"

namespace host {
class Mesh;
}

namespace SV {

class ISVUtilsEditor;
class SVBoxCollider;
class SVRayCollider;
class SVSphereCollider;

class SVWheelCollider : public SVCollider {
  HOST_COMPONENT(SVWheelCollider)

 public:
  // Settings
  float r = 0.5f;            // radius of the centre circle
  float s = 0.1f;            // radius of the tube
  bool generateMesh = true;  // build the display torus at set-up

  // Edge keys already offered to a wheel in the current mesh or terrain pair
  // test. Emptied by those pair tests at their start, never by the wheel.
  static std::vector<std::uint64_t> s_collidedSegments;

  // Samples of the centre circle the segment test walks.
  static constexpr int SEGMENT_SAMPLES = 100;
  // Display torus resolution: rings around the axle and points per ring.
  static constexpr int MESH_RINGS = 40;
  static constexpr int MESH_RING_POINTS = 20;

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;
  // A cube of half-size r + s around the centre: the wheel's full reach.
  Bounds GetBounds(const Mat4& worldToTriMesh) override;

  // Tube points reaching into the plane (0 to 3). With a triangle (three
  // corners), only points whose projection lies inside it count.
  int CollideWithPlane(const SVPlane& plane, ContactGeomList& contactGeoms, const Vec3* triangle = nullptr);
  // The circle sample nearest the segment, when the tube reaches it: 1 when
  // a point was appended, replaced or kept, else 0.
  int CollideWithSegment(const Vec3& segAW, const Vec3& segBW, ContactGeomList& contactGeoms);
  // The ray's segment through CollideWithSegment. No table entry uses it.
  int CollideWithRay(SVRayCollider& b, ContactGeomList& contactGeoms);

  static int FakeCollideWheelSphere(SVWheelCollider& a, SVSphereCollider& b, ContactGeomList& list);
  static int FakeCollideWheelRay(SVWheelCollider& a, SVRayCollider& b, ContactGeomList& list);
  static int FakeCollideWheelBox(SVWheelCollider& a, SVBoxCollider& b, ContactGeomList& list);
  static int FakeCollideWheelWheel(SVWheelCollider& a, SVWheelCollider& b, ContactGeomList& list);
  static int CollideWheelPlane(SVWheelCollider& a, class SVPlaneCollider& b, ContactGeomList& list);

  // Where the half-line from origin along direction meets the plane; false
  // (pos untouched) when it runs parallel or points away.
  static bool findIntersectionPlaneRay(const Vec3& origin, const Vec3& direction, const SVPlane& plane, Vec3& pos);
  // Whether p lies within the triangle's edges, seen along n; edges count as inside.
  static bool inside(const Vec3* triangle, const Vec3& n, const Vec3& p);
  // Distance of C from the segment AB (isSegment) or from its line.
  static float lineToPointDistance(const Vec3& segA, const Vec3& segB, const Vec3& pointC, bool isSegment);

  // Display torus: nR rings of nS points on the object's mesh display;
  // stored as an asset when utilsEditor is given.
  void GenerateMesh(int nR, int nS, ISVUtilsEditor* utilsEditor);
  // The torus mesh alone, in the wheel's local frame.
  static std::shared_ptr<host::Mesh> BuildTorus(float r, float s, int nR, int nS);

  // The shared proxies (created with the first wheel; again after the world's
  // object took them along when destroyed).
  static SVSphereCollider* ProxyA() { return sphereColliderA.get(); }
  static SVSphereCollider* ProxyB() { return sphereColliderB.get(); }

 private:
  static constexpr float fEPSILON = 1e-9f;

  static void CreateProxySpheres();
  static SVSphereCollider& PlaceProxy(host::Ref<SVSphereCollider>& proxy, SVWheelCollider& wheel);

  static host::Ref<SVSphereCollider> sphereColliderA;
  static host::Ref<SVSphereCollider> sphereColliderB;
  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

}  // namespace SV
