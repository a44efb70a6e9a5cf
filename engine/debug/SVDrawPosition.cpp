/*
 * Passes the object's current position to the shared cross-drawing helper every frame.
 */
#include "engine/debug/SVDrawPosition.h"

#include "engine/core/SVEngine.h"
#include "engine/math/Vector3Extension.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Transform.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVDrawPosition, "SV.SVDrawPosition") {
  t.Field("size", &SVDrawPosition::size);
  t.Field("color", &SVDrawPosition::color);
}

void SVDrawPosition::OnFrame() {
  const SVEngine* world = SVEngine::Instance();
  // The switch lives on the world, so without one nothing is drawn.
  if (!world || !world->drawPhysics) return;
  Vector3Extension::Draw(transform().position(), size, color);
}

}  // namespace SV
