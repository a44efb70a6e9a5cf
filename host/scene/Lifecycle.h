#pragma once
// When component hooks run: the rules shared by objects, transforms, scenes
// and the application. Internal to the host's scene code.
#include <vector>

namespace host {

class Component;
class Scene;
class SceneObject;

class Lifecycle {
 public:
  // OnCreate once, then OnEnable when enabled and active in the hierarchy.
  static void Create(Component& c);
  // Runs OnEnable or OnDisable so the hooks follow the component's effective
  // state (created, enabled, not being destroyed, object active in a live scene).
  static void Sync(Component& c);
  // Sync for every component of root and its descendants, in hierarchy order.
  static void SyncTree(SceneObject& root);
  // OnDisable for every enabled component of the subtree, then OnDestroy for
  // every created one, both in hierarchy order. Safe to repeat.
  static void TearDown(SceneObject& root);
  static void TearDown(Component& c);
  // True while some component of the subtree is enabled or created: a
  // teardown is (still) due.
  static bool NeedsTearDown(SceneObject& root);
  // A doomed object moved out of its doomed ancestor still goes at the end of
  // the frame: it joins the destruction queue on its own.
  static void Requeue(SceneObject& o);
  // Marks root, its descendants and all their components as being destroyed.
  static void MarkDestroying(SceneObject& root);
  // The hierarchy or the set of enabled components changed: the dispatch
  // order of the scene's application must be rebuilt.
  static void Changed(const Scene& scene);

  // Marks code that runs component code (hooks, the first run of a routine)
  // for as long as it lives. Scene switches asked for meanwhile wait: the
  // objects whose code is running must not be freed under it.
  class HookScope {
   public:
    HookScope() { ++depth_; }
    ~HookScope() { --depth_; }
    HookScope(const HookScope&) = delete;
    HookScope& operator=(const HookScope&) = delete;
  };
  static bool InHook() { return depth_ > 0; }

  // Enabled as far as the hooks know (OnEnable ran, no OnDisable since) and
  // not being destroyed: the components that get notifications.
  static bool Listening(const Component& c);

  // OnParentChanged for the listening components of root's subtree, and
  // OnChildrenChanged for those of one object.
  static void NotifyParentChanged(SceneObject& root);
  static void NotifyChildrenChanged(SceneObject& o);

  static void CollectTree(SceneObject& root, std::vector<SceneObject*>& out);
  // Components of the subtree in hierarchy order.
  static void CollectComponents(SceneObject& root, std::vector<Component*>& out);
  // Stable sort by execution order: ties keep the given (hierarchy) order.
  static void SortByExecutionOrder(std::vector<Component*>& list);
  // Moves root and its descendants (with ownership) to another scene. The
  // caller fixes up root lists and parents.
  static void MoveToScene(SceneObject& root, Scene& to);
  // Runs the creation hooks of components in load order: execution order,
  // then the order given. Skips created and doomed components.
  static void CreateInLoadOrder(std::vector<Component*>& list);

 private:
  static inline int depth_ = 0;
};

}  // namespace host
