/*
 * Tracks enabled lights through the component hooks and picks the brightest of them on request, so
 * intensity changes count at the next call.
 */
#include "host/render/Light.h"

#include <algorithm>

#include "host/scene/ComponentType.h"

namespace host {
namespace {
std::vector<Light*>& Enabled() {
  static std::vector<Light*> list;
  return list;
}
void Remove(Light* l) {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), l), v.end());
}
}  // namespace

HOST_DEFINE_COMPONENT(Light, "host.Light") {
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadowStrength);
  t.Field("ambient", &Light::ambient);
}

const std::vector<Light*>& Light::allLights() { return Enabled(); }

Light* Light::Main() {
  Light* best = nullptr;
  // The strict comparison lets the earliest enabled light win a tie: intensities 1, 2, 2 select
  // the second. An empty list gives null.
  for (Light* l : Enabled())
    if (!best || l->intensity > best->intensity) best = l;
  return best;
}

void Light::OnEnable() {
  // Keeps one entry per light however often the hook runs.
  if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
}
void Light::OnDisable() { Remove(this); }
void Light::OnDestroy() { Remove(this); }

}  // namespace host
