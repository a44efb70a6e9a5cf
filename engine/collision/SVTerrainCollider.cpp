/*
 * Finds contacts between a height grid and a sphere, box or wheel. CanHandleCollision and Collide
 * go through class-wide tables built in OnCreate, which lead to one of the three pair functions at
 * the end. Each of these gets the cell range under the other shape, tries the single
 * deep-penetration point, and only without one walks the cells, passing two triangles per cell to
 * the mesh tests. The current cell's corners sit in scratch members of the terrain, so two pair
 * tests on one terrain must not run at the same time.
 */
#include "engine/collision/SVTerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/collision/AssetFields.h"
#include "engine/collision/PairRegistry.h"
#include "engine/collision/SVBoxCollider.h"
#include "engine/collision/SVSphereCollider.h"
#include "engine/collision/SVTrimeshCollider.h"
#include "engine/collision/SVWheelCollider.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVTerrainCollider, "SV.SVTerrainCollider") {
  t.Inherits<SVCollider>();
  t.Field("terrainData", &SVTerrainCollider::terrainData);
}

std::unique_ptr<CanHandleCollisionSwitch> SVTerrainCollider::canHandleCollisionSwtich;
std::unique_ptr<CollideSwitch> SVTerrainCollider::collideSwitch;

void SVTerrainCollider::OnCreate() {
  SVCollider::OnCreate();
  PairRegistry::BuildTables<SVTerrainCollider>(canHandleCollisionSwtich, collideSwitch);
}

void SVTerrainCollider::InitAfterResetScales() {
  SVCollider::InitAfterResetScales();
  // A scale is only reported; set-up goes on and the collider stays in use.
  if (Vector3Extension::HasScale(worldScale, 0.000001f)) host::Log::Error("Terrain Has Scale");
}

bool SVTerrainCollider::CanHandleCollision(SVCollider& other) {
  return terrainData && CanHandleThrough(canHandleCollisionSwtich, other);
}

int SVTerrainCollider::Collide(SVCollider& other, ContactGeomList& contactGeoms) {
  // Tested again here because the pair functions dereference terrainData without a check.
  if (!terrainData) return 0;
  return CollideThrough(collideSwitch, *this, other, contactGeoms);
}

// x and z each keep 16 bits: the builder's pictures are at most 8192 wide.
std::uint32_t SVTerrainCollider::getId(int x, int z) {
  // Node (2, 3) gives 2 * 65536 + 3 = 131075.
  return (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(z) & 0xFFFFu);
}

void SVTerrainCollider::getTwoTriangles(int x, int z, Vec3 l[3], Vec3 r[3], std::uint32_t il[3],
                                        std::uint32_t ir[3]) const {
  const SVTerrainData& d = *terrainData;
  const host::Transform& t = transform();
  auto node = [&](int i, int j) {
    return t.TransformPoint(Vec3{d.nodeLength * (x + i), d.GetHeight(x + i, z + j), d.nodeLength * (z + j)});
  };
  Vec3 p00 = node(0, 0), p01 = node(0, 1), p10 = node(1, 0), p11 = node(1, 1);
  // Both triangles wind the same way and share the diagonal p01-p10. SVTerrainData splits its
  // cells along that diagonal too, so a looked-up height lies on these triangles.
  l[0] = p00, l[1] = p01, l[2] = p10;
  r[0] = p10, r[1] = p01, r[2] = p11;
  // An id depends on the node alone, not on the cell, so neighbouring triangles give a shared
  // corner the same id.
  il[0] = getId(x, z), il[1] = getId(x, z + 1), il[2] = getId(x + 1, z);
  ir[0] = getId(x + 1, z), ir[1] = getId(x, z + 1), ir[2] = getId(x + 1, z + 1);
}

namespace {
// First cell at or after coordinate v (lo) or the end of the range (hi),
// clipped to [0, cells]; NaN gives an empty range.
int CellFloor(float v, float nodeLength, int cells) {
  float c = std::floor(v / nodeLength);
  // The negated test catches NaN as well as negative values. The upper limit is compared as a
  // float before the cast, since converting a float beyond the range of int is undefined.
  if (!(c >= 0.0f)) return 0;
  return c >= static_cast<float>(cells) ? cells : static_cast<int>(c);
}
}  // namespace

