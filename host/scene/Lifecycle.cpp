#include "host/scene/Lifecycle.h"

#include <algorithm>

#include "host/app/Application.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/time/Scheduler.h"

namespace host {

void Lifecycle::Create(Component& c) {
  if (!c.created_ && !c.destroying_) {
    c.created_ = true;
    HookScope hook;
    c.OnCreate();
  }
  Sync(c);
}

void Lifecycle::Sync(Component& c) {
  SceneObject* o = c.owner_;
  bool want = c.created_ && c.enabled_ && !c.destroying_ && o && o->scene_->live_ && o->activeInHierarchy();
  if (want == c.enabledCalled_) return;
  // The flag changes before the hook so that a hook toggling the state again
  // sees where it stands.
  c.enabledCalled_ = want;
  // The per-step hook lists change only with a component that listens to one
  // of those hooks (a pooled contact enabled in a pass does not).
  if (c.hooks_ & kStepHooks) Changed(*o->scene_);
  HookScope hook;
  if (want) {
    if (!c.started_ && o->scene_->app_) o->scene_->app_->AddPendingStart(c);
    c.OnEnable();
  } else {
    c.OnDisable();
  }
}

void Lifecycle::SyncTree(SceneObject& root) {
  // Hooks may change the hierarchy; walk a snapshot of it. Objects are only
  // freed at the end of a frame, so the pointers stay valid.
  std::vector<Component*> list;
  CollectComponents(root, list);
  for (Component* c : list) Sync(*c);
  // Routines end when their object goes inactive (disabling a component alone keeps them).
  if (!root.activeInHierarchy())
    for (Component* c : list) Scheduler::Instance().OwnerDeactivated(*c);
}

void Lifecycle::Requeue(SceneObject& o) {
  Application* app = o.scene_->app_;
  if (!app || !o.destroying_ || o.queued_) return;
  o.queued_ = true;
  app->destroyQueue_.push_back(&o);
}

void Lifecycle::TearDown(SceneObject& root) {
  MarkDestroying(root);
  std::vector<Component*> list;
  CollectComponents(root, list);
  for (Component* c : list) Sync(*c);
  for (Component* c : list) TearDown(*c);
}

void Lifecycle::TearDown(Component& c) {
  c.destroying_ = true;
  Sync(c);
  if (c.created_) {
    c.created_ = false;
    HookScope hook;
    c.OnDestroy();
  }
}

bool Lifecycle::NeedsTearDown(SceneObject& root) {
  for (auto& c : root.components_)
    if (c->created_ || c->enabledCalled_) return true;
  for (Transform* t : root.transform_.children_)
    if (NeedsTearDown(t->owner_)) return true;
  return false;
}

void Lifecycle::MarkDestroying(SceneObject& root) {
  root.destroying_ = true;
  for (auto& c : root.components_) c->destroying_ = true;
  for (Transform* t : root.transform_.children_) MarkDestroying(t->owner_);
}

void Lifecycle::Changed(const Scene& scene) {
  if (scene.app_) scene.app_->dispatchDirty_ = true;
}

bool Lifecycle::Listening(const Component& c) { return c.enabledCalled_ && !c.destroying_; }

void Lifecycle::NotifyParentChanged(SceneObject& root) {
  std::vector<Component*> list;
  CollectComponents(root, list);
  HookScope hook;
  for (Component* c : list)
    if (Listening(*c)) c->OnParentChanged();
}

void Lifecycle::NotifyChildrenChanged(SceneObject& o) {
  std::vector<Component*> list;
  for (auto& c : o.components_) list.push_back(c.get());
  HookScope hook;
  for (Component* c : list)
    if (Listening(*c)) c->OnChildrenChanged();
}

void Lifecycle::CollectTree(SceneObject& root, std::vector<SceneObject*>& out) {
  out.push_back(&root);
  for (Transform* t : root.transform_.children_) CollectTree(t->owner_, out);
}

void Lifecycle::CollectComponents(SceneObject& root, std::vector<Component*>& out) {
  for (auto& c : root.components_) out.push_back(c.get());
  for (Transform* t : root.transform_.children_) CollectComponents(t->owner_, out);
}

void Lifecycle::SortByExecutionOrder(std::vector<Component*>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Component* a, const Component* b) {
    return a->Type().executionOrder < b->Type().executionOrder;
  });
}

void Lifecycle::MoveToScene(SceneObject& root, Scene& to) {
  Scene& from = *root.scene_;
  if (&from == &to) return;
  std::vector<SceneObject*> tree;
  CollectTree(root, tree);
  for (SceneObject* o : tree) o->dead_ = true;  // marks what to move
  auto it = std::stable_partition(from.objects_.begin(), from.objects_.end(),
                                  [](const std::unique_ptr<SceneObject>& o) { return !o->dead_; });
  for (auto m = it; m != from.objects_.end(); ++m) {
    (*m)->dead_ = false;
    (*m)->scene_ = &to;
    to.objects_.push_back(std::move(*m));
  }
  from.objects_.erase(it, from.objects_.end());
  Changed(from);
  Changed(to);
}

void Lifecycle::CreateInLoadOrder(std::vector<Component*>& list) {
  SortByExecutionOrder(list);
  for (Component* c : list) {
    c->held_ = false;
    if (!c->created_ && !c->destroying_) Create(*c);
  }
}

}  // namespace host
