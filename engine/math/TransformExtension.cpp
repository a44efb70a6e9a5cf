/*
 * Walks parents to find a transform's depth, maps an Axis value to directions and colours, and
 * draws a box as debug lines. The axis switches share one rule: a value outside X, Y and Z falls
 * past the switch to a neutral result, or to no change in SetAxis.
 */
#include "engine/math/TransformExtension.h"

#include "host/scene/Transform.h"
#include "host/services/DebugLines.h"

namespace SV {

int TransformExtension::GetDepthInHierarchy(const host::Transform& t) {
  // Counts t itself, so Leaf in Root/Child/Leaf gives 3.
  int depth = 1;
  for (const host::Transform* p = t.parent(); p; p = p->parent()) ++depth;
  return depth;
}

Vec3 TransformExtension::GetAxis(Axis axis) {
  switch (axis) {
    case Axis::X: return {1, 0, 0};
    case Axis::Y: return {0, 1, 0};
    case Axis::Z: return {0, 0, 1};
  }
  return {};
}

Vec3 TransformExtension::GetAxis(const host::Transform& t, Axis axis) {
  switch (axis) {
    case Axis::X: return t.right();
    case Axis::Y: return t.up();
    case Axis::Z: return t.forward();
  }
  return {};
}

void TransformExtension::SetAxis(host::Transform& t, Axis axis, const Vec3& v) {
  switch (axis) {
    case Axis::X: t.SetRight(v); break;
    case Axis::Y: t.SetUp(v); break;
    case Axis::Z: t.SetForward(v); break;
  }
}

Color TransformExtension::GetColor(const host::Transform&, Axis axis) {
  switch (axis) {
    case Axis::X: return Color::red();
    case Axis::Y: return Color::green();
    case Axis::Z: return Color::blue();
  }
  return Color::black();
}

void TransformExtension::DrawBounds(const host::Transform& t, const Bounds& localBounds, const Color& color) {
  const Vec3 m = localBounds.min(), s = localBounds.size();
  // The order matters to the edge table below: corners 0 to 3 lie at the low z, and corner i + 4
  // is corner i moved by s.z.
  const Vec3 local[8] = {m,
                         m + Vec3{s.x, 0, 0},
                         m + Vec3{s.x, s.y, 0},
                         m + Vec3{0, s.y, 0},
                         m + Vec3{0, 0, s.z},
                         m + Vec3{s.x, 0, s.z},
                         m + Vec3{s.x, s.y, s.z},
                         m + Vec3{0, s.y, s.z}};
  Vec3 c[8];
  // Each corner is transformed by itself, so the drawn box turns with t.
  for (int i = 0; i < 8; ++i) c[i] = t.TransformPoint(local[i]);
  // bottom ring, top ring, then the four uprights
  static constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                       {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) host::DebugLines::DrawLine(c[e[0]], c[e[1]], color);
}

}  // namespace SV
