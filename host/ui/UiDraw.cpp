/*
 * Collects quads and text boxes as draw items in the order they are added, which is the order they
 * are to be drawn in. Both Add methods take their item from NewItem, which reuses the buffers that
 * Clear set aside. Each item carries its source pointer, by which From finds it again.
 */
#include "host/ui/UiDraw.h"

#include <cmath>

namespace host {

UiDrawItem& UiDrawList::NewItem() {
  if (spare_.empty()) return items.emplace_back();
  // Moving the spare in brings its vertex and string buffers along, and clearing them keeps their
  // capacity. The reference returned holds only until items next grows.
  UiDrawItem& item = items.emplace_back(std::move(spare_.back()));
  spare_.pop_back();
  item.vertices.clear();
  item.texture.reset();
  item.text.clear();
  item.rect = {};
  item.fontSize = 14.0f;
  item.color = {};
  item.alignment = TextAnchor::UpperLeft;
  item.wrap = true;
  return item;
}

void UiDrawList::AddQuad(const Rect& r, const Color& c, std::shared_ptr<const Texture> texture, const Rect& uv,
                         const void* source) {
  // Written as a negated test so that NaN sizes are dropped along with zero and negative ones.
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
  UiDrawItem& item = NewItem();
  item.kind = UiDrawItem::Kind::Triangles;
  item.source = source;
  item.texture = std::move(texture);
  // Screen y runs down, texture v runs up: the top edge gets the upper v.
  UiVertex tl{{r.x, r.y}, {uv.x, uv.y + uv.height}, c};
  UiVertex tr{{r.x + r.width, r.y}, {uv.x + uv.width, uv.y + uv.height}, c};
  UiVertex br{{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y}, c};
  UiVertex bl{{r.x, r.y + r.height}, {uv.x, uv.y}, c};
  // Two triangles share the diagonal from top left to bottom right, six vertices in all.
  item.vertices.insert(item.vertices.end(), {tl, tr, br, tl, br, bl});
}

void UiDrawList::AddText(const Rect& r, std::string_view text, float fontSize, const Color& c, TextAnchor alignment,
                         bool wrap, const void* source, bool bold) {
  if (text.empty()) return;
  UiDrawItem& item = NewItem();
  item.kind = UiDrawItem::Kind::Text;
  item.source = source;
  item.text.assign(text);
  item.rect = r;
  item.fontSize = fontSize;
  item.color = c;
  item.alignment = alignment;
  item.wrap = wrap;
  item.bold = bold;
}

// The pointers lead into items, so adding to or clearing the list makes them unusable.
std::vector<const UiDrawItem*> UiDrawList::From(const void* source) const {
  std::vector<const UiDrawItem*> out;
  for (const UiDrawItem& i : items)
    if (i.source == source) out.push_back(&i);
  return out;
}

// Triangles are summed one by one, so overlaps count twice and one or two leftover vertices are
// ignored. A 10 by 4 quad gives 20 + 20 = 40. The absolute value makes winding irrelevant.
float CoveredArea(const std::vector<UiVertex>& t) {
  float area = 0.0f;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    Vec2 a = t[i].position, b = t[i + 1].position, c = t[i + 2].position;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

}  // namespace host
