#pragma once
// Template members of SceneObject; included at the end of SceneObject.h.

namespace host {

namespace detail {
// Depth-first over o and its descendants; stops when fn returns true.
template <class F>
bool WalkDown(const SceneObject& o, bool includeInactive, F& fn) {
  if (!includeInactive && !o.activeSelf()) return false;
  if (fn(o)) return true;
  for (Transform* t : o.transform().children())
    if (WalkDown(t->sceneObject(), includeInactive, fn)) return true;
  return false;
}
}  // namespace detail

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  // An inactive parent hides its children, so the walk starts from this
  // object's state in the hierarchy, not its own flag alone.
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  T* found = nullptr;
  auto fn = [&](const SceneObject& o) { return (found = o.GetComponent<T>()) != nullptr; };
  detail::WalkDown(*this, includeInactive, fn);
  return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  auto fn = [&](const SceneObject& o) {
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
    return false;
  };
  detail::WalkDown(*this, includeInactive, fn);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = &transform(); t; t = t->parent()) {
    const SceneObject& o = t->sceneObject();
    if (!includeInactive && !o.activeInHierarchy()) continue;
    if (T* found = o.GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    const SceneObject& o = t->sceneObject();
    if (!includeInactive && !o.activeInHierarchy()) continue;
    for (auto& c : o.components())
      if (auto* found = dynamic_cast<T*>(c.get()); found && !c->IsDestroying()) out.push_back(found);
  }
  return out;
}

template <class T>
T* SceneObject::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  VisitLoaded(includeInactive, [](SceneObject& o, void* ctx) {
    return (*static_cast<T**>(ctx) = o.GetComponent<T>()) != nullptr;
  }, &found);
  return found;
}

template <class T>
std::vector<T*> SceneObject::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  VisitLoaded(includeInactive, [](SceneObject& o, void* ctx) {
    auto& list = *static_cast<std::vector<T*>*>(ctx);
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) list.push_back(t);
    return false;
  }, &out);
  return out;
}

}  // namespace host
