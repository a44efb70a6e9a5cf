#include "engine/collision/CollisionSwitch.h"

#include <string>

#include "engine/collision/SVCollider.h"
#include "host/services/Log.h"

namespace SV {

namespace detail {
void ReportDuplicateCase(const char* table, const std::type_info& type) {
  host::Log::Error(std::string(table) + ": a second entry for " + type.name() + " is ignored");
}
}  // namespace detail

bool CanHandleCollisionSwitch::Switch(SVCollider& x) const {
  const Predicate* p = Find(typeid(x));
  return p ? (*p)(x) : defaultValue;
}

int CollideSwitch::Switch(SVCollider& a, SVCollider& b, ContactGeomList& list) const {
  const Handler* h = Find(typeid(b));
  return h ? (*h)(a, b, list) : defaultValue;
}

bool TypeSwitch::Switch(host::Object& x) const {
  const Action* a = Find(typeid(x));
  if (!a) return false;
  (*a)(x);
  return true;
}

}  // namespace SV
