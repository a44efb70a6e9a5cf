#pragma once
// Oriented box centred on its object, edges along the object's local axes.
// Owns one pair test, box against box: a separating-axis test over fifteen
// candidate axes followed by contact generation (a clipped face manifold or
// one edge-edge point). Boxes against other shapes run the other shape's test.
#include <memory>

#include "engine/collision/SVCollider.h"
#include "host/math/Quat.h"
#include "host/math/Vec3.h"

namespace SV {

using host::Vec2;

class SVBoxCollider : public SVCollider {
  HOST_COMPONENT(SVBoxCollider)

 public:
  // Settings
  Vec3 size{1, 1, 1};  // full edge lengths along the local axes; read from the host box at set-up

  // Most points one box-box pair reports; a larger clipped face is culled to
  // this many well-spread points.
  static constexpr int MAX_BOX_CONTACTS = 4;

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;
  Bounds GetBounds(const Mat4& worldToTriMesh) override;

  // World axes of the box as the columns of a pure rotation (scale left out).
  Mat4 Frame() const;
  // The same three columns, kept from one pair test to the next while the
  // box's rotation keeps its bits (a box meets several others in one pass).
  const Vec3* Axes() const;

  // Box-box pair handler, box1 first: dBoxBox, then every appended normal
  // turned to point from box2 towards box1.
  static int dCollideBoxBox(SVBoxCollider& box1, SVBoxCollider& box2, ContactGeomList& list);
  // Separating-axis test and contact generation. normal points from box1
  // towards box2; depth is the penetration along it; return_code the axis
  // (1-3 faces of box1, 4-6 faces of box2, 7-15 edge pairs), 0 when separated.
  static int dBoxBox(SVBoxCollider& box1, SVBoxCollider& box2, Vec3& normal, float& depth, int& return_code,
                     ContactGeomList& list);
  // The same on plain poses: centres p, rotations R (axes in columns), full sizes.
  static int dBoxBox(const Vec3& p1, const Mat4& R1, const Vec3& side1, const Vec3& p2, const Mat4& R2,
                     const Vec3& side2, Vec3& normal, float& depth, int& return_code, ContactGeomList& list);

  // Contact-building helpers of the box-box test (public for their tests).

  // Closest points pa + alpha ua and pb + beta ub of two lines with unit
  // directions; nearly parallel lines give alpha = beta = 0.
  static void dLineClosestApproach(const Vec3& pa, const Vec3& ua, const Vec3& pb, const Vec3& ub, float& alpha,
                                   float& beta);
  // Clips the quadrilateral p (4 points in order) by the rectangle |x| <= h.x,
  // |y| <= h.y; writes at most 8 points to ret and returns their number.
  static int intersectRectQuad(const Vec2& h, const Vec2 p[4], Vec2 ret[8]);
  // Picks m of the n points p (1 <= n <= 8), spread evenly in angle about
  // their centroid and starting with i0; writes their indices to iret.
  static void cullPoints(int n, const Vec2 p[], int m, int i0, int iret[]);

 private:
  static constexpr float FUDGE_FACTOR = 1.05f;

  // dBoxBox on the boxes' axes (the columns of R1 and R2).
  static int dBoxBoxAxes(const Vec3& p1, const Vec3 a1[3], const Vec3& side1, const Vec3& p2, const Vec3 a2[3],
                         const Vec3& side2, Vec3& normal, float& depth, int& return_code, ContactGeomList& list);

  // Run-time state: the rotation Axes() last saw and its columns.
  mutable host::Quat axesRotation_;
  mutable Vec3 axes_[3];
  mutable bool axesValid_ = false;

  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;
};

}  // namespace SV
