#pragma once
// Tints the display mesh of an object simulated by the host's own physics
// while its host body sleeps (the comparison scenes run both engines side by
// side).
#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace host {
class MeshDisplay;
}

namespace SV {

class ShowHostSleeping : public host::Component {
  HOST_COMPONENT(ShowHostSleeping)

 public:
  // Settings
  host::Color sleepingColor{0.5019608f, 0.5019608f, 0.5019608f, 1.0f};  // (128, 128, 128)
  host::Color originalColor = host::Color::black();                     // found on creation

  void OnCreate() override;
  void OnFrame() override;

 private:
  host::Ref<host::MeshDisplay> display_;
};

}  // namespace SV
