#pragma once
// Registered description of a component class: its scene-file name, factory,
// field table (drives loading, saving, cloning and the inspector), callable
// methods (delayed calls by name) and execution order.
//
// In the class:    HOST_COMPONENT(MyComp)
// In its .cpp:     HOST_DEFINE_COMPONENT(MyComp, "ns.MyComp") {
//                    t.Field("speed", &MyComp::speed);
//                    t.Method("Fire", &MyComp::Fire);
//                    t.Order(-100);
//                  }
// and the class listed in its layer's RegisterTypes() function.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "host/scene/FieldInfo.h"

namespace host {

class Component;

class ComponentType {
 public:
  std::string name;  // namespace-qualified, e.g. "SV.SVRigidbody"
  int executionOrder = 0;  // lower runs first; ties keep hierarchy order
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;  // in declaration order
  struct Method {
    std::string name;
    std::function<void(Component&)> call;  // set for methods without arguments
    std::function<void(Component&, const std::string&)> callWithString;  // set for methods taking a string
  };
  std::vector<Method> methods;
  const ComponentType* base = nullptr;  // registered base class, for inherited fields and methods
  // The class `create` makes, so that a subclass without a registration of its
  // own (it reports this type) can be told apart; typeid(void) when unknown.
  std::type_index cppType = typeid(void);
  // Hooks the class overrides (HookBits); all for types without a class of their own.
  std::uint16_t hooks = 0xffff;

  const FieldInfo* FindField(std::string_view fieldName) const;    // own, then base
  const Method* FindMethod(std::string_view methodName) const;     // own, then base
};

// Registry of component types by name.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();
  void Add(const ComponentType& type);
  const ComponentType* Find(std::string_view name) const;
  const std::vector<const ComponentType*>& all() const { return types_; }
  template <class T>
  void Add() { Add(T::StaticType()); }

 private:
  std::vector<const ComponentType*> types_;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : type_(type) {}
  // A public field by its scene name; the kind follows the member's type.
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member) {
    type_.fields.push_back(MakeField<T>(std::move(name), member));
    return *this;
  }
  // A numeric or vector field whose values outside `range` are refused.
  template <class M>
  TypeBuilder& Field(std::string name, M T::*member, FieldRange range) {
    static_assert(field_detail::kRangeApplies<M>, "a range applies to numbers and vectors only");
    type_.fields.push_back(MakeField<T>(std::move(name), member, range));
    return *this;
  }
  TypeBuilder& Method(std::string name, void (T::*fn)()) {
    type_.methods.push_back({std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }, {}});
    return *this;
  }
  // A method taking one string, such as a screen's button handler.
  TypeBuilder& Method(std::string name, void (T::*fn)(const std::string&)) {
    type_.methods.push_back(
        {std::move(name), {}, [fn](Component& c, const std::string& arg) { (static_cast<T&>(c).*fn)(arg); }});
    return *this;
  }
  TypeBuilder& Order(int order) {
    type_.executionOrder = order;
    return *this;
  }
  template <class Base>
  TypeBuilder& Inherits() {
    type_.base = &Base::StaticType();
    if (type_.executionOrder == 0) type_.executionOrder = type_.base->executionOrder;
    return *this;
  }
  ComponentType& type() { return type_; }

 private:
  ComponentType& type_;
};

#define HOST_DEFINE_COMPONENT(Class, Name)                                      \
  static void HostDescribe_##Class(::host::TypeBuilder<Class>& t);              \
  const ::host::ComponentType& Class::StaticType() {                            \
    static const ::host::ComponentType type = [] {                              \
      ::host::ComponentType ct;                                                 \
      ct.name = Name;                                                           \
      ct.create = [] { return std::unique_ptr<::host::Component>(new Class()); }; \
      ct.cppType = typeid(Class);                                               \
      ct.hooks = ::host::OverriddenHooks<Class>();                              \
      ::host::TypeBuilder<Class> b(ct);                                         \
      HostDescribe_##Class(b);                                                  \
      return ct;                                                                \
    }();                                                                        \
    return type;                                                                \
  }                                                                             \
  static void HostDescribe_##Class([[maybe_unused]] ::host::TypeBuilder<Class>& t)

}  // namespace host
