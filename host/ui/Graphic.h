#pragma once
// Base of everything a canvas draws. A graphic covers its object's laid-out
// rectangle; with raycastTarget set it also catches the pointer there, so
// whatever lies behind it gets no presses.
#include "host/scene/Component.h"
#include "host/ui/UiDraw.h"

namespace host {

// Where and how a graphic is drawn this frame.
struct UiPlacement {
  Rect screenRect;          // pixels, y up from the bottom left
  float scale = 1.0f;       // screen pixels per reference pixel
  float screenHeight = 0;   // for turning y-up rectangles into y-down ones
  Color tint = Color::white();  // from a button or slider on the same object

  // The rectangle in GUI space (y down from the top left).
  Rect GuiRect() const { return ToGui(screenRect); }
  Rect ToGui(const Rect& r) const { return {r.x, screenHeight - (r.y + r.height), r.width, r.height}; }
  Vec2 ToGui(Vec2 p) const { return {p.x, screenHeight - p.y}; }
};

class Graphic : public Component {
  HOST_COMPONENT(Graphic)
 public:
  // Settings.
  Color color = Color::white();
  bool raycastTarget = true;

  // Appends this graphic's drawing. Nothing by default.
  virtual void Build(UiDrawList& list, const UiPlacement& where) const;
};

Color Multiply(const Color& a, const Color& b);

}  // namespace host
