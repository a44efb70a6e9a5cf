/*
 * Recolours a display's own material from either the object's layer or the sleep state of its host
 * body; it keeps no state, so callers pass in the original colour each time.
 */
#include "engine/debug/DisplayTint.h"

#include "engine/core/SVEngine.h"
#include "host/physics/HostBody.h"
#include "host/physics/Volume.h"

namespace SV {

void DisplayTint::ByLayer(host::MeshDisplay& display, int layer, const host::Color& originalColor,
                          const host::Color& disabledColor) {
  const SVEngine* world = SVEngine::Instance();
  // Without a world, layers 8 and 9 stand for static and dynamic.
  const int layerStatic = world ? world->LAYER_STATIC : 8;
  const int layerDynamic = world ? world->LAYER_DYNAMIC : 9;
  if (layer == layerDynamic)
    display.material()->color = originalColor;
  else if (layer == layerStatic)
    display.material()->color = disabledColor;
}

void DisplayTint::ByHostSleep(host::MeshDisplay& display, const host::Volume* volume, const host::Color& originalColor,
                              const host::Color& sleepingColor) {
  // A null volume and a volume without a body end the same way, with the colour untouched.
  const host::HostBody* body = volume ? volume->attachedBody() : nullptr;
  if (!body) return;
  display.material()->color = body->IsSleeping() ? sleepingColor : originalColor;
}

}  // namespace SV
