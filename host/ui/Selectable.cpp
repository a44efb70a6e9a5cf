/*
 * Picks a widget's tint from its state and looks up its laid-out rectangle. The flags it reads are
 * kept by the interface system.
 */
#include "host/ui/Selectable.h"

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/ui/UiRect.h"

namespace host {

HOST_DEFINE_COMPONENT(Selectable, "host.Selectable") {
  t.Inherits<Graphic>();
  t.Field("interactable", &Selectable::interactable);
  t.Field("normalColor", &Selectable::normalColor);
  t.Field("highlightedColor", &Selectable::highlightedColor);
  t.Field("pressedColor", &Selectable::pressedColor);
  t.Field("disabledColor", &Selectable::disabledColor);
}

Selectable::Selectable() = default;

// The order ranks the states: disabled beats pressed, and pressed beats hovered, so a held widget
// under the pointer shows pressedColor.
Color Selectable::StateTint() const {
  if (!IsInteractable()) return disabledColor;
  if (pressed) return pressedColor;
  if (hovered) return highlightedColor;
  return normalColor;
}

Rect Selectable::screenRect() const {
  // Without a UiRect the result is an empty rectangle at the origin.
  if (const UiRect* r = sceneObject().GetComponent<UiRect>()) return r->screenRect;
  return {};
}

}  // namespace host
