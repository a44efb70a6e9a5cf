#pragma once
// The meshes of the demo scenes: geometry tables (a basket and a bunny-like
// blob, plus one triangle), frame and angle conversions, smooth and flat mesh
// builders, and the editor builders that store the demo meshes as assets
// under "assets/Solvane/demomeshes/meshes/".
//
// The tables are made once, on first use, and never change:
//   basket_vertices / basket_normals: 486 vertices (x, y, z) in a right-handed
//     z-up frame, three per triangle, each with its face normal (inwards);
//     basket_indices: 162 triangles. The floor lies at z = 0.
//   bunny_vertices: 453 positions (host frame), bunny_indices: 902 triangles of
//     a closed surface.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/MathTypes.h"

namespace host {
class Mesh;
}

namespace SV {

class ISVUtilsEditor;

class DemoMeshes {
 public:
  static constexpr const char* MESH_FOLDER = "assets/Solvane/demomeshes/meshes/";

  static const std::vector<float>& basket_normals();
  static const std::vector<float>& basket_vertices();
  static const std::vector<int>& basket_indices();
  static const std::vector<Vec3>& bunny_vertices();
  static const std::vector<int>& bunny_indices();
  static const std::vector<Vec3>& oneTriangle_vertices();
  static const std::vector<int>& oneTriangle_indices();

  // From a right-handed z-up frame to the host's left-handed y-up frame.
  static Vec3 LH_YUP(const Vec3& v) { return {v.x, v.z, v.y}; }
  // Heading, pitch and roll in degrees to the host's Euler angles.
  static Vec3 Euler(const Vec3& hpr) { return {-hpr.y, 90.0f - hpr.x, hpr.z}; }

  // Shared vertices, normals recomputed (smooth shading).
  static std::shared_ptr<host::Mesh> CreateSmoothMesh(const std::vector<Vec3>& vertices,
                                                      const std::vector<int>& indices);
  // Three own vertices per triangle, normals recomputed (flat shading).
  static std::shared_ptr<host::Mesh> CreateHardMesh(const std::vector<Vec3>& vertices,
                                                    const std::vector<int>& indices);
  // Appends a small four-sided pyramid (no base) standing at offset.
  static void CreatePyramid(std::vector<Vec3>& vertices, const Vec3& offset, std::vector<int>& triangles);

  // The meshes themselves, and the builders that store them as assets.
  static std::shared_ptr<host::Mesh> BasketGeom();
  static std::shared_ptr<host::Mesh> TerrainMesh();
  static std::shared_ptr<host::Mesh> OneTriangle();
  static std::shared_ptr<host::Mesh> Pyramids();

  static void CreateBasketGeom(ISVUtilsEditor& utilsEditor);
  static void CreateBunny(ISVUtilsEditor& utilsEditor);
  static void CreateTerrainMesh(ISVUtilsEditor& utilsEditor);
  static void CreateOneTriangle(ISVUtilsEditor& utilsEditor);
  static void CreatePyramids(ISVUtilsEditor& utilsEditor);
  // Every builder above, in that order.
  static void CreateAll(ISVUtilsEditor& utilsEditor);
};

}  // namespace SV
