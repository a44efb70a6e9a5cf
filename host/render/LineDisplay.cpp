/*
 * Stores the points of a line, guards access to them by index and lists the enabled displays. The
 * hooks maintain that list, while WorldPositions() turns the stored points into the ones to draw.
 */
#include "host/render/LineDisplay.h"

#include <algorithm>

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace host {
namespace {
std::vector<LineDisplay*>& Enabled() {
  static std::vector<LineDisplay*> list;
  return list;
}
void Remove(LineDisplay* l) {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), l), v.end());
}
}  // namespace

HOST_DEFINE_COMPONENT(LineDisplay, "host.LineDisplay") {
  t.Field("positions", &LineDisplay::positions);
  t.Field("useWorldSpace", &LineDisplay::useWorldSpace);
  t.Field("loop", &LineDisplay::loop);
  t.Field("startColor", &LineDisplay::startColor);
  t.Field("endColor", &LineDisplay::endColor);
  t.Field("startWidth", &LineDisplay::startWidth);
  t.Field("endWidth", &LineDisplay::endWidth);
}

// Negative counts become 0 before the cast, which would otherwise turn them into a huge unsigned
// size.
void LineDisplay::SetPositionCount(int count) { positions.resize(std::size_t(std::max(0, count))); }

void LineDisplay::SetPosition(int index, const Vec3& p) {
  if (index >= 0 && index < positionCount()) positions[std::size_t(index)] = p;
}

Vec3 LineDisplay::GetPosition(int index) const {
  return index >= 0 && index < positionCount() ? positions[std::size_t(index)] : Vec3{};
}

std::vector<Vec3> LineDisplay::WorldPositions() const {
  if (useWorldSpace) return positions;
  std::vector<Vec3> out;
  out.reserve(positions.size());
  // Converted anew on each call, so local points follow the object as its transform changes.
  for (const Vec3& p : positions) out.push_back(transform().TransformPoint(p));
  return out;
}

const std::vector<LineDisplay*>& LineDisplay::all() { return Enabled(); }

void LineDisplay::OnEnable() {
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}
void LineDisplay::OnDisable() { Remove(this); }
// Repeats the removal done by OnDisable(), which is harmless: erasing a pointer that is not in the
// list changes nothing.
void LineDisplay::OnDestroy() { Remove(this); }

}  // namespace host
