// The component's entry points for stepped routines and delayed calls; the
// work is done by the scheduler.
#include <string>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Scheduler.h"

namespace host {

// When the object is inactive, the routine's frame is destroyed unrun on return, since its body
// starts suspended. A component without an owner skips the check.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (owner_ && !owner_->activeInHierarchy()) {
    Log::Warning("Routine not started: object '" + owner_->name + "' is inactive.");
    return {};
  }
  return Scheduler::Instance().Start(this, std::move(routine));
}

// Passing this as owner means a handle from another component's routine stops nothing.
void Component::StopRoutine(RoutineHandle handle) { Scheduler::Instance().Stop(handle, this); }

// Delayed calls are kept separately and stay scheduled.
void Component::StopAllRoutines() { Scheduler::Instance().StopAll(this); }

void Component::Invoke(std::string_view method, float delaySeconds) {
  Scheduler::Instance().Invoke(*this, method, delaySeconds);
}

void Component::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  // A negative interval means "call once" to the scheduler, so -1 is passed as 0, which it refuses
  // with a warning instead of scheduling a single call.
  Scheduler::Instance().Invoke(*this, method, delaySeconds, repeatSeconds < 0.0f ? 0.0f : repeatSeconds);
}

void Component::CancelInvoke() { Scheduler::Instance().CancelInvoke(*this); }

void Component::CancelInvoke(std::string_view method) { Scheduler::Instance().CancelInvoke(*this, method); }

bool Component::IsInvoking(std::string_view method) const { return Scheduler::Instance().IsInvoking(*this, method); }

}  // namespace host
