/*
 * Resolves a call stored as names into a registered method on a live component and runs it. The
 * outcome comes back as a bool, with a warning logged when nothing ran.
 */
#include "host/ui/UiCall.h"

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace host {

HOST_DEFINE_RECORD(UiCall) {
  r.Field("target", &UiCall::target);
  r.Field("method", &UiCall::method);
  r.Field("argument", &UiCall::argument);
  r.Field("component", &UiCall::component);
}

bool UiCall::Run(const std::string& who, const std::string& argumentText) const {
  SceneObject* target = this->target.get();
  if (!target || target->IsDestroying()) {
    Log::Warning(who + ": the target of \"" + method + "\" is missing or destroyed");
    return false;
  }
  for (const auto& c : target->components()) {
    if (c->IsDestroying()) continue;
    const ComponentType& type = c->Type();
    // An empty component name accepts every type; otherwise the type name must match exactly.
    if (!component.empty() && type.name != component) continue;
    const ComponentType::Method* m = type.FindMethod(method);
    if (!m) continue;
    // The string form wins when a method has both. A method with neither is passed over and the
    // search goes on.
    if (m->callWithString) {
      m->callWithString(*c, argumentText);
    } else if (m->call) {
      m->call(*c);
    } else {
      continue;
    }
    // Returning at once means at most one component is called, and the loop never resumes over a
    // list the method may have changed.
    return true;
  }
  Log::Warning(who + ": no component of \"" + target->name + "\" has a method \"" + method + "\"");
  return false;
}

}  // namespace host
