/*
 * Frees a scene's objects, finds them by path and releases held creation hooks. roots_ holds plain
 * pointers to objects that objects_ owns. While HoldHooks scopes are open, held components gather
 * in held_, and closing the last scope creates them in load order.
 */
#include "host/scene/Scene.h"

#include "host/scene/Lifecycle.h"

namespace host {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  // Components may still reach the physics world while they are freed.
  unloading_ = true;
  // Explicit order: implicit member destruction would free physics_ before objects_, since it is
  // declared later.
  roots_.clear();
  objects_.clear();
  physics_.reset();
}

std::vector<SceneObject*> Scene::GetRootObjects() const { return roots_; }

namespace {
void Visit(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
  fn(o);
  for (Transform* t : o.transform().children()) Visit(t->sceneObject(), fn);
}
}  // namespace

void Scene::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
  for (SceneObject* root : roots_) Visit(*root, fn);
}

SceneObject* Scene::FindByPath(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  std::size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  if (rootName.empty()) return nullptr;
  for (SceneObject* root : roots_) {
    if (root->name != rootName) continue;
    // For "Car/Wheel", slash is 3. If this "Car" has no "Wheel", the search goes on to the next
    // root named "Car".
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->sceneObject();
  }
  return nullptr;
}

Scene::HoldHooks::HoldHooks(Scene& scene) : scene_(scene) { ++scene_.holdCount_; }

Scene::HoldHooks::~HoldHooks() {
  // Scopes nest: an inner one closing leaves the count above zero and runs nothing.
  if (--scene_.holdCount_ == 0) scene_.ReleaseHeldHooks();
}

void Scene::ReleaseHeldHooks() {
  if (held_.empty()) return;
  // Hierarchy order first: walk the scene and keep the held components in the
  // order met; any that left the scene meanwhile go last.
  std::vector<Component*> order;
  order.reserve(held_.size());
  std::vector<Component*> all;
  for (SceneObject* root : roots_) Lifecycle::CollectComponents(*root, all);
  for (Component* c : all)
    if (c->held_) {
      c->held_ = false;
      order.push_back(c);
    }
  for (Component* c : held_)
    if (c->held_) {
      c->held_ = false;
      order.push_back(c);
    }
  // Emptied before any hook runs, since a hook may add components under a new hold.
  held_.clear();
  Lifecycle::CreateInLoadOrder(order);
}

}  // namespace host
