#pragma once
// A loaded scene: owns its objects. Objects keep their hierarchy through
// their transforms; the scene keeps the root order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/scene/SceneObject.h"

namespace host {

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
  // Every object, parents before children, roots in order.
  void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
  // Object at a FullPath such as "Root/Child/Leaf", or null.
  SceneObject* FindByPath(std::string_view path) const;

  // A live scene runs hooks as objects and components are added; a dormant
  // one (being loaded) runs none until the application activates it.
  bool isLive() const { return live_; }

  // The host physics world of this scene (created on first use).
  PhysicsWorld& physics();

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Application;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<SceneObject>> objects_;  // all objects, any order
  std::vector<SceneObject*> roots_;                    // root objects in order
  std::unique_ptr<PhysicsWorld> physics_;
  bool live_ = false;
};

}  // namespace host
