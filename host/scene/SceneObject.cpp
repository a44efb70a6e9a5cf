/*
 * Creates scene objects, gives them components, switches them on and off, and searches for them.
 * Ownership and hierarchy are kept apart: the scene's objects_ holds the owning pointers, while
 * roots_ and each transform's children_ hold plain ones. Every object caches whether it and its
 * ancestors are active, so a change of activeSelf_ or of the parent must refresh that cache before
 * Lifecycle is asked to sync the components. Name and tag lookups share one walk, VisitLoaded,
 * which starts with the active scene; lookups by path ask each scene instead.
 */
#include "host/scene/SceneObject.h"

#include "host/app/Application.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Lifecycle.h"
#include "host/scene/Scene.h"
#include "host/services/Log.h"

namespace host {

// Only binds the object to its scene and transform; CreateIn is what lists it in the scene and
// links it into the hierarchy.
SceneObject::SceneObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(&scene), transform_(*this) {}

SceneObject::~SceneObject() = default;

// Reads the parent's cached flag, not the whole ancestor chain, so the parent must be up to date
// first. An object with activeSelf_ true under an inactive parent comes out inactive.
void SceneObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent_;
  bool active = activeSelf_ && (!parent || parent->owner_.activeInHierarchy_);
  // The descendants' states follow from this one's: unchanged, they are too.
  if (active == activeInHierarchy_) return;
  // Stored before the recursion, because each child reads this flag through its own parent.
  activeInHierarchy_ = active;
  for (Transform* c : transform_.children_) c->owner_.RefreshActiveInHierarchy();
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive parent this is false before and after the change, so only activeSelf_ is
  // altered and no component is synced.
  bool before = activeInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  if (before != activeInHierarchy()) Lifecycle::SyncTree(*this);
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) {
    Log::Error("AddComponent on \"" + name + "\": no component given");
    return nullptr;
  }
  if (component->owner_) {
    Log::Error("AddComponent on \"" + name + "\": the component already belongs to \"" +
               component->owner_->name + "\"");
    return nullptr;
  }
  // The raw pointer stays usable after the unique_ptr is moved into the list, since the component
  // itself does not move.
  Component* c = component.get();
  c->owner_ = this;
  // A subclass without a registration of its own reports its base's type,
  // whose hooks may not be its own: it gets every hook.
  const ComponentType& type = c->Type();
  c->hooks_ = type.cppType == typeid(*c) ? type.hooks : std::uint16_t(kAllHooks);
  if (destroying_) c->destroying_ = true;
  components_.push_back(std::move(component));
  // Appended, it moves no other component: only a new listener to the
  // physics reports changes who hears them.
  if (c->hooks_ & kReportHooks) ++componentsStamp_;
  // In a scene that is not live the component is only stored. In a live one it is created at once,
  // unless a hold is in force; then it waits in held_.
  if (scene_->live_) {
    if (scene_->holdCount_ > 0) {
      c->held_ = true;
      scene_->held_.push_back(c);
    } else {
      Lifecycle::Create(*c);
    }
  }
  return c;
}

SceneObject* SceneObject::Create(std::string name, Transform* parent, HideFlags flags) {
  if (parent) return CreateIn(parent->owner_.scene(), std::move(name), parent, flags);
  if (!Application::HasCurrent()) {
    Log::Error("SceneObject::Create(\"" + name + "\"): no application is running");
    return nullptr;
  }
  return CreateIn(Application::Current().activeScene(), std::move(name), nullptr, flags);
}

SceneObject* SceneObject::CreateIn(Scene& scene, std::string name, Transform* parent, HideFlags flags) {
  // A child always lives in its parent's scene.
  Scene& home = parent ? *parent->owner_.scene_ : scene;
  // Built with the parent's scene when there is a parent, whatever scene the caller passed.
  auto object = std::make_unique<SceneObject>(home, std::move(name));
  SceneObject* o = object.get();
  o->hideFlags = flags;
  // A new object comes last in its parent's (or the scene's) order, after
  // every component listed so far: the hook lists stay as they are until its
  // own components are enabled.
  home.objects_.push_back(std::move(object));
  if (!parent) {
    home.roots_.push_back(o);
    return o;
  }
  // Linked directly: a new object has no pose to keep and no listeners.
  o->transform_.parent_ = parent;
  parent->children_.push_back(&o->transform_);
  // A plain copy is enough: the new object has activeSelf_ true and no children, so its state
  // equals its parent's. A root keeps the default, true.
  o->activeInHierarchy_ = parent->owner_.activeInHierarchy_;
  // Comes last, so that the parent is notified with the child already linked and its active state
  // set.
  Lifecycle::NotifyChildrenChanged(parent->owner_);
  return o;
}

