#pragma once
// Base of every behaviour attached to a scene object. The host calls the hooks
// below at fixed moments of the frame; a component overrides those it needs.
#include <string>
#include <string_view>
#include <vector>

#include "host/scene/Object.h"
#include "host/scene/Ref.h"
#include "host/time/Routine.h"

namespace host {

class SceneObject;
class Transform;
class ComponentType;
class Volume;
struct HostCollision;

class Component : public Object {
 public:
  Component();
  ~Component() override;

  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  // Registered type of this component (name, fields, callable methods, order).
  virtual const ComponentType& Type() const;

  bool enabled() const { return enabled_; }
  // Calls the enable or disable hook when the effective state changes.
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Stepped routines owned by this component; they end when it is destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Delayed calls by method name, looked up in the type's table of callable
  // methods. An unknown name logs a warning and does nothing.
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  // Lifecycle hooks, in the order the host calls them.
  // A scene load runs OnCreate (and OnEnable) for its components in execution
  // order, then hierarchy order; a component added to a live object gets them
  // at once. The per-frame hooks below only run once OnStart has.
  virtual void OnCreate() {}          // once, right after the fields are set
  virtual void OnEnable() {}          // each time it becomes active and enabled
  virtual void OnStart() {}           // once, before its first frame or fixed step
  virtual void OnFixedStep() {}       // every fixed step, before the host physics
  virtual void OnFrame() {}           // every frame
  virtual void OnAfterFrame() {}      // every frame, after all OnFrame hooks
  virtual void OnGui() {}             // immediate-mode GUI pass
  virtual void OnDisable() {}         // each time it stops being active and enabled
  virtual void OnDestroy() {}         // once, when destroyed (after OnDisable)
  virtual void OnParentChanged() {}   // its transform or an ancestor's got a new parent
  virtual void OnChildrenChanged() {} // a child was added to or removed from its transform
  virtual void OnFocusChanged(bool /*focused*/) {}

  // Host physics reports (trigger overlaps and collisions of host bodies).
  virtual void OnOverlapBegin(Volume& /*other*/) {}
  virtual void OnOverlapStay(Volume& /*other*/) {}
  virtual void OnOverlapEnd(Volume& /*other*/) {}
  virtual void OnHostCollision(const HostCollision& /*collision*/) {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Application;
  friend class Lifecycle;
  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;   // OnCreate ran (cleared again by OnDestroy)
  bool started_ = false;   // OnStart ran
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool held_ = false;      // waiting for its OnCreate until the scene's hooks are released
};

// Declares the registered type of a component class; pair it with
// HOST_DEFINE_COMPONENT in the class's source file.
#define HOST_COMPONENT(Class)                          \
 public:                                               \
  static const ::host::ComponentType& StaticType();    \
  const ::host::ComponentType& Type() const override { \
    return StaticType();                               \
  }                                                    \
                                                       \
 private:

}  // namespace host