void SVTerrainCollider::getMinMax(SVCollider& b, Bounds& box, int& nMinX, int& nMaxX, int& nMinZ, int& nMaxZ) const {
  const SVTerrainData& d = *terrainData;
  // Bounds are taken in the terrain's frame, where cells line up with the axes and a division by
  // nodeLength finds them.
  box = b.GetBounds(transform().worldToLocalMatrix());
  nMinX = nMaxX = nMinZ = nMaxZ = 0;
  if (!d.HasCells()) return;
  const int cellsX = d.width - 1, cellsZ = d.depth - 1;
  Vec3 lo = box.min(), hi = box.max();
  nMinX = CellFloor(lo.x, d.nodeLength, cellsX);
  // The upper end is exclusive. With nodeLength 2, a box from x = 3 to 5 gives nMinX = 1 and nMaxX
  // = 2 + 1 = 3, so cells 1 and 2 are visited.
  nMaxX = std::min(CellFloor(hi.x, d.nodeLength, cellsX) + 1, cellsX);
  nMinZ = CellFloor(lo.z, d.nodeLength, cellsZ);
  nMaxZ = std::min(CellFloor(hi.z, d.nodeLength, cellsZ) + 1, cellsZ);
  // A box wholly beyond the far border (or before the near one) has no cells.
  if (!(lo.x <= d.SizeX() && hi.x >= 0.0f)) nMaxX = nMinX;
  // The negated form also empties the range when a bound is NaN, which CellFloor alone would turn
  // into cell 0.
  if (!(lo.z <= d.SizeZ() && hi.z >= 0.0f)) nMaxZ = nMinZ;
}

bool SVTerrainCollider::testDeepPenetration(SVCollider& b, const Bounds& box, ContactGeomList& contactGeoms) const {
  float h;
  if (!terrainData->TryGetHeight(box.center.x, box.center.z, h)) return false;  // no ground there
  float below = h - box.center.y;
  if (!(below > 0.0f)) return false;
  SVContactGeom g;
  g.pos = b.transform().position();
  g.normal = -transform().up();
  g.depth = std::min(below, box.size().y);
  contactGeoms.push_back(g);
  // The depth is capped at the height of the box: with ground at 5 and a box 2 high centred at 1,
  // below is 4 but the depth is 2.
  return true;
}

int SVTerrainCollider::dCollideTerrainSphere(SVTerrainCollider& terrain, SVSphereCollider& sphere,
                                             ContactGeomList& list) {
  Bounds box;
  int x0, x1, z0, z1;
  terrain.getMinMax(sphere, box, x0, x1, z0, z1);
  if (terrain.testDeepPenetration(sphere, box, list)) return 1;
  int count = 0;
  for (int x = x0; x < x1; ++x)
    for (int z = z0; z < z1; ++z) {
      terrain.getTwoTriangles(x, z, terrain.dvl, terrain.dvr, terrain.idl, terrain.idr);
      SVTrimeshCollider::dCollideSTL(terrain.dvl, 0, sphere, list, count);
      SVTrimeshCollider::dCollideSTL(terrain.dvr, 1, sphere, list, count);
    }
  return count;
}

int SVTerrainCollider::dCollideTerrainBox(SVTerrainCollider& terrain, SVBoxCollider& box, ContactGeomList& list) {
  Bounds bounds;
  int x0, x1, z0, z1;
  terrain.getMinMax(box, bounds, x0, x1, z0, z1);
  if (terrain.testDeepPenetration(box, bounds, list)) return 1;
  SVTrimeshCollider::TrimeshBoxColliderData cData;
  // Done once per box, before any triangle, because the context is shared by all the triangle
  // tests below.
  cData.SetupInitialContext(box, list);
  int numContacts0 = 0;
  for (int x = x0; x < x1; ++x)
    for (int z = z0; z < z1; ++z) {
      terrain.getTwoTriangles(x, z, terrain.dvl, terrain.dvr, terrain.idl, terrain.idr);
      // The count returned for one triangle is the input for the next, so the calls form a chain
      // that must not be broken.
      numContacts0 = cData.TestCollisionForSingleTriangle(numContacts0, 0, terrain.dvl);
      numContacts0 = cData.TestCollisionForSingleTriangle(numContacts0, 1, terrain.dvr);
    }
  return cData.m_NumContacts;
}

int SVTerrainCollider::dCollideTerrainWheel(SVTerrainCollider& terrain, SVWheelCollider& wheel,
                                            ContactGeomList& list) {
  Bounds box;
  int x0, x1, z0, z1;
  terrain.getMinMax(wheel, box, x0, x1, z0, z1);
  if (terrain.testDeepPenetration(wheel, box, list)) return 1;
  std::vector<std::uint64_t>& segments = SVWheelCollider::s_collidedSegments;
  // The list is static and shared by all wheels; segments left from an earlier pair must not count
  // for this one.
  segments.clear();
  // The list may already hold contacts of other pairs, so the merge is told where this pair's
  // points begin.
  const std::size_t first = list.size();
  for (int x = x0; x < x1; ++x)
    for (int z = z0; z < z1; ++z) {
      terrain.getTwoTriangles(x, z, terrain.dvl, terrain.dvr, terrain.idl, terrain.idr);
      SVTrimeshCollider::dCollideWTL(terrain.dvl, terrain.idl, segments, wheel, list);
      SVTrimeshCollider::dCollideWTL(terrain.dvr, terrain.idr, segments, wheel, list);
    }
  return SVTrimeshCollider::MergeWheelPoints(list, first, wheel.s);
}

}  // namespace SV
