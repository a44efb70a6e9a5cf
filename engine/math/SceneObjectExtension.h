#pragma once
// Scene object helpers: the full name path and inspector visibility of a component.
#include <string>

#include "host/scene/SceneObject.h"

namespace SV {

struct SceneObjectExtension {
  // Names of the ancestors and the object joined by "/": "Root/Child/Leaf".
  static std::string FullPath(const host::SceneObject& go);

  // If go has a T, shows it in (visible) or hides it from the inspector;
  // otherwise does nothing.
  template <class T>
  static void MakeVisibleInInspector(host::SceneObject& go, bool visible) {
    T* c = go.GetComponent<T>();
    if (!c) return;
    if (visible) c->hideFlags = c->hideFlags & ~host::HideFlags::HideInInspector;
    else c->hideFlags = c->hideFlags | host::HideFlags::HideInInspector;
  }
};

}  // namespace SV
