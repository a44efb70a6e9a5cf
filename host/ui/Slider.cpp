/*
 * Turns a press or drag along a rectangle into a number, and draws that number as a track, a fill
 * and a handle. A pointer position becomes a fraction of the length, then a value between the
 * limits, and SetValue cleans it, stores it and tells the handlers. Build goes the other way, from
 * the stored value back to a fraction, so both must treat the four directions alike.
 */
#include "host/ui/Slider.h"

#include <cmath>
#include <cstdio>

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace host {

HOST_DEFINE_COMPONENT(Slider, "host.Slider") {
  t.Inherits<Selectable>();
  t.Field("minValue", &Slider::minValue);
  t.Field("maxValue", &Slider::maxValue);
  t.Field("value", &Slider::value);
  t.Field("wholeNumbers", &Slider::wholeNumbers);
  t.Field("direction", &Slider::direction);
  t.Field("trackColor", &Slider::trackColor);
  t.Field("fillColor", &Slider::fillColor);
  t.Field("handleColor", &Slider::handleColor);
  t.Field("onValueChanged", &Slider::onValueChanged);
}

// The limits may be given in either order. NaN and both infinities become the lower limit. With
// limits 0 and 10 and wholeNumbers set, 7.6 gives 8.
float Slider::Clean(float v) const {
  float lo = std::fmin(minValue, maxValue), hi = std::fmax(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = Mathf::Clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::OnCreate() { value = Clean(value); }

void Slider::SetValueWithoutNotify(float v) { value = Clean(v); }

void Slider::SetValue(float v) {
  // The comparison uses the cleaned value, so dragging on past an end, or within one whole step,
  // runs no handlers.
  float nv = Clean(v);
  if (nv == value) return;
  value = nv;
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(value));
  std::string who = "slider " + ObjectPath(sceneObject());
  // Both lists are copied because a handler may add to or change them while they are being run.
  // The new value is already stored, so handlers that read the slider see it.
  std::vector<UiCall> calls = onValueChanged;
  auto listeners = listeners_;
  for (const UiCall& c : calls) c.Run(who, text);
  for (auto& l : listeners)
    if (l) l(value);
}

float Slider::normalizedValue() const {
  float range = maxValue - minValue;
  // Equal limits would divide by zero and give 0 instead. Reversed limits work: from 10 to 0,
  // value 7 gives -3 / -10 = 0.3.
  return range != 0.0f ? Mathf::Clamp01((value - minValue) / range) : 0.0f;
}

void Slider::FromPointer(Vec2 p) {
  if (!IsInteractable()) return;
  Rect r = screenRect();
  float t = 0.0f;
  switch (direction) {
    // With r.x 100, width 200 and p.x 150 this gives 0.25; RightToLeft gives 0.75 for the same
    // point.
    case SliderDirection::LeftToRight: t = r.width > 0 ? (p.x - r.x) / r.width : 0.0f; break;
    case SliderDirection::RightToLeft: t = r.width > 0 ? (r.xMax() - p.x) / r.width : 0.0f; break;
    case SliderDirection::BottomToTop: t = r.height > 0 ? (p.y - r.y) / r.height : 0.0f; break;
    case SliderDirection::TopToBottom: t = r.height > 0 ? (r.yMax() - p.y) / r.height : 0.0f; break;
  }
  // A drag may leave the rectangle, so the fraction is held to 0..1.
  SetNormalizedValue(Mathf::Clamp01(t));
}

void Slider::OnPointerDown(Vec2 p) { FromPointer(p); }
void Slider::OnPointerDrag(Vec2 p) { FromPointer(p); }

void Slider::Build(UiDrawList& list, const UiPlacement& where) const {
  const Rect& r = where.screenRect;
  if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  float t = normalizedValue();
  Color tint = Multiply(color, StateTint());
  Rect track, fill, handle;
  if (horizontal) {
    float th = r.height * 0.35f;
    track = {r.x, r.y + (r.height - th) * 0.5f, r.width, th};
    float fw = r.width * t;
    fill = {reversed ? r.xMax() - fw : r.x, track.y, fw, th};
    float hs = r.height;
    // The handle is centred on the moving end of the fill: at width 200 and t 0.25 that is 50
    // pixels from the starting edge.
    float cx = reversed ? r.xMax() - fw : r.x + fw;
    handle = {cx - hs * 0.5f, r.y, hs, hs};
  } else {
    float tw = r.width * 0.35f;
    track = {r.x + (r.width - tw) * 0.5f, r.y, tw, r.height};
    float fh = r.height * t;
    fill = {track.x, reversed ? r.yMax() - fh : r.y, tw, fh};
    float hs = r.width;
    float cy = reversed ? r.yMax() - fh : r.y + fh;
    handle = {r.x, cy - hs * 0.5f, hs, hs};
  }
  // Later quads cover earlier ones, so the handle comes last.
  list.AddQuad(where.ToGui(track), Multiply(trackColor, tint), nullptr, {0, 0, 1, 1}, this);
  list.AddQuad(where.ToGui(fill), Multiply(fillColor, tint), nullptr, {0, 0, 1, 1}, this);
  list.AddQuad(where.ToGui(handle), Multiply(handleColor, tint), nullptr, {0, 0, 1, 1}, this);
}

}  // namespace host
