#pragma once
// What the interface wants drawn this frame, independent of any graphics
// library: coloured (optionally textured) triangles and text boxes, in screen
// pixels with the origin at the top-left corner, y down. The windowed backend
// turns the list into draw calls; on the headless host it is built the same
// way and only looked at by tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/media/Texture.h"
#include "host/scene/FieldInfo.h"

namespace host {

// Rectangle in pixels: x, y of its top-left corner (GUI space, y down) or of
// its bottom-left corner (widget space, y up), and its size.
struct Rect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included.
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
HOST_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter,
          LowerRight)

struct UiVertex {
  Vec2 position;  // pixels, top-left origin
  Vec2 uv;        // texture coordinates, (0, 0) at the texture's bottom-left
  Color color;
};

struct UiDrawItem {
  enum class Kind { Triangles, Text };
  Kind kind = Kind::Triangles;
  const void* source = nullptr;  // the widget or GUI call that made it

  // Triangles: three vertices each; texture null means plain colour.
  std::vector<UiVertex> vertices;
  std::shared_ptr<const Texture> texture;

  // Text inside rect (pixels, top-left origin), wrapped at its width when wrap is set.
  std::string text;
  Rect rect;
  float fontSize = 14.0f;  // pixels
  Color color;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool bold = false;
};

struct UiDrawList {
  std::vector<UiDrawItem> items;

  // Keeps the cleared items' storage for the next frame's, so that a steady
  // interface allocates nothing from frame to frame.
  void Clear() {
    for (UiDrawItem& i : items) spare_.push_back(std::move(i));
    items.clear();
  }
  // Axis-aligned quad; uv spans the given texture rectangle (0..1).
  void AddQuad(const Rect& r, const Color& c, std::shared_ptr<const Texture> texture = nullptr,
               const Rect& uv = {0, 0, 1, 1}, const void* source = nullptr);
  void AddText(const Rect& r, std::string_view text, float fontSize, const Color& c, TextAnchor alignment, bool wrap,
               const void* source = nullptr, bool bold = false);
  // Items made by one source, in order.
  std::vector<const UiDrawItem*> From(const void* source) const;

 private:
  // A new item at the end of items, reset to the defaults but keeping the
  // storage of a spare one when there is one.
  UiDrawItem& NewItem();
  std::vector<UiDrawItem> spare_;
};

// Area covered by a set of triangles (shoelace sum of each triangle), for tests and checks.
float CoveredArea(const std::vector<UiVertex>& triangles);

}  // namespace host