void SceneObject::Destroy(Object* target) { Destroy(target, 0.0f); }

// Frees nothing here: the request and its delay go to the application. A null target is ignored
// without a message.
void SceneObject::Destroy(Object* target, float delaySeconds) {
  if (!target) return;
  if (!Application::HasCurrent()) {
    Log::Error("Destroy: no application is running");
    return;
  }
  Application::Current().RequestDestroy(target, delaySeconds);
}

void SceneObject::DontDestroyOnLoad(SceneObject* object) {
  if (!object) return;
  if (!Application::HasCurrent()) {
    Log::Error("DontDestroyOnLoad: no application is running");
    return;
  }
  Application::Current().KeepAlive(*object);
}

// Returns true only if visit stopped the walk by returning true.
bool SceneObject::VisitLoaded(bool includeInactive, bool (*visit)(SceneObject&, void*), void* context) {
  if (!Application::HasCurrent()) return false;
  Application& app = Application::Current();
  struct Walk {
    bool includeInactive;
    bool (*visit)(SceneObject&, void*);
    void* context;
    bool Tree(SceneObject& o) const {
      // Testing activeSelf_ is enough, because the walk comes down from the roots and has already
      // passed every ancestor. False here skips the whole subtree, and the walk goes on with the
      // next sibling.
      if (o.destroying_ || (!includeInactive && !o.activeSelf_)) return false;
      if (visit(o, context)) return true;
      for (Transform* t : o.transform_.children_)
        if (Tree(t->owner_)) return true;
      return false;
    }
    bool Scene(const host::Scene& s) const {
      for (SceneObject* root : s.roots_)
        if (Tree(*root)) return true;
      return false;
    }
  } walk{includeInactive, visit, context};
  // The active scene is walked first without a test of live_; the loop below then leaves it out so
  // that no object is visited twice.
  Scene* active = app.active_;
  if (active && walk.Scene(*active)) return true;
  for (auto& s : app.scenes_)
    if (s.get() != active && s->live_ && walk.Scene(*s)) return true;
  return false;
}

SceneObject* SceneObject::Find(std::string_view name) {
  if (name.empty() || !Application::HasCurrent()) return nullptr;
  if (name.find('/') != std::string_view::npos) {
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
    Application& app = Application::Current();
    // A match that is inactive or being destroyed counts as no match for this scene, and the next
    // scene is tried.
    auto inScene = [&](const Scene& s) -> SceneObject* {
      SceneObject* o = s.FindByPath(name);
      return o && o->activeInHierarchy() && !o->destroying_ ? o : nullptr;
    };
    if (app.active_)
      if (SceneObject* o = inScene(*app.active_)) return o;
    for (auto& s : app.scenes_)
      if (s->live_ && s.get() != app.active_)
        if (SceneObject* o = inScene(*s)) return o;
    return nullptr;
  }
  struct Query {
    std::string_view name;
    SceneObject* found = nullptr;
  } q{name};
  // The lambda captures nothing, so it converts to the plain function pointer VisitLoaded takes;
  // its state travels through ctx.
  VisitLoaded(false, [](SceneObject& o, void* ctx) {
    auto* q = static_cast<Query*>(ctx);
    if (o.name != q->name) return false;
    q->found = &o;
    return true;
  }, &q);
  return q.found;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
  struct Query {
    std::string_view tag;
    SceneObject* found = nullptr;
  } q{tag};
  VisitLoaded(false, [](SceneObject& o, void* ctx) {
    auto* q = static_cast<Query*>(ctx);
    if (o.tag != q->tag) return false;
    q->found = &o;
    return true;
  }, &q);
  return q.found;
}

std::vector<SceneObject*> SceneObject::FindObjectsWithTag(std::string_view tag) {
  struct Query {
    std::string_view tag;
    std::vector<SceneObject*> found;
  } q{tag, {}};
  VisitLoaded(false, [](SceneObject& o, void* ctx) {
    auto* q = static_cast<Query*>(ctx);
    if (o.tag == q->tag) q->found.push_back(&o);
    // Never stops the walk, so every active match is collected, in visiting order.
    return false;
  }, &q);
  return q.found;
}

}  // namespace host
