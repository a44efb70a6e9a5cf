// The glue between routine frames and the scheduler.
#include "host/time/Routine.h"

#include <cassert>
#include <exception>
#include <string>

#include "host/services/Log.h"
#include "host/time/Scheduler.h"

namespace host {

namespace detail {

void ArmWait(RoutineState* state, WaitKind kind, double seconds) {
  assert(state && "a routine waits only after it has been started");
  state->scheduler->Arm(*state, kind, seconds);
}

void ArmPoll(RoutineState* state, const void* object, bool (*isDone)(const void*)) {
  assert(state && "a routine waits only after it has been started");
  state->scheduler->ArmPoll(*state, object, isDone);
}

std::coroutine_handle<> EnterChild(RoutineState* state, std::coroutine_handle<>, std::coroutine_handle<> child) {
  assert(state);
  state->leaf = child;
  return child;
}

std::coroutine_handle<> LeaveChild(RoutineState* state, std::coroutine_handle<> parent) {
  if (!state) return std::noop_coroutine();
  if (!parent || state->finished) {
    // The outermost routine ended, or one of the chain threw: the whole
    // routine is over and its frames go with it.
    state->finished = true;
    return std::noop_coroutine();
  }
  state->leaf = parent;
  return parent;
}

void RoutineThrew(RoutineState* state) {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("A routine ended with an exception: " + what);
  if (state) state->finished = true;
}

}  // namespace detail

}  // namespace host
