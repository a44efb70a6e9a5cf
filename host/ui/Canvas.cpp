/*
 * Keeps the list of enabled canvases in enabling order and computes the scale between reference
 * and screen pixels. Enabling adds a canvas, disabling or destroying removes it, and each canvas's
 * frame hook drives the shared UiSystem.
 */
#include "host/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/ui/UiSystem.h"

namespace host {
namespace {
std::vector<Canvas*>& Enabled() {
  static std::vector<Canvas*> list;
  return list;
}
void Remove(Canvas* c) {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), c), v.end());
}
}  // namespace

HOST_DEFINE_COMPONENT(Canvas, "host.Canvas") {
  t.Field("referenceResolution", &Canvas::referenceResolution);
  t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  t.Field("scaleWithScreen", &Canvas::scaleWithScreen);
  t.Field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::scaleFactor() const {
  if (!scaleWithScreen) return 1.0f;
  float rw = referenceResolution.x, rh = referenceResolution.y;
  // The negated comparisons also reject NaN; an unusable reference size falls back to a scale of
  // 1.
  if (!(rw >= 1.0f) || !(rh >= 1.0f) || !std::isfinite(rw) || !std::isfinite(rh)) return 1.0f;
  float m = std::isfinite(matchWidthOrHeight) ? Mathf::Clamp01(matchWidthOrHeight) : 0.5f;
  // Blending logarithms makes opposite ratios cancel: width ratio 2 and height ratio 0.5 at m =
  // 0.5 give 2^0 = 1.
  float lw = std::log2(float(Screen::width()) / rw), lh = std::log2(float(Screen::height()) / rh);
  return std::exp2(lw + (lh - lw) * m);
}

Rect Canvas::canvasRect() const {
  float s = scaleFactor();
  return {0.0f, 0.0f, float(Screen::width()) / s, float(Screen::height()) / s};
}

const std::vector<Canvas*>& Canvas::all() { return Enabled(); }

void Canvas::OnFrame() { UiSystem::Instance().Update(); }

void Canvas::OnEnable() {
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}
void Canvas::OnDisable() { Remove(this); }
void Canvas::OnDestroy() { Remove(this); }

}  // namespace host
