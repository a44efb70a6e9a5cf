#pragma once
// Root of a tree of widgets drawn over the scene ("host.Canvas"). Widgets are
// laid out in reference pixels and scaled to the window: the scale blends the
// width ratio and the height ratio geometrically by matchWidthOrHeight (0 width
// only, 1 height only). Canvases draw in sortingOrder, then in the order they
// were enabled; within one canvas, parents draw before children and earlier
// siblings before later ones.
#include <vector>

#include "host/scene/Component.h"
#include "host/ui/UiDraw.h"

namespace host {

class Canvas : public Component {
  HOST_COMPONENT(Canvas)
 public:
  // Settings.
  Vec2 referenceResolution{1280.0f, 720.0f};
  float matchWidthOrHeight = 0.5f;
  bool scaleWithScreen = true;  // false: one reference pixel is one screen pixel
  int sortingOrder = 0;

  // Screen pixels per reference pixel for the current screen size.
  float scaleFactor() const;
  // The canvas area in reference pixels: (0, 0) to the screen size / scale.
  Rect canvasRect() const;

  static const std::vector<Canvas*>& all();
  // Lays out the widgets and handles the pointer once per frame.
  void OnFrame() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace host
