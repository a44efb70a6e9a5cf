#pragma once
// Base of the widgets that react to the pointer (buttons, sliders). The
// interface system tells a selectable when a pointer goes down on it, moves
// while held and goes up; it tints the graphics of its object by its state.
#include "host/ui/Graphic.h"

namespace host {

class Selectable : public Graphic {
  HOST_COMPONENT(Selectable)
 public:
  // Settings.
  bool interactable = true;
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Run-time state kept by the interface system.
  bool hovered = false;
  bool pressed = false;

  Selectable();
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  // The tint for the current state.
  Color StateTint() const;

  // Pointer events; positions in screen pixels, y up.
  virtual void OnPointerDown(Vec2 /*position*/) {}
  virtual void OnPointerDrag(Vec2 /*position*/) {}
  virtual void OnPointerUp(Vec2 /*position*/) {}
  // Released over the same selectable it went down on.
  virtual void OnPointerClick() {}

  // Rectangle laid out for this object, in screen pixels (y up).
  Rect screenRect() const;
};

}  // namespace host
