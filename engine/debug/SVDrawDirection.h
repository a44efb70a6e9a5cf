#pragma once
// Draws one local axis of its object as a debug line of `size` units, in the
// axis colour (x red, y green, z blue), while the world's drawPhysics is on.
#include "engine/math/Axis.h"
#include "host/scene/Component.h"

namespace SV {

class SVDrawDirection : public host::Component {
  HOST_COMPONENT(SVDrawDirection)

 public:
  // Settings
  Axis axis = Axis::X;
  float size = 1.0f;

  void OnFrame() override;
};

}  // namespace SV
