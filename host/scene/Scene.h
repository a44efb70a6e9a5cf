#pragma once
// A loaded scene: owns its objects. Objects keep their hierarchy through
// their transforms; the scene keeps the root order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/SceneObject.h"
#include "host/scene/SceneSystem.h"

namespace host {

class Application;
class Lifecycle;
class PhysicsWorld;

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  // File the scene was loaded from, empty for scenes built in code.
  std::string path;

  std::vector<SceneObject*> GetRootObjects() const;
  // Every object, parents before children, roots in order. fn must not change
  // the hierarchy.
  void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
  std::size_t objectCount() const { return objects_.size(); }
  // Object at a FullPath such as "Root/Child/Leaf", or null.
  SceneObject* FindByPath(std::string_view path) const;

  // A live scene runs hooks as objects and components are added; a dormant
  // one (being loaded) runs none until the application activates it.
  bool isLive() const { return live_; }
  // True while the application tears the whole scene down (unload or quit):
  // everything in it goes, so per-object bookkeeping may be skipped.
  bool isUnloading() const { return unloading_; }

  // The host physics world of this scene (created on first use; defined in
  // host/physics, which is linked by whoever calls it).
  PhysicsWorld& physics();
  bool hasPhysics() const { return physics_ != nullptr; }

  // Holds back the hooks of components added to a live scene while it lives,
  // then runs them as a scene load does (execution order, then hierarchy
  // order: OnCreate, then OnEnable). Copies of a hierarchy are made under one.
  class HoldHooks {
   public:
    explicit HoldHooks(Scene& scene);
    ~HoldHooks();
    HoldHooks(const HoldHooks&) = delete;
    HoldHooks& operator=(const HoldHooks&) = delete;

   private:
    Scene& scene_;
  };

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Application;
  friend class Lifecycle;
  void ReleaseHeldHooks();
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<SceneObject>> objects_;  // all objects, any order
  std::vector<SceneObject*> roots_;                    // root objects in order
  std::unique_ptr<SceneSystem> physics_;  // a PhysicsWorld, made by host/physics
  Application* app_ = nullptr;  // set once live
  bool live_ = false;
  bool unloading_ = false;
  int holdCount_ = 0;
  std::vector<Component*> held_;  // added while hooks are held
};

}  // namespace host
