#pragma once
// Single-instance base of a host component type T: the first live instance
// created becomes T::Instance(); a second one logs an error and keeps running
// unreachable. A destroyed instance counts as absent.
#include <string>

#include "host/scene/Component.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Ref.h"
#include "host/services/Log.h"

namespace SV {

template <class T>
class Singleton : public host::Component {
 public:
  // The registered instance, or null when there is none (or it was destroyed).
  static T* Instance() {
    Singleton* s = instance_.get();
    return s && !s->IsDestroying() ? static_cast<T*>(s) : nullptr;
  }

  void OnCreate() override {
    Singleton* current = instance_.get();
    if (current && current != this && !current->IsDestroying()) {
      host::Log::Error("Got a second instance of the class " + Type().name);
      return;
    }
    instance_.reset(this);
  }

 private:
  static inline host::Ref<Singleton> instance_;
};

}  // namespace SV
