/*
 * Registers the settings graphics share, supplies an empty default drawing and multiplies colours
 * per channel, alpha included, without clamping.
 */
#include "host/ui/Graphic.h"

#include "host/scene/ComponentType.h"

namespace host {

HOST_DEFINE_COMPONENT(Graphic, "host.Graphic") {
  t.Field("color", &Graphic::color);
  t.Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::Build(UiDrawList&, const UiPlacement&) const {}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace host
