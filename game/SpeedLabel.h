#pragma once
// The speedometer of the drive ("game.SpeedLabel"), on a text label: the
// speed of the car on show under `car` (the Cars parent), in km/h.
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"

namespace game {

class SpeedLabel : public host::Component {
  HOST_COMPONENT(SpeedLabel)

 public:
  host::Ref<host::SceneObject> car;  // the parent of the cars; the active child is read

  void OnFrame() override;
};

}  // namespace game
