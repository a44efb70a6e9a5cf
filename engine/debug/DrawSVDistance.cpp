/*
 * Finds the line display and the distance joint on its own object at creation, then copies the
 * joint's two world end points into the line each frame.
 */
#include "engine/debug/DrawSVDistance.h"

#include "engine/joints/SVDistance.h"
#include "host/render/LineDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(DrawSVDistance, "SV.DrawSVDistance") {
  t.Field("lineRenderer", &DrawSVDistance::lineRenderer);
  t.Field("svDistance", &DrawSVDistance::svDistance);
}

void DrawSVDistance::OnCreate() {
  lineRenderer.reset(sceneObject().GetComponent<host::LineDisplay>());
  svDistance.reset(sceneObject().GetComponent<SVDistance>());
}

void DrawSVDistance::OnFrame() {
  host::LineDisplay* line = lineRenderer.get();
  const SVDistance* joint = svDistance.get();
  // With either component gone, the line keeps its last points.
  if (!line || !joint) return;
  // The end points are world positions, so the line must not apply its object's transform.
  line->useWorldSpace = true;
  if (line->positionCount() != 2) line->SetPositionCount(2);
  line->SetPosition(0, joint->WorldPos0_());
  line->SetPosition(1, joint->WorldPos1_());
}

}  // namespace SV
