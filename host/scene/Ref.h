#pragma once
// Weak handle to an object or component: reads as empty once its target is destroyed.
#include <memory>
#include <type_traits>

#include "host/scene/Object.h"

namespace host {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) { reset(o.get()); }

  void reset(T* p = nullptr) {
    ptr_ = p;
    if (p) {
      token_ = static_cast<const Object*>(p)->LifeToken();
    } else {
      token_.reset();
    }
  }
  // The target, or null once it has been destroyed.
  T* get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const Object*> token_;
};

}  // namespace host
