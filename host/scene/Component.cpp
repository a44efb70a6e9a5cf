#include "host/scene/Component.h"

#include "host/scene/ComponentType.h"
#include "host/scene/Lifecycle.h"
#include "host/scene/SceneObject.h"
#include "host/time/Scheduler.h"

namespace host {

Component::Component() = default;
// A component freed outside the frame loop (a test, a tool) must never leave
// a routine or delayed call that would later run with a dangling owner.
Component::~Component() { Scheduler::Instance().OwnerDestroyed(*this); }

Transform& Component::transform() const { return owner_->transform(); }

const ComponentType& Component::Type() const {
  static const ComponentType type = [] {
    ComponentType t;
    t.name = "host.Component";
    return t;
  }();
  return type;
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (owner_) Lifecycle::Sync(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

}  // namespace host
