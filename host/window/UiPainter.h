#pragma once
// Turns the interface's draw lists (canvases and the immediate GUI pass) into
// Dear ImGui draw commands. Internal to host/window.
#include "host/ui/UiDraw.h"

struct ImDrawList;
struct ImFont;

namespace host {

class Renderer;

class UiPainter {
 public:
  // Adds the fonts to ImGui's atlas: a small size for tools and a large one
  // for big interface text, each also in bold, all rendered at pixelRatio
  // for sharp glyphs.
  void LoadFonts(float pixelRatio);
  ImFont* smallFont() const { return small_; }
  // Paints the list; its pixels are divided by pixelRatio into ImGui's points.
  void Paint(const UiDrawList& list, ImDrawList& out, Renderer& renderer, float pixelRatio) const;

 private:
  void PaintText(const UiDrawItem& item, ImDrawList& out, float pixelRatio) const;
  ImFont* small_ = nullptr;
  ImFont* large_ = nullptr;
  ImFont* smallBold_ = nullptr;  // the regular ones when no bold face is installed
  ImFont* largeBold_ = nullptr;
  float smallSize_ = 16.0f;  // points
  float largeSize_ = 48.0f;
};

}  // namespace host
