/*
 * Swaps the global physics step for its own while the component lives, and puts back the
 * remembered one if it was positive.
 */
#include "game/DriveClock.h"

#include "host/scene/ComponentType.h"
#include "host/time/Time.h"

namespace game {

HOST_DEFINE_COMPONENT(DriveClock, "game.DriveClock") { t.Field("fixedDeltaTime", &DriveClock::fixedDeltaTime); }

void DriveClock::OnCreate() {
  previous_ = host::Time::fixedDeltaTime();
  host::Time::SetFixedDeltaTime(fixedDeltaTime);
}

void DriveClock::OnDestroy() {
  if (previous_ > 0.0f) host::Time::SetFixedDeltaTime(previous_);
}

}  // namespace game
