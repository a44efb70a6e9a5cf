#pragma once
// Lays out every canvas, routes the mouse and touches to the widgets under
// them, and builds what the canvases draw. The same on the windowed and the
// headless host: tests press widgets by feeding Input and running frames.
//
// A pointer going down hits the topmost graphic with raycastTarget under it;
// the first interactable selectable on that object or its ancestors (up to
// the canvas) receives the press, drags and release, and a click when the
// pointer comes up over it again.
#include <cstdint>
#include <map>
#include <vector>

#include "host/scene/Ref.h"
#include "host/ui/Graphic.h"

namespace host {

class Canvas;
class Selectable;

class UiSystem {
 public:
  static UiSystem& Instance();

  // Layout and pointer handling; runs once per input frame (canvases call
  // it from their OnFrame hooks, later calls in the same frame do nothing).
  void Update();
  // Lays out every enabled canvas now (also done by Update and BuildDrawList).
  void Layout();
  // Everything the canvases draw, in drawing order.
  void BuildDrawList(UiDrawList& out);

  // Topmost pointer-catching graphic at a screen point (pixels, y up), or null.
  Graphic* Raycast(Vec2 screenPoint) const;
  bool IsPointerOverUi(Vec2 screenPoint) const { return Raycast(screenPoint) != nullptr; }
  // The selectable a press at this point goes to, or null.
  Selectable* SelectableAt(Vec2 screenPoint) const;

  // Forgets pressed and hovered widgets (scene changes, tests).
  void Reset();

 private:
  struct Entry {
    Ref<Graphic> graphic;
    UiPlacement placement;
    Ref<Canvas> canvas;
  };
  void Pointer(int id, Vec2 position, bool down, bool held, bool up, bool canceled);
  std::vector<Entry> entries_;  // drawing order
  std::map<int, Ref<Selectable>> pressed_;  // by pointer: -1 the mouse, else the finger id
  Ref<Selectable> hovered_;
  std::uint64_t lastSerial_ = ~std::uint64_t(0);
};

}  // namespace host
