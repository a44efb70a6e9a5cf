/*
 * Picks a predicate, pair test or action by an object's exact runtime class, with a default or
 * false when no row matches.
 */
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
  const std::type_info& type = typeid(x);
  // One class may have several type_info objects across shared libraries, so a pointer miss is
  // settled by value in Find.
  for (const std::type_info* t : always_)
    if (t == &type) return true;
  const Predicate* p = Find(type);
  return p ? (*p)(x) : defaultValue;
}

int CollideSwitch::Switch(SVCollider& a, SVCollider& b, ContactGeomList& list) const {
  const std::type_info& type = typeid(b);
  // d.call casts the erased d.handler back to its real signature before calling it.
  for (const Direct& d : direct_)
    if (d.type == &type) return d.call(d.handler, a, b, list);
  const Handler* h = Find(type);
  return h ? (*h)(a, b, list) : defaultValue;
}

bool TypeSwitch::Switch(host::Object& x) const {
  const Action* a = Find(typeid(x));
  if (!a) return false;
  (*a)(x);
  return true;
}

}  // namespace SV
