#pragma once
// Base of every behaviour attached to a scene object. The host calls the hooks
// below at fixed moments of the frame; a component overrides those it needs.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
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

// Hooks the host calls on many components every step. A component is called
// only for the ones its class overrides (see Overrides), so that a scene full
// of bodies does not pay a virtual call per component and report.
enum HookBit : std::uint16_t {
  kHookFixedStep = 1 << 0,
  kHookFrame = 1 << 1,
  kHookAfterFrame = 1 << 2,
  kHookGui = 1 << 3,
  kHookFocus = 1 << 4,
  kHookOverlapBegin = 1 << 5,
  kHookOverlapStay = 1 << 6,
  kHookOverlapEnd = 1 << 7,
  kHookHostCollision = 1 << 8,
  kAllHooks = 0xffff,
};
// The host physics reports.
constexpr std::uint16_t kReportHooks = kHookOverlapBegin | kHookOverlapStay | kHookOverlapEnd | kHookHostCollision;
// The hooks the application calls from its own lists every step or frame.
constexpr std::uint16_t kStepHooks = kHookFixedStep | kHookFrame | kHookAfterFrame | kHookGui | kHookFocus;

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

  // False only when this component's class is known not to override the hook.
  bool Overrides(HookBit hook) const { return (hooks_ & hook) != 0; }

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
  std::uint16_t hooks_ = kAllHooks;  // HookBits of its registered type, set when added to an object
};

// The HookBits a component class overrides, read from the class at compile
// time: &T::OnFrame has the type of a Component member unless T or a class
// between overrides it. An override the check cannot see (not public, or
// overloaded) counts as one.
template <class T>
constexpr std::uint16_t OverriddenHooks() {
  std::uint16_t hooks = 0;
#define HOST_HOOK_CHECK(bit, hook, ...)                                                          \
  if constexpr (requires { &T::hook; }) {                                                        \
    if constexpr (!std::is_same_v<decltype(&T::hook), void (Component::*)(__VA_ARGS__)>) hooks |= bit; \
  } else {                                                                                       \
    hooks |= bit;                                                                                \
  }
  HOST_HOOK_CHECK(kHookFixedStep, OnFixedStep)
  HOST_HOOK_CHECK(kHookFrame, OnFrame)
  HOST_HOOK_CHECK(kHookAfterFrame, OnAfterFrame)
  HOST_HOOK_CHECK(kHookGui, OnGui)
  HOST_HOOK_CHECK(kHookFocus, OnFocusChanged, bool)
  HOST_HOOK_CHECK(kHookOverlapBegin, OnOverlapBegin, Volume&)
  HOST_HOOK_CHECK(kHookOverlapStay, OnOverlapStay, Volume&)
  HOST_HOOK_CHECK(kHookOverlapEnd, OnOverlapEnd, Volume&)
  HOST_HOOK_CHECK(kHookHostCollision, OnHostCollision, const HostCollision&)
#undef HOST_HOOK_CHECK
  return hooks;
}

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
