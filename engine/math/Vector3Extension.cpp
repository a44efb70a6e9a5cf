/*
 * Draws a point as three crossing lines; size is the half length, so 0.5 gives lines one unit
 * long.
 */
#include "engine/math/Vector3Extension.h"

#include "host/services/DebugLines.h"

namespace SV {

void Vector3Extension::Draw(const Vec3& point, float size, const Color& color) {
  const Vec3 axes[3] = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  for (const Vec3& e : axes) host::DebugLines::DrawLine(point - e * size, point + e * size, color);
}

}  // namespace SV
