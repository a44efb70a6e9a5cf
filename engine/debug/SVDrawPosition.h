#pragma once
// Marks its object's position with a three-line cross while the world's
// drawPhysics is on.
#include "host/math/Color.h"
#include "host/scene/Component.h"

namespace SV {

class SVDrawPosition : public host::Component {
  HOST_COMPONENT(SVDrawPosition)

 public:
  // Settings
  float size = 0.1f;  // half the length of each line
  host::Color color = host::Color::white();

  void OnFrame() override;
};

}  // namespace SV
