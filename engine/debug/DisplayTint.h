#pragma once
// Colours of a display mesh that show whether a body sleeps: the colour found
// on creation, the tint of a body the world has disabled (its objects sit on
// the world's static layer while it is), and that of a sleeping host body.
#include "host/math/Color.h"
#include "host/media/MeshDisplay.h"

namespace host {
class Volume;
}

namespace SV {

struct DisplayTint {
  // Colour of the display's shared material; black without one.
  static host::Color SharedColor(const host::MeshDisplay& display) {
    auto material = display.sharedMaterial();
    return material ? material->color : host::Color{0, 0, 0, 1};
  }
  // On the world's dynamic layer the original colour, on its static layer the
  // disabled one, on any other layer unchanged. Writes the display's own material.
  static void ByLayer(host::MeshDisplay& display, int layer, const host::Color& originalColor,
                      const host::Color& disabledColor);
  // The sleeping colour while the host body attached to the volume sleeps,
  // else the original; unchanged without a volume or a body.
  static void ByHostSleep(host::MeshDisplay& display, const host::Volume* volume, const host::Color& originalColor,
                          const host::Color& sleepingColor);
};

}  // namespace SV
