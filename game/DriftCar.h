#pragma once
// Makes one of the game's car models drivable ("game.DriftCar"), on the car's
// root object (which carries its host.HostBody and the body models): the
// car-controller rig sized from the model's dimensions, its four wheel
// models, and the car's handling. The eight cars differ in weight, power and
// grip, from the light Rookie to the heavy Summit.
#include "host/scene/Component.h"

namespace vehicle {
class ControlsCanvas;
}

namespace game {

class DriftCar : public host::Component {
  HOST_COMPONENT(DriftCar)

 public:
  // --- settings
  int carIndex = 0;
  host::Ref<vehicle::ControlsCanvas> controls;  // the scene's on-screen driving controls

  void OnCreate() override;
  void OnEnable() override;

 private:
  bool smokeMade_ = false;
};

}  // namespace game
