#pragma once
// A static scene object with the shape of a triangle mesh held in an
// SVTrimeshData asset. Handles box, sphere and wheel against the mesh: each
// pair test asks the asset's octree for the triangles near the other shape's
// bounds, fetches them in world space and runs a per-triangle test.
//
// Triangles are one-sided: their front is the side of e0 x e1 (e0 = v1 - v0,
// e1 = v2 - v0); spheres and wheels collide only from the front. The mesh is
// the first collider of its pairs: normals point from the other shape
// towards the mesh.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/collision/SVCollider.h"
#include "engine/collision/SVTrimeshData.h"

namespace SV {

class SVBoxCollider;
class SVSphereCollider;
class SVWheelCollider;

class SVTrimeshCollider : public SVCollider {
  HOST_COMPONENT(SVTrimeshCollider)

 public:
  // A triangle gives a shape within TOUCH_TOLERANCE of it its points with depth 0.
  // Normals of coplanar triangles agree only to rounding: each is normalised
  // in float, so their dot product may fall a few float steps short of 1
  // (more than FLT_EPSILON short for a normal off the axes). Within this
  // (1 - cos, about a quarter of a degree) two normals count as one.
  static constexpr float SAME_NORMAL = 1e-5f;

  // Settings
  Vec3 worldScale{1, 1, 1};             // baked by the scale reset before the object's scale is set to one
  std::shared_ptr<SVTrimeshData> data;  // the mesh asset; may be shared by many colliders

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;

  // Candidate triangles for a box in the object's local frame (the asset's
  // shared result list). Empty without an asset.
  const std::vector<int>& GetTouchedPrimitives(const Bounds& boundsInTrimeshSpace);
  // Fills the collider's scratch arrays with the world corners and vertex
  // indices of triangle k and hands them out (valid until the next fetch).
  void FetchTriangle(int _triangleIndex, const Vec3*& _dv, const std::uint32_t*& _indices);

  // Box against mesh: a separating-axis test per candidate triangle.
  static int dCollideBTL(SVTrimeshCollider& triMesh, SVBoxCollider& boxGeom, ContactGeomList& contacts);

  // The closest point origin + u edge0 + v edge1 of a triangle to a sphere
  // centre; true when it lies within radius (dist = radius - distance),
  // false otherwise (dist = the distance).
  static bool GetContactData(const Vec3& center, float radius, const Vec3& origin, const Vec3& edge0,
                             const Vec3& edge1, float& dist, float& u, float& v);
  // Sphere against one world-space triangle: at most one point, counted in outTriCount.
  static void dCollideSTL(const Vec3 dv[3], int triIndex, SVSphereCollider& sphereGeom, ContactGeomList& contacts,
                          int& outTriCount);
  static int dCollideSTL(SVTrimeshCollider& triMesh, SVSphereCollider& sphereGeom, ContactGeomList& contacts);

  // Key of the edge between two vertices, the same from either end.
  static std::uint64_t getSegmentId(std::uint32_t idA, std::uint32_t idB) {
    std::uint32_t lo = idA < idB ? idA : idB, hi = idA < idB ? idB : idA;
    return (std::uint64_t(hi) << 32) | lo;
  }
  // Wheel against one triangle (its edges once per pair test, then its face)
  // and against the mesh; defined with the wheel.
  static int dCollideWTL(const Vec3 dv[3], const std::uint32_t indices[3], std::vector<std::uint64_t>& collidedSegments,
                         SVWheelCollider& wheel, ContactGeomList& contacts);
  static int dCollideWTL(SVTrimeshCollider& triMesh, SVWheelCollider& wheel, ContactGeomList& contacts);
  // The points a wheel pair test appended from index `first` on, with those
  // closer than the tube radius s and of nearly one normal merged into the
  // deepest; returns how many remain.
  static int MergeWheelPoints(ContactGeomList& contacts, std::size_t first, float s);

  // Working state of one box-mesh (or box-terrain) pair test.
  class TrimeshBoxColliderData {
   public:
    Mat4 m_mHullBoxRot;  // box axes in columns 0-2, centre in column 3
    Vec3 m_vBoxHalfSize;
    Vec3 m_vBestNormal;
    float m_fBestDepth = 0.0f;
    int m_iBestAxis = 0;  // 0 none, 1 triangle normal, 2-4 box axes, 5-13 edge cross products
    int m_iExitAxis = 0;  // -1, or the axis that separated the current triangle
    Vec3 m_vE0, m_vE1, m_vE2, m_vN;
    ContactGeomList* m_ContactGeoms = nullptr;
    int m_NumContacts = 0;

    void SetupInitialContext(SVBoxCollider& boxGeom, ContactGeomList& contacts);
    // Tests one world-space triangle, stamps the points it added and returns the new running count.
    int TestCollisionForSingleTriangle(int numContacts0, int triIndex, const Vec3 dv[3]);

    void _cldTestOneTriangle(const Vec3& v0, const Vec3& v1, const Vec3& v2, int TriIndex);
    bool _cldTestSeparatingAxes(const Vec3& v0, const Vec3& v1, const Vec3& v2);
    bool _cldTestNormal(float fp0, float fR, const Vec3& vNormal, int iAxis);
    bool _cldTestFace(float fp0, float fp1, float fp2, float fR, const Vec3& vNormal, int iAxis);
    bool _cldTestEdge(float fp0, float fp1, float fR, const Vec3& vNormal, int iAxis);
    void _cldClipping(const Vec3& v0, const Vec3& v1, const Vec3& v2, int triIndex);
    static bool _cldClosestPointOnTwoLines(const Vec3& vPoint1, const Vec3& vLenVec1, const Vec3& vPoint2,
                                           const Vec3& vLenVec2, float& fvalue1, float& fvalue2);
    void GenerateContact(int TriIndex, const Vec3& in_ContactPos, const Vec3& in_Normal, float in_Depth,
                         int iExitAxis);

   private:
    std::size_t m_base = 0;  // list size when the pair test began
  };

 private:
  Vec3 inverseWorldScale{1, 1, 1};
  Vec3 dv[3];
  std::uint32_t indices[3] = {0, 0, 0};

  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

// A contact point equal to one of the last `count` points of the list (same
// place, same or opposite normal) within float rounding.
bool RepeatsContact(const ContactGeomList& list, int count, const Vec3& pos, const Vec3& normal);

}  // namespace SV
