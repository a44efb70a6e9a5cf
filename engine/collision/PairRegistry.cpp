/*
 * Holds the list of pair tests and copies one owner's share of it into that type's dispatch
 * tables. The list is filled once, on first use, and each row keeps a closure that knows both
 * static types. Fill later runs the closures of one owner, so a pair missing from the list when a
 * type's tables are built stays missing from them.
 */
#include "engine/collision/PairRegistry.h"

#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVPlaneCollider.h"
#include "engine/collision/SVRayCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/collision/SVTerrainCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"

namespace SV {

// Every pair the engine tests, grouped by the kind that owns the test. The
// owner is the first collider of the record and normals point towards it.
// Pairs not listed (plane-plane, ray-ray, anything with a capsule, ...) give
// no contacts.
void RegisterColliderPairs(PairRegistry& r) {
  // The captureless lambda turns a member call into the plain function pointer that Add takes.
  r.Add<SVSphereCollider, SVSphereCollider>(
      +[](SVSphereCollider& a, SVSphereCollider& b, ContactGeomList& l) { return a.CollideWithSphere(b, l); });
  r.Add<SVSphereCollider, SVBoxCollider>(&SVSphereCollider::dCollideSphereBox);

  r.Add<SVPlaneCollider, SVSphereCollider>(
      +[](SVPlaneCollider& a, SVSphereCollider& b, ContactGeomList& l) { return a.CollideWithSphere(b, l); });
  r.Add<SVPlaneCollider, SVBoxCollider>(
      +[](SVPlaneCollider& a, SVBoxCollider& b, ContactGeomList& l) { return a.CollideWithBox(b, l); });

  // The box owns just this row. Asked about a sphere, its tables answer false and 0, while the
  // sphere's tables asked about a box find dCollideSphereBox.
  r.Add<SVBoxCollider, SVBoxCollider>(&SVBoxCollider::dCollideBoxBox);

  r.Add<SVRayCollider, SVBoxCollider>(&SVRayCollider::dCollideRayBox);
  r.Add<SVRayCollider, SVPlaneCollider>(&SVRayCollider::dCollideRayPlane);
  r.Add<SVRayCollider, SVSphereCollider>(&SVRayCollider::dCollideRaySphere);

  // The wheel: its own plane test; a sphere of radius r + s against the rest.
  r.Add<SVWheelCollider, SVPlaneCollider>(&SVWheelCollider::CollideWheelPlane);
  r.Add<SVWheelCollider, SVSphereCollider>(&SVWheelCollider::FakeCollideWheelSphere);
  r.Add<SVWheelCollider, SVWheelCollider>(&SVWheelCollider::FakeCollideWheelWheel);
  r.Add<SVWheelCollider, SVBoxCollider>(&SVWheelCollider::FakeCollideWheelBox);
  r.Add<SVWheelCollider, SVRayCollider>(&SVWheelCollider::FakeCollideWheelRay);

  r.Add<SVTrimeshCollider, SVBoxCollider>(&SVTrimeshCollider::dCollideBTL);
  r.Add<SVTrimeshCollider, SVSphereCollider>(
      static_cast<int (*)(SVTrimeshCollider&, SVSphereCollider&, ContactGeomList&)>(&SVTrimeshCollider::dCollideSTL));
  r.Add<SVTrimeshCollider, SVWheelCollider>(
      static_cast<int (*)(SVTrimeshCollider&, SVWheelCollider&, ContactGeomList&)>(&SVTrimeshCollider::dCollideWTL));

  r.Add<SVTerrainCollider, SVBoxCollider>(&SVTerrainCollider::dCollideTerrainBox);
  r.Add<SVTerrainCollider, SVSphereCollider>(&SVTerrainCollider::dCollideTerrainSphere);
  r.Add<SVTerrainCollider, SVWheelCollider>(&SVTerrainCollider::dCollideTerrainWheel);
}

PairRegistry& PairRegistry::Instance() {
  // C++ runs this initialiser once, even with concurrent first callers. It fills a local registry,
  // because calling Instance() from inside it would re-enter the initialisation.
  static PairRegistry registry = [] {
    PairRegistry r;
    RegisterColliderPairs(r);
    return r;
  }();
  return registry;
}

// Order matters: (sphere, box) is true, (box, sphere) is false.
bool PairRegistry::Has(const std::type_info& owner, const std::type_info& other) const {
  for (const Entry& e : entries_)
    if (e.owner == owner && e.other == other) return true;
  return false;
}

// Adds rows in registration order and leaves the defaults to BuildTables. If a pair was registered
// twice, the switches keep the first test and log the second.
void PairRegistry::Fill(const std::type_info& owner, CanHandleCollisionSwitch& can, CollideSwitch& collide) const {
  for (const Entry& e : entries_)
    if (e.owner == owner) e.addCases(can, collide);
}

}  // namespace SV
