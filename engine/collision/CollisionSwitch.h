#pragma once
// Class-wide dispatch tables of the collider types. Entries are keyed by the
// exact runtime class of the collider looked up: a class derived from a listed
// class does not match its base's entry. Look-ups allocate nothing.
#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/collision/SVContactGeom.h"
#include "host/scene/Object.h"

namespace SV {

class SVCollider;

using ContactGeomList = std::vector<SVContactGeom>;

namespace detail {
// Logs the duplicate-entry error; kept out of line so the header stays light.
void ReportDuplicateCase(const char* table, const std::type_info& type);
}  // namespace detail

// "Can this collider type handle a collider of that type?"
class CanHandleCollisionSwitch {
 public:
  using Predicate = std::function<bool(SVCollider&)>;

  // Adds the entry for class T; a second entry for the same class is refused.
  template <class T>
  CanHandleCollisionSwitch& Case(std::function<bool(T&)> predicate) {
    if (Find(typeid(T))) {
      detail::ReportDuplicateCase("CanHandleCollisionSwitch", typeid(T));
      return *this;
    }
    matches.emplace_back(std::type_index(typeid(T)),
                         [p = std::move(predicate)](SVCollider& x) { return p(static_cast<T&>(x)); });
    return *this;
  }
  template <class T>
  CanHandleCollisionSwitch& Case() {
    const std::size_t before = matches.size();
    Case<T>([](T&) { return true; });
    if (matches.size() != before) always_.push_back(&typeid(T));
    return *this;
  }
  CanHandleCollisionSwitch& Default(bool value) {
    defaultValue = value;
    return *this;
  }
  // The predicate of x's exact class applied to x, else defaultValue.
  bool Switch(SVCollider& x) const;

  std::vector<std::pair<std::type_index, Predicate>> matches;
  bool defaultValue = false;

 private:
  // The classes whose entry is always true, asked first by the identity of
  // their type record (every pair report asks; a miss falls back to matches).
  std::vector<const std::type_info*> always_;

  const Predicate* Find(const std::type_info& type) const {
    for (auto& [key, fn] : matches)
      if (key == type) return &fn;
    return nullptr;
  }
};

// The pair handler for the exact class of the second collider.
class CollideSwitch {
 public:
  using Handler = std::function<int(SVCollider& a, SVCollider& b, ContactGeomList& list)>;

  // Adds the pair handler for a second collider of class T. A is the owning
  // collider type; the first collider is always one of it (or derived).
  template <class T, class A>
  CollideSwitch& Case(int (*handler)(A&, T&, ContactGeomList&)) {
    if (Find(typeid(T))) {
      detail::ReportDuplicateCase("CollideSwitch", typeid(T));
      return *this;
    }
    matches.emplace_back(std::type_index(typeid(T)), [handler](SVCollider& a, SVCollider& b, ContactGeomList& l) {
      return handler(static_cast<A&>(a), static_cast<T&>(b), l);
    });
    direct_.push_back({&typeid(T), reinterpret_cast<Erased>(handler), &Call<A, T>});
    return *this;
  }
  CollideSwitch& Default(int value) {
    defaultValue = value;
    return *this;
  }
  // The handler of b's exact class applied to (a, b, list), else defaultValue.
  int Switch(SVCollider& a, SVCollider& b, ContactGeomList& list) const;

  std::vector<std::pair<std::type_index, Handler>> matches;
  int defaultValue = 0;

 private:
  // The same handlers called straight, found by the identity of the class's
  // type record (every pair test passes here; a miss falls back to matches).
  using Erased = void (*)();
  struct Direct {
    const std::type_info* type;
    Erased handler;
    int (*call)(Erased, SVCollider&, SVCollider&, ContactGeomList&);
  };
  template <class A, class T>
  static int Call(Erased handler, SVCollider& a, SVCollider& b, ContactGeomList& l) {
    return reinterpret_cast<int (*)(A&, T&, ContactGeomList&)>(handler)(static_cast<A&>(a), static_cast<T&>(b), l);
  }
  std::vector<Direct> direct_;

  const Handler* Find(const std::type_info& type) const {
    for (auto& [key, fn] : matches)
      if (key == type) return &fn;
    return nullptr;
  }
};

// General form of the two tables above: an action per exact class. Not used by
// the collision path.
class TypeSwitch {
 public:
  using Action = std::function<void(host::Object&)>;

  template <class T>
  TypeSwitch& Case(std::function<void(T&)> action) {
    if (Find(typeid(T))) {
      detail::ReportDuplicateCase("TypeSwitch", typeid(T));
      return *this;
    }
    matches.emplace_back(std::type_index(typeid(T)),
                         [a = std::move(action)](host::Object& x) { a(static_cast<T&>(x)); });
    return *this;
  }
  // Runs the action of x's exact class; false when there is none.
  bool Switch(host::Object& x) const;

  std::vector<std::pair<std::type_index, Action>> matches;

 private:
  const Action* Find(const std::type_info& type) const {
    for (auto& [key, fn] : matches)
      if (key == type) return &fn;
    return nullptr;
  }
};

}  // namespace SV
