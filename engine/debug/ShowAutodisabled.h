#pragma once
// Tints the first display mesh of its object (or of a child) while the world
// has disabled the body: the body's objects then sit on the static layer.
#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace host {
class MeshDisplay;
}

namespace SV {

class ShowAutodisabled : public host::Component {
  HOST_COMPONENT(ShowAutodisabled)

 public:
  // Settings
  host::Color disabledColor{1.0f, 1.0f, 0.2509804f, 1.0f};  // (255, 255, 64)
  host::Color originalColor = host::Color::black();           // found on creation

  void OnCreate() override;
  void OnFrame() override;

 private:
  host::Ref<host::MeshDisplay> display_;
};

}  // namespace SV
