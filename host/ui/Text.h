#pragma once
// A text label ("host.Text"): drawn inside its rectangle at fontSize reference
// pixels, aligned, and wrapped at the rectangle's width unless wrap is off.
#include <string>

#include "host/ui/Graphic.h"

namespace host {

class Text : public Graphic {
  HOST_COMPONENT(Text)
 public:
  // Settings.
  std::string text;
  float fontSize = 14.0f;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool bold = false;

  Text();
  void Build(UiDrawList& list, const UiPlacement& where) const override;
};

}  // namespace host
