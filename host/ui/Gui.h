#pragma once
// The immediate-mode GUI pass: inside an OnGui hook, code draws boxes, labels
// and textures at pixel rectangles (origin top left), tinted by the current
// colour. Calls are recorded into a draw list that the windowed backend draws
// over the scene; the headless host records the same list.
//
//   void OnGui() override {
//     Gui::color = Color::red();
//     Gui::Label({20, 200, 1000, 100}, "grabbed: Box");
//   }
#include <memory>
#include <string>

#include "host/ui/UiDraw.h"

namespace host {

class Gui {
 public:
  // Tint of everything drawn after it is set; white at the start of each pass.
  static Color color;
  // Size of label and box text in pixels.
  static float fontSize;

  // Text in the rectangle, upper left, wrapped at its width.
  static void Label(const Rect& r, const std::string& text);
  // A translucent dark panel with its text centred at the top.
  static void Box(const Rect& r, const std::string& text = {});
  // The whole texture stretched over the rectangle; nothing for null.
  static void DrawTexture(const Rect& r, std::shared_ptr<const Texture> texture);

  // Backends: start of the pass (clears the list, resets colour and size).
  static void BeginPass();
  static const UiDrawList& drawList();
};

}  // namespace host
