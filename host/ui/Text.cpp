/*
 * Sends a label's string and style to the draw list as one text item, with its colour multiplied
 * by the tint from the placement.
 */
#include "host/ui/Text.h"

#include <cmath>

#include "host/scene/ComponentType.h"

namespace host {

HOST_DEFINE_COMPONENT(Text, "host.Text") {
  t.Inherits<Graphic>();
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("alignment", &Text::alignment);
  t.Field("wrap", &Text::wrap);
  t.Field("bold", &Text::bold);
}

Text::Text() {
  color = {0.2f, 0.2f, 0.2f, 1.0f};
  raycastTarget = false;  // labels on buttons should not swallow presses
}

void Text::Build(UiDrawList& list, const UiPlacement& where) const {
  // A zero, negative or non-finite size falls back to 14, then the canvas scale applies: 14 at
  // scale 2 is drawn at 28 pixels.
  float size = std::isfinite(fontSize) && fontSize > 0.0f ? fontSize : 14.0f;
  list.AddText(where.GuiRect(), text, size * where.scale, Multiply(color, where.tint), alignment, wrap, this, bold);
}

}  // namespace host
