#pragma once
// A named object of a scene: one transform and the components it owns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/Transform.h"

namespace host {

class Scene;

class SceneObject : public Object {
 public:
  // Use Create or Clone; objects belong to a scene.
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every ancestor active (kept up to date as objects are
  // activated and moved in the hierarchy: the reports ask it for every pair).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activates or deactivates this object and, recursively in hierarchy order,
  // the components of it and its children.
  void SetActive(bool active);
  bool CompareTag(std::string_view t) const { return tag == t; }

  // Components. A component added to a live object gets its OnCreate (and
  // OnEnable when active) at once.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Changes whenever a component that listens to the physics reports is
  // added to any object, or any component is removed, so that a cache of who
  // listens on an object knows when to look again.
  static std::uint32_t componentsStamp() { return componentsStamp_; }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
    return out;
  }
  // Depth-first, this object first. Inactive objects are skipped unless asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // This object first, then each ancestor.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  // New object in the active scene (or the given parent's scene).
  static SceneObject* Create(std::string name, Transform* parent = nullptr, HideFlags flags = HideFlags::None);
  // New object in a given scene (the scene loader builds dormant scenes this way).
  static SceneObject* CreateIn(Scene& scene, std::string name, Transform* parent = nullptr,
                               HideFlags flags = HideFlags::None);
  // Copy of an object with all its components and children; references inside
  // the copied hierarchy point at the copies.
  static SceneObject* Clone(const SceneObject& original, Transform* parent = nullptr);
  static SceneObject* Clone(const SceneObject& original, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
  // Deferred to the end of the frame; the object or component reads as
  // destroyed (IsDestroying) at once and weak references empty afterwards.
  static void Destroy(Object* target);
  static void Destroy(Object* target, float delaySeconds);
  // Keeps a root object alive across scene loads.
  static void DontDestroyOnLoad(SceneObject* object);
  // First active object with that name (or path "Root/Child"), or with that
  // tag: the active scene first, then the other loaded scenes.
  static SceneObject* Find(std::string_view name);
  static SceneObject* FindWithTag(std::string_view tag);
  static std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag);
  // Component lookup over every loaded scene.
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

 private:
  friend class Scene;
  friend class Transform;
  friend class Application;
  friend class Lifecycle;
  // Visits every object of every loaded scene, hierarchy order, until visit
  // returns true; inactive subtrees are skipped unless includeInactive.
  static bool VisitLoaded(bool includeInactive, bool (*visit)(SceneObject&, void*), void* context);
  // Recomputes activeInHierarchy of this object and its descendants from
  // their activeSelf and this object's parent.
  void RefreshActiveInHierarchy();
  Scene* scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  inline static std::uint32_t componentsStamp_ = 1;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool dead_ = false;    // being freed
  bool queued_ = false;  // in the application's destruction queue
};

}  // namespace host

#include "host/scene/SceneObject.inl"
