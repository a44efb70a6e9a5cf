#pragma once
// Transform helpers: hierarchy depth (bodies are stepped parents first), local
// axes by Axis, their debug colours, and a debug box.
#include "engine/math/Axis.h"
#include "engine/math/MathTypes.h"

namespace host {
class Transform;
}

namespace SV {

struct TransformExtension {
  // Transforms from t up to the root, both included: a root has depth 1.
  static int GetDepthInHierarchy(const host::Transform& t);

  // World unit axis: X (1,0,0), Y (0,1,0), Z (0,0,1); other values zero.
  static Vec3 GetAxis(Axis axis);
  // t's right, up or forward in world space; other values zero.
  static Vec3 GetAxis(const host::Transform& t, Axis axis);
  // Turns t so that the chosen local axis points along v; other values do nothing.
  static void SetAxis(host::Transform& t, Axis axis, const Vec3& v);
  // Debug colour of an axis: X red, Y green, Z blue, other values black.
  static Color GetColor(const host::Transform& t, Axis axis);

  // The twelve edges of a box given in t's local space, as debug lines.
  static void DrawBounds(const host::Transform& t, const Bounds& localBounds, const Color& color);
};

}  // namespace SV
