/*
 * Each frame draws a line from the object's position along the chosen axis, coloured to match.
 */
#include "engine/debug/SVDrawDirection.h"

#include "engine/core/SVEngine.h"
#include "engine/math/TransformExtension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Transform.h"
#include "host/services/DebugLines.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVDrawDirection, "SV.SVDrawDirection") {
  t.Field("axis", &SVDrawDirection::axis);
  t.Field("size", &SVDrawDirection::size);
}

void SVDrawDirection::OnFrame() {
  const SVEngine* world = SVEngine::Instance();
  if (!world || !world->drawPhysics) return;
  const Vec3 p = transform().position();
  // The axis vector is scaled by size, so 0 leaves no length and a negative size points the line
  // the other way.
  host::DebugLines::DrawLine(p, p + TransformExtension::GetAxis(transform(), axis) * size,
                             TransformExtension::GetColor(transform(), axis));
}

}  // namespace SV
