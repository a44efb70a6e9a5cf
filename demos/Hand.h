#pragma once
// The carrying hand ("SV.Hand"): a trigger volume that collects the objects
// inside it. Button "A" toggles grabbing: on, every object inside becomes a
// child of `grabbed` and moves with it; off, `grabbed` lets all its children
// go. The names of the objects inside are shown every frame through SVGUI,
// red while held by the hand, white otherwise.
#include <vector>

#include "engine/math/MathTypes.h"
#include "host/scene/Component.h"

namespace host {
class SceneObject;
class Transform;
}  // namespace host

namespace SV {

class Hand : public host::Component {
  HOST_COMPONENT(Hand)

 public:
  // Settings
  host::Ref<host::SceneObject> grabbed;  // its transform is the parent of the held objects

  // Run-time state
  bool grabbing = false;
  std::vector<host::Ref<host::SceneObject>> gameObjects;  // inside the trigger volume now

  void OnFrame() override;
  void OnOverlapBegin(host::Volume& other) override;
  void OnOverlapEnd(host::Volume& other) override;
};

}  // namespace SV
