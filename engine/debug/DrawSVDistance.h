#pragma once
// Shows a distance joint as a two-point line display between its two ends,
// every frame, whatever the world's drawPhysics says. The display and the
// joint are the ones on this component's own object.
#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace host {
class LineDisplay;
}

namespace SV {

class SVDistance;

class DrawSVDistance : public host::Component {
  HOST_COMPONENT(DrawSVDistance)

 public:
  // Found on creation
  host::Ref<host::LineDisplay> lineRenderer;
  host::Ref<SVDistance> svDistance;

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace SV
