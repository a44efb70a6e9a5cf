#pragma once
// Height-field terrain collider of a static, unscaled object. Handles box,
// sphere and wheel pairs: the grid cells under the other collider's bounding
// box are turned into their two triangles on the fly and handed to the
// per-triangle tests of the triangle mesh. One height lookup at the centre of
// the bounding box first catches an object that has sunk below the surface.
//
// The terrain is the first collider of its pairs: normals point from the
// other shape towards the terrain. Outside its grid there is no ground (see
// SVTerrainData): cells beyond the border are never made.
#include <cstdint>
#include <memory>

#include "engine/collision/SVCollider.h"
#include "engine/collision/SVTerrainData.h"

namespace SV {

class SVBoxCollider;
class SVSphereCollider;
class SVWheelCollider;

class SVTerrainCollider : public SVCollider {
  HOST_COMPONENT(SVTerrainCollider)

 public:
  // Run-time state written by the scale reset; compared with one at set-up, never applied.
  Vec3 worldScale{1, 1, 1};

  // Settings
  std::shared_ptr<SVTerrainData> terrainData;  // the grid

  void OnCreate() override;
  void InitAfterResetScales() override;
  bool CanHandleCollision(SVCollider& other) override;
  int Collide(SVCollider& other, ContactGeomList& contactGeoms) override;

  // Vertex id of node (x, z), unique over any grid the builder accepts.
  static std::uint32_t getId(int x, int z);
  // World corners and vertex ids of the two triangles of cell (x, z).
  void getTwoTriangles(int x, int z, Vec3 dvl[3], Vec3 dvr[3], std::uint32_t idl[3], std::uint32_t idr[3]) const;
  // Bounds of b in the terrain's frame and the range of cells under it,
  // clipped to the grid (nMinX >= nMaxX: none).
  void getMinMax(SVCollider& b, Bounds& box, int& nMinX, int& nMaxX, int& nMinZ, int& nMaxZ) const;
  // One point at b's position, pushing it up, when the surface at the centre
  // of box lies above that centre.
  bool testDeepPenetration(SVCollider& b, const Bounds& box, ContactGeomList& contactGeoms) const;

  static int dCollideTerrainSphere(SVTerrainCollider& terrain, SVSphereCollider& sphere, ContactGeomList& list);
  static int dCollideTerrainBox(SVTerrainCollider& terrain, SVBoxCollider& box, ContactGeomList& list);
  static int dCollideTerrainWheel(SVTerrainCollider& terrain, SVWheelCollider& wheel, ContactGeomList& list);

 private:
  static std::unique_ptr<CanHandleCollisionSwitch> canHandleCollisionSwtich;
  static std::unique_ptr<CollideSwitch> collideSwitch;

  // Scratch of the current cell.
  Vec3 dvl[3], dvr[3];
  std::uint32_t idl[3] = {}, idr[3] = {};
};

}  // namespace SV
