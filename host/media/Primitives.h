#pragma once
// Meshes of simple shapes for demos, placeholders and the renderer, all with
// normals and texture coordinates, centred at the origin.
#include <memory>
#include <optional>
#include <string_view>

#include "host/media/Mesh.h"

namespace host {

enum class PrimitiveType { Cube, Sphere, Capsule, Cylinder, Plane, Quad };

struct Primitives {
  // Unit cube, 24 vertices (four per face).
  static Mesh Cube();
  // Diameter 1. Segment counts are clamped to a sensible minimum.
  static Mesh Sphere(int longitudeSegments = 24, int latitudeSegments = 16);
  // Along y: radius 0.5, total height 2 (caps included).
  static Mesh Capsule(int longitudeSegments = 24, int capSegments = 8);
  // Along y: radius 0.5, height 2, capped.
  static Mesh Cylinder(int segments = 24);
  // 10 x 10 in the xz plane facing +y, divided into cells per side.
  static Mesh Plane(int cellsPerSide = 10);
  // 1 x 1 in the xy plane facing -z (towards a camera looking along +z).
  static Mesh Quad();
  // Capsule along z with diameter 1 and no straight part; blend shape 0
  // moves the +z half by (0, 0, 1) and shape 1 the -z half by (0, 0, -1), so
  // weights w0, w1 lengthen it by w0 + w1.
  static Mesh StretchCapsule(int longitudeSegments = 24, int capSegments = 8);

  static Mesh Make(PrimitiveType type);
  // One shared instance per type; copy it before changing it.
  static std::shared_ptr<Mesh> Shared(PrimitiveType type);
  // "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad".
  static std::optional<PrimitiveType> Parse(std::string_view name);
  static const char* Name(PrimitiveType type);
};

}  // namespace host
