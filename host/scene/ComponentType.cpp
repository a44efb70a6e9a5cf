/*
 * Finds registered component types by name, and fields and methods by walking from a type to its
 * bases, so a subclass entry hides a base entry of the same name. The registry keeps pointers, not
 * copies, so an added type must outlive the lookups.
 */
#include "host/scene/ComponentType.h"

#include "host/services/Log.h"

namespace host {

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
  for (const ComponentType* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const ComponentType::Method* ComponentType::FindMethod(std::string_view methodName) const {
  for (const ComponentType* t = this; t; t = t->base)
    for (const Method& m : t->methods)
      if (m.name == methodName) return &m;
  return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::Add(const ComponentType& type) {
  for (const ComponentType*& t : types_) {
    // Adding the same type again is silently ignored; only a different type under a taken name is
    // logged.
    if (t == &type) return;
    if (t->name == type.name) {
      // Two classes under one name would make scene files ambiguous: the first stays.
      Log::Error("TypeRegistry: component type name \"" + type.name +
                 "\" is already registered; the second type is ignored");
      return;
    }
  }
  types_.push_back(&type);
}

const ComponentType* TypeRegistry::Find(std::string_view name) const {
  for (const ComponentType* t : types_)
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace host
