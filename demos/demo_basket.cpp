/*
 * Spawns copies of four template objects at one fixed drop point, as children of this object.
 * Starting the scene drops a first sphere; after that the frame update turns key presses into
 * spawns, with Shift choosing the host-physics templates. Because spawns are children, clearing
 * the basket means destroying this object's children.
 */
#include "demos/demo_basket.h"

#include <string>

#include "demos/DemoHelp.h"
#include "demos/DemoTypes.h"
#include "host/input/Input.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(demo_basket, "SV.demo_basket") {
  t.Field("box", &demo_basket::box);
  t.Field("sphere", &demo_basket::sphere);
  t.Field("hostBox", &demo_basket::hostBox);
  t.Field("hostSphere", &demo_basket::hostSphere);
  t.Field("numBodies", &demo_basket::numBodies);
  t.Field("numHostBodies", &demo_basket::numHostBodies);
}

// An empty template gives null and spawns nothing. The copy is named while still inactive and
// switched on last, so it is complete when it wakes.
host::SceneObject* demo_basket::CreateInstance(host::SceneObject* original, const std::string& name) {
  if (!original) return nullptr;
  host::SceneObject* o =
      CloneTemplate(*original, host::Vec3{0.0f, 7.15f, 3.4f}, host::Quat::identity(), host::Vec3{SCALE, SCALE, SCALE},
                    &transform());
  o->name = name;
  o->SetActive(true);
  return o;
}

void demo_basket::OnEnable() { ClaimDemoControls(true); }  // Space is a spawn key
void demo_basket::OnDisable() { ClaimDemoControls(false); }

void demo_basket::OnStart() {
  CreateInstance(sphere.get(), "Sphere " + std::to_string(numBodies));
  // The counter serves names, so it goes up after the name is made: from 0 the first sphere is
  // "Sphere 0" and the next spawn gets 1.
  numBodies += 1;
}

void demo_basket::OnFrame() {
  using host::Input;
  using host::KeyCode;
  // Read once for both branches, so S and Space pressed in the same frame give one sphere.
  const bool sphereKey = Input::GetKeyDown(KeyCode::S) || Input::GetKeyDown(KeyCode::Space);
  if (Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift)) {
    if (Input::GetKeyDown(KeyCode::B)) {
      CreateInstance(hostBox.get(), "Host Box " + std::to_string(numHostBodies));
      numHostBodies += 1;
    }
    if (sphereKey) {
      CreateInstance(hostSphere.get(), "Host Sphere " + std::to_string(numBodies));
      numHostBodies += 1;
    }
  } else {
    if (Input::GetKeyDown(KeyCode::B)) {
      CreateInstance(box.get(), "Box " + std::to_string(numBodies));
      numBodies += 1;
    }
    if (sphereKey) {
      CreateInstance(sphere.get(), "Sphere " + std::to_string(numBodies));
      numBodies += 1;
    }
  }
  if (Input::GetKeyDown(KeyCode::Delete)) {
    // Counting down keeps the remaining indices right even if a destroyed child leaves the list at
    // once. Children that were not spawned here would go too.
    for (int i = transform().childCount() - 1; i >= 0; --i) host::SceneObject::Destroy(&transform().GetChild(i)->sceneObject());
    numBodies = 0;
    numHostBodies = 0;
  }
}

void demo_basket::OnGui() { DrawDemoHelp(HELP_TEXT); }

}  // namespace SV
