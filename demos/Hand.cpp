/*
 * Keeps a list of the objects inside a trigger volume and, on a button press, parents them to a
 * holder object or lets them go. The overlap callbacks maintain the list; the frame method reads
 * it to grab and to print the names.
 */
#include "demos/Hand.h"

#include <algorithm>

#include "engine/debug/SVGUI.h"
#include "host/input/Input.h"
#include "host/physics/Volume.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"

namespace SV {

HOST_DEFINE_COMPONENT(Hand, "SV.Hand") { t.Field("grabbed", &Hand::grabbed); }

void Hand::OnFrame() {
  host::Transform* holder = grabbed ? &grabbed->transform() : nullptr;
  if (host::Input::GetButtonDown("A")) {
    const bool wasOn = grabbing;
    // The state flips even without a holder; parenting is then skipped.
    grabbing = !grabbing;
    if (holder && wasOn) {
      const std::vector<host::Transform*> held = holder->children();  // copy: detaching edits the list
      for (host::Transform* child : held) child->SetParent(nullptr);
    } else if (holder) {
      // The holder may be inside the volume itself and is skipped, since a transform can't be its
      // own parent.
      for (const auto& o : gameObjects)
        if (host::SceneObject* obj = o.get(); obj && &obj->transform() != holder)
          obj->transform().SetParent(holder);
    }
  }
  SVGUI* gui = SVGUI::Instance();
  if (!gui) return;
  for (const auto& o : gameObjects) {
    host::SceneObject* obj = o.get();
    if (!obj) continue;
    const bool held = obj->transform().parent() == &transform();
    gui->AddTextU(obj->name, held ? host::Color::red() : host::Color::white(), 0.0f);
  }
}

void Hand::OnOverlapBegin(host::Volume& other) {
  host::SceneObject* obj = &other.sceneObject();
  // An object with several volumes can enter more than once; it is listed once.
  for (const auto& o : gameObjects)
    if (o.get() == obj) return;
  gameObjects.emplace_back(obj);
}

void Hand::OnOverlapEnd(host::Volume& other) {
  host::SceneObject* obj = &other.sceneObject();
  // Empty references are swept out along with the leaving object.
  std::erase_if(gameObjects, [obj](const host::Ref<host::SceneObject>& o) { return !o || o.get() == obj; });
}

}  // namespace SV
