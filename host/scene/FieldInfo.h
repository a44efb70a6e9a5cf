#pragma once
// Field descriptions of registered component types (work in progress).
#include <functional>
#include <string>

namespace host {

class Component;

struct FieldInfo {
  std::string name;
};

template <class T, class M>
FieldInfo MakeField(std::string name, M T::*member) {
  (void)member;
  FieldInfo f;
  f.name = std::move(name);
  return f;
}

}  // namespace host
