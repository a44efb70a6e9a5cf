/*
 * Records immediate-mode drawing into one static list, in call order, multiplying each base colour
 * by the current tint. BeginPass must run before a pass's calls, or they would add to the previous
 * pass's items and keep its tint and size.
 */
#include "host/ui/Gui.h"

namespace host {
namespace {
UiDrawList& List() {
  static UiDrawList list;
  return list;
}
Color Tint(const Color& base) {
  const Color& t = Gui::color;
  return {base.r * t.r, base.g * t.g, base.b * t.b, base.a * t.a};
}
}  // namespace

Color Gui::color = Color::white();
float Gui::fontSize = 14.0f;

void Gui::Label(const Rect& r, const std::string& text) {
  List().AddText(r, text, fontSize, Tint(Color::white()), TextAnchor::UpperLeft, true, nullptr);
}

void Gui::Box(const Rect& r, const std::string& text) {
  List().AddQuad(r, Tint({0.1f, 0.1f, 0.1f, 0.6f}), nullptr, {0, 0, 1, 1}, nullptr);
  // Insets the text 4 pixels at each side and 2 at top and bottom.
  Rect inner{r.x + 4.0f, r.y + 2.0f, r.width - 8.0f, r.height - 4.0f};
  List().AddText(inner, text, fontSize, Tint({0.9f, 0.9f, 0.9f, 1.0f}), TextAnchor::UpperCenter, true, nullptr);
}

void Gui::DrawTexture(const Rect& r, std::shared_ptr<const Texture> texture) {
  if (!texture) return;
  List().AddQuad(r, Tint(Color::white()), std::move(texture), {0, 0, 1, 1}, nullptr);
}

void Gui::BeginPass() {
  List().Clear();
  color = Color::white();
  fontSize = 14.0f;
}

const UiDrawList& Gui::drawList() { return List(); }

}  // namespace host
