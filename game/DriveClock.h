#pragma once
// The fixed step of the drive ("game.DriveClock"): the car runs one physics
// step per frame at 60 frames per second, so its motion and the camera's stay
// in step (at the project's 50 steps a second every sixth frame would show
// the car standing still). The previous step length returns when the scene ends.
#include "host/scene/Component.h"

namespace game {

class DriveClock : public host::Component {
  HOST_COMPONENT(DriveClock)

 public:
  float fixedDeltaTime = 1.0f / 60.0f;

  void OnCreate() override;
  void OnDestroy() override;

 private:
  float previous_ = 0.0f;
};

}  // namespace game
