#pragma once
// The one list of collider pairs the narrow phase can test: for each pair of
// collider kinds, the kind that owns the test (it runs as the first collider),
// the other kind, and the test. Every collider type fills its class-wide
// dispatch tables from this list when its first instance is created.
//
// Adding a collider kind: write its file, add its pairs to
// RegisterColliderPairs() in PairRegistry.cpp, and call
// PairRegistry::BuildTables<ItsType>(canHandleCollisionSwtich, collideSwitch)
// from its on-creation hook.
#include <functional>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/collision/CollisionSwitch.h"

namespace SV {

class PairRegistry {
 public:
  // The registry, filled by RegisterColliderPairs() on first use.
  static PairRegistry& Instance();

  // Registers the test of owner kind A (first collider) against kind B.
  template <class A, class B>
  PairRegistry& Add(int (*test)(A&, B&, ContactGeomList&)) {
    entries_.push_back({std::type_index(typeid(A)), std::type_index(typeid(B)),
                        [test](CanHandleCollisionSwitch& can, CollideSwitch& collide) {
                          can.Case<B>();
                          collide.Case<B, A>(test);
                        }});
    return *this;
  }

  // True when kind A owns a test against kind B.
  bool Has(const std::type_info& owner, const std::type_info& other) const;

  // Builds the class-wide tables of collider type T unless they exist:
  // an always-true predicate and the test for every kind T owns a pair with.
  template <class T>
  static void BuildTables(std::unique_ptr<CanHandleCollisionSwitch>& can, std::unique_ptr<CollideSwitch>& collide) {
    if (can && collide) return;
    can = std::make_unique<CanHandleCollisionSwitch>();
    collide = std::make_unique<CollideSwitch>();
    Instance().Fill(typeid(T), *can, *collide);
    can->Default(false);
    collide->Default(0);
  }

 private:
  struct Entry {
    std::type_index owner;
    std::type_index other;
    std::function<void(CanHandleCollisionSwitch&, CollideSwitch&)> addCases;
  };

  void Fill(const std::type_info& owner, CanHandleCollisionSwitch& can, CollideSwitch& collide) const;

  std::vector<Entry> entries_;
};

// Lists every pair test; defined in PairRegistry.cpp.
void RegisterColliderPairs(PairRegistry& registry);

// Dispatch through a type's class-wide tables, for the collider overrides
// (tables not built yet: no pair).
inline bool CanHandleThrough(const std::unique_ptr<CanHandleCollisionSwitch>& can, SVCollider& other) {
  return can && can->Switch(other);
}
inline int CollideThrough(const std::unique_ptr<CollideSwitch>& collide, SVCollider& self, SVCollider& other,
                          ContactGeomList& contactGeoms) {
  return collide ? collide->Switch(self, other, contactGeoms) : 0;
}

}  // namespace SV
