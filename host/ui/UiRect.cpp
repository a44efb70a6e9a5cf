/*
 * Works out a widget's rectangle from its parent's, using anchors, pivot, offset and size. Stretch
 * and Place only fill in those settings; the rectangle follows when Compute next runs.
 */
#include "host/ui/UiRect.h"

#include "host/scene/ComponentType.h"

namespace host {

HOST_DEFINE_COMPONENT(UiRect, "host.UiRect") {
  t.Field("anchorMin", &UiRect::anchorMin);
  t.Field("anchorMax", &UiRect::anchorMax);
  t.Field("pivot", &UiRect::pivot);
  t.Field("anchoredPosition", &UiRect::anchoredPosition);
  t.Field("sizeDelta", &UiRect::sizeDelta);
}

// With the default settings in an 800 by 600 parent at the origin, the reference point is (400,
// 300) and the result is {350, 250, 100, 100}.
Rect UiRect::Compute(const Rect& p) const {
  float w = (anchorMax.x - anchorMin.x) * p.width + sizeDelta.x;
  float h = (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y;
  // Reference point: between the anchors, at the pivot's fraction.
  float rx = p.x + p.width * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x);
  float ry = p.y + p.height * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
  float px = rx + anchoredPosition.x, py = ry + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

void UiRect::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // Margins of 10 left and 30 right in a parent 800 wide give sizeDelta -40 and offset -10, so the
  // widget runs from 10 to 770.
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

void UiRect::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  // Sharing one point makes offsets count from the matching edge or corner: anchor (1, 1) with
  // position (-10, -10) leaves 10 units to the parent's top and right.
  anchorMin = anchorMax = pivot = anchor;
  anchoredPosition = position;
  sizeDelta = size;
}

}  // namespace host
