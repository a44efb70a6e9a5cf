/*
 * Turns an image's settings into coloured, textured triangles. Geometry picks the sprite's part of
 * the texture, fits the rectangle, then emits a whole quad, a partial quad or a fan of triangles
 * around the centre. Build calls it with the tinted colour, flips the result to GUI space and
 * appends it as one draw item.
 */
#include "host/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "host/scene/ComponentType.h"

namespace host {

HOST_DEFINE_COMPONENT(Image, "host.Image") {
  t.Inherits<Graphic>();
  t.Field("type", &Image::type);
  t.Field("fillMethod", &Image::fillMethod);
  t.Field("fillOrigin", &Image::fillOrigin);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillClockwise", &Image::fillClockwise);
  t.Field("preserveAspect", &Image::preserveAspect);
}

HOST_DEFINE_COMPONENT(Panel, "host.Panel") { t.Inherits<Image>(); }

Panel::Panel() { color = {1.0f, 1.0f, 1.0f, 0.392f}; }

std::vector<UiVertex> Image::Geometry(const Rect& area, const Color& c) const {
  std::vector<UiVertex> out;
  Rect r = area;
  Rect uv{0, 0, 1, 1};
  if (sprite && sprite->texture && sprite->texture->width() > 0 && sprite->texture->height() > 0) {
    float tw = float(sprite->texture->width()), th = float(sprite->texture->height());
    const TextureRect& s = sprite->rect;
    if (s.width > 0.0f && s.height > 0.0f) uv = {s.x / tw, s.y / th, s.width / tw, s.height / th};
    if (preserveAspect && s.width > 0.0f && s.height > 0.0f && r.height > 0.0f) {
      float aspect = s.width / s.height;
      // A square sprite in a 200 by 100 area: 2 exceeds 1, so the width becomes 100 and x moves
      // right by 50.
      if (r.width / r.height > aspect) {
        float w = r.height * aspect;
        r = {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
      } else {
        float h = r.width / aspect;
        r = {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
      }
    }
  }
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return out;

  // Texture coordinates follow from the position within the full rectangle, so a partial fill
  // uncovers the picture instead of squeezing it.
  auto vertex = [&](float x, float y) {
    return UiVertex{{x, y}, {uv.x + (x - r.x) / r.width * uv.width, uv.y + (y - r.y) / r.height * uv.height}, c};
  };
  auto quad = [&](float x0, float y0, float x1, float y1) {
    if (x1 <= x0 || y1 <= y0) return;
    UiVertex a = vertex(x0, y0), b = vertex(x1, y0), d = vertex(x1, y1), e = vertex(x0, y1);
    out.insert(out.end(), {a, b, d, a, d, e});
  };

  if (type == ImageType::Simple) {
    quad(r.x, r.y, r.xMax(), r.yMax());
    return out;
  }
  float amount = std::isfinite(fillAmount) ? Mathf::Clamp01(fillAmount) : 0.0f;
  if (amount <= 0.0f) return out;
  switch (fillMethod) {
    case FillMethod::Horizontal:
      // Any origin other than 1 fills from the left, or from the bottom in the vertical case.
      if (fillOrigin == 1)
        quad(r.xMax() - amount * r.width, r.y, r.xMax(), r.yMax());
      else
        quad(r.x, r.y, r.x + amount * r.width, r.yMax());
      return out;
    case FillMethod::Vertical:
      if (fillOrigin == 1)
        quad(r.x, r.yMax() - amount * r.height, r.xMax(), r.yMax());
      else
        quad(r.x, r.y, r.xMax(), r.y + amount * r.height);
      return out;
    case FillMethod::Radial360: break;
  }

  // Radial: work in the unit square around the centre so that a quarter of
  // the amount is a quarter of the picture whatever its proportions.
  constexpr float pi = Mathf::PI;
  const float starts[4] = {-pi / 2, 0.0f, pi / 2, pi};  // bottom, right, top, left
  float a0 = starts[std::clamp(fillOrigin, 0, 3)];
  float sign = fillClockwise ? -1.0f : 1.0f;
  float sweep = amount * 2.0f * pi;
  std::vector<float> steps{0.0f};
  // The outline bends at the rectangle's corners, so each corner inside the sweep needs its own
  // step; otherwise a triangle would cut straight across it. A quarter turn clockwise from the
  // bottom has steps 0, pi/4 and pi/2, giving two triangles.
  for (float corner : {pi / 4, 3 * pi / 4, -3 * pi / 4, -pi / 4}) {
    // Adding two full turns keeps the fmod argument positive, so d is the corner's distance from
    // the start in the turning direction.
    float d = std::fmod(sign * (corner - a0) + 4.0f * pi, 2.0f * pi);
    if (d > 0.0f && d < sweep) steps.push_back(d);
  }
  std::sort(steps.begin(), steps.end());
  steps.push_back(sweep);
  float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
  auto edge = [&](float d) {
    float th = a0 + sign * d;
    float cs = std::cos(th), sn = std::sin(th);
    // Dividing by the larger component pushes the point from the circle out to the square's
    // border; at pi/4 it lands exactly on the corner.
    float m = std::max(std::fabs(cs), std::fabs(sn));
    return vertex(cx + cs / m * r.width * 0.5f, cy + sn / m * r.height * 0.5f);
  };
  UiVertex centre = vertex(cx, cy);
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    // Skips slivers, as when the sweep ends almost on a corner.
    if (steps[i + 1] - steps[i] <= 1e-7f) continue;
    out.insert(out.end(), {centre, edge(steps[i]), edge(steps[i + 1])});
  }
  return out;
}

void Image::Build(UiDrawList& list, const UiPlacement& where) const {
  std::vector<UiVertex> tris = Geometry(where.screenRect, Multiply(color, where.tint));
  if (tris.empty()) return;
  // Only positions flip; the texture coordinates were already worked out with y up.
  for (UiVertex& v : tris) v.position = where.ToGui(v.position);
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Triangles;
  item.source = this;
  item.vertices = std::move(tris);
  if (sprite) item.texture = sprite->texture;
  list.items.push_back(std::move(item));
}

}  // namespace host
