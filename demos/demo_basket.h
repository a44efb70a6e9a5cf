#pragma once
// Drops spheres and boxes into a basket on key presses ("SV.demo_basket"):
// S or Space a sphere, B a box; with Shift the host-physics kind of each, for
// a side-by-side look at both engines; Delete clears them all.
#include "host/scene/Component.h"

namespace SV {

class demo_basket : public host::Component {
  HOST_COMPONENT(demo_basket)

 public:
  // Settings: inactive templates the spawns copy
  host::Ref<host::SceneObject> box;        // engine box
  host::Ref<host::SceneObject> sphere;     // engine sphere
  host::Ref<host::SceneObject> hostBox;    // host-physics box
  host::Ref<host::SceneObject> hostSphere; // host-physics sphere
  int numBodies = 0;      // running number of engine spawns
  int numHostBodies = 0;  // running number of host-physics spawns

  static constexpr float SCALE = 0.28f;
  static constexpr const char* HELP_TEXT =
      "S or Space: sphere, B: box, Shift+S or Shift+Space: host-physics sphere, Shift+B: host-physics box, Delete: clear";

  // A copy of a template named `name` at the drop point, under this object.
  host::SceneObject* CreateInstance(host::SceneObject* original, const std::string& name);

  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnGui() override;
};

}  // namespace SV
