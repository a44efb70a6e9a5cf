// Copies of a hierarchy: every object with its components (fields copied
// through their type's field table) and children. References that point into
// the copied hierarchy are moved to the copies; others are kept.
#include <typeinfo>
#include <unordered_map>

#include "host/app/Application.h"
#include "host/scene/ComponentType.h"
#include "host/scene/FieldInfo.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"

namespace host {
namespace {

// The original hierarchy, taken before anything is created, so that cloning
// an object under itself does not walk into its own copy.
struct Node {
  const SceneObject* object;
  std::vector<Node> children;
};

Node Snapshot(const SceneObject& o) {
  Node n{&o, {}};
  for (Transform* child : o.transform().children())
    if (!child->sceneObject().IsDestroying()) n.children.push_back(Snapshot(child->sceneObject()));
  return n;
}

class RemapContext : public FieldContext {
 public:
  Object* Remap(Object* target) const override {
    auto it = copies.find(target);
    return it == copies.end() ? target : it->second;
  }
  std::unordered_map<const Object*, Object*> copies;
};

struct CopiedComponent {
  const Component* original;
  Component* copy;
};

struct Builder {
  Scene& scene;
  RemapContext remap;
  std::vector<CopiedComponent> components;
  std::vector<std::pair<const SceneObject*, SceneObject*>> objects;

  SceneObject* Build(const Node& node, Transform* parent) {
    const SceneObject& o = *node.object;
    SceneObject* copy = SceneObject::CreateIn(scene, o.name, parent, o.hideFlags);
    copy->tag = o.tag;
    copy->layer = o.layer;
    copy->transform().SetLocalPosition(o.transform().localPosition());
    copy->transform().SetLocalRotation(o.transform().localRotation());
    copy->transform().SetLocalScale(o.transform().localScale());
    remap.copies[&o] = copy;
    objects.emplace_back(&o, copy);

    for (auto& c : o.components()) {
      if (c->IsDestroying()) continue;
      const ComponentType& type = c->Type();
      // A subclass without its own registration would come back as its base.
      std::unique_ptr<Component> made = HasOwnRegistration(*c) ? type.create() : nullptr;
      if (!made || typeid(*made) != typeid(*c)) {
        Log::Error("Clone: component of type \"" + type.name + "\" on \"" + ObjectPath(o) +
                   "\" is not registered for its own class and cannot be cloned; it is skipped");
        continue;
      }
      made->hideFlags = c->hideFlags;
      Component* added = copy->AddComponent(std::move(made));
      remap.copies[c.get()] = added;
      components.push_back({c.get(), added});
    }
    for (const Node& child : node.children) Build(child, &copy->transform());
    return copy;
  }

  void CopyState() {
    for (const CopiedComponent& cc : components) {
      const ComponentType& type = cc.original->Type();
      std::vector<const ComponentType*> chain;
      for (const ComponentType* t = &type; t; t = t->base) chain.push_back(t);
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields)
          if (type.FindField(f.name) == &f) f.Copy(*cc.original, *cc.copy, remap);
      if (!cc.original->enabled()) cc.copy->SetEnabled(false);
    }
    for (auto& [original, copy] : objects)
      if (!original->activeSelf()) copy->SetActive(false);
  }
};

Scene& TargetScene(const SceneObject& original, Transform* parent) {
  if (parent) return parent->sceneObject().scene();
  if (Application::HasCurrent()) return Application::Current().activeScene();
  return original.scene();
}

SceneObject* CloneImpl(const SceneObject& original, Transform* parent, const Vec3* position, const Quat* rotation) {
  Node tree = Snapshot(original);
  Scene& scene = TargetScene(original, parent);
  SceneObject* root = nullptr;
  {
    // Hooks of the copies run when the hold ends, after every field is set.
    Scene::HoldHooks hold(scene);
    Builder builder{scene, {}, {}, {}};
    root = builder.Build(tree, parent);
    if (position && rotation) root->transform().SetPositionAndRotation(*position, *rotation);
    builder.CopyState();
  }
  return root;
}

}  // namespace

SceneObject* SceneObject::Clone(const SceneObject& original, Transform* parent) {
  return CloneImpl(original, parent, nullptr, nullptr);
}

SceneObject* SceneObject::Clone(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                Transform* parent) {
  return CloneImpl(original, parent, &position, &rotation);
}

}  // namespace host
