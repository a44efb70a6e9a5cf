#pragma once
// Where a widget sits inside its parent's rectangle ("host.UiRect"). Anchors
// are fractions of the parent (0, 0 bottom left, 1, 1 top right); where the
// two anchors differ the widget stretches with the parent, sizeDelta being
// what it adds to the anchored size. anchoredPosition moves the pivot away
// from the point between the anchors. Units are the canvas's reference
// pixels, y up.
//
// An object under a canvas without a UiRect takes its parent's rectangle.
#include "host/scene/Component.h"
#include "host/ui/UiDraw.h"

namespace host {

class UiRect : public Component {
  HOST_COMPONENT(UiRect)
 public:
  // Settings.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  Vec2 sizeDelta{100.0f, 100.0f};

  // Run-time: the last layout, in canvas units and in screen pixels (y up).
  Rect rect;
  Rect screenRect;

  // This rectangle inside a parent rectangle (same units).
  Rect Compute(const Rect& parent) const;
  // Fills the parent, inset by the given margins.
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // A fixed size at an anchor point, the pivot at the same point of the widget.
  void Place(Vec2 anchor, Vec2 position, Vec2 size);
};

}  // namespace host
