// Overlap and collision reports of one host physics step: the pairs of this
// step are gathered, sorted and merged with those of the previous step, then
// told to the components of both objects.
#include <algorithm>

#include "host/physics/BulletWorld.h"
#include "host/scene/SceneObject.h"

namespace host {

int PhysicsWorld::Impl::ChildVolume(const BodyEntry& b, int childIndex, const btVector3& point) const {
  const size_t n = b.solids.size();
  if (n == 0) return -1;
  if (n == 1) return b.solids[0];
  if (childIndex >= 0 && size_t(childIndex) < n) return b.solids[size_t(childIndex)];
  // No child index from Bullet: the part whose box lies nearest the point.
  Vec3 p = FromBt(point);
  int best = b.solids[0];
  float bestD = Mathf::Infinity;
  for (int s : b.solids) {
    const VolumeEntry& e = volumes[size_t(s)];
    Vec3 c = Vec3::Max(e.aabbMin, Vec3::Min(e.aabbMax, p));
    float d = (c - p).sqrMagnitude();
    if (d < bestD) {
      bestD = d;
      best = s;
    }
  }
  return best;
}

int PhysicsWorld::Impl::VolumeOfObject(const btCollisionObject* o, int childIndex, const btVector3& point) const {
  if (o->getUserIndex2() == kBodyObject) return ChildVolume(bodies[size_t(o->getUserIndex())], childIndex, point);
  return o->getUserIndex();
}

void PhysicsWorld::Impl::AddPair(int va, int vb, bool isCollision, const btPersistentManifold* m) {
  if (va == vb || va < 0 || vb < 0) return;
  if (va > vb) std::swap(va, vb);
  solidPairs.push_back({(std::uint64_t(std::uint32_t(va)) << 32) | std::uint32_t(vb), std::uint32_t(va),
                        volumes[size_t(va)].gen, std::uint32_t(vb), volumes[size_t(vb)].gen, isCollision, m});
}

namespace {

// Sorts keys a << 32 | b with a, b < 2^bits: least significant digit first,
// 11 bits a pass over the packed a << bits | b, so a scene of a few thousand
// volumes takes two or three linear passes instead of a comparison sort.
void RadixSortPairKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch, int bits) {
  const size_t n = keys.size();
  if (n < 64) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  const std::uint64_t low = (std::uint64_t(1) << bits) - 1;
  for (std::uint64_t& k : keys) k = ((k >> 32) << bits) | (k & low);
  scratch.resize(n);
  constexpr int kDigit = 11;
  constexpr size_t kBuckets = size_t(1) << kDigit;
  size_t count[kBuckets];
  std::uint64_t* from = keys.data();
  std::uint64_t* to = scratch.data();
  for (int shift = 0; shift < 2 * bits; shift += kDigit) {
    std::fill(count, count + kBuckets, size_t(0));
    for (size_t i = 0; i < n; ++i) ++count[(from[i] >> shift) & (kBuckets - 1)];
    size_t sum = 0;
    for (size_t& c : count) {
      size_t here = c;
      c = sum;
      sum += here;
    }
    for (size_t i = 0; i < n; ++i) to[count[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys.data()) std::copy(from, from + n, keys.data());
  for (std::uint64_t& k : keys) k = ((k >> bits) << 32) | (k & low);
}

}  // namespace

void PhysicsWorld::Impl::GatherPairs() {
  current.clear();
  solidPairs.clear();
  triggerKeys.clear();
  // Trigger against trigger: the broadphase pairs whose exact boxes overlap or
  // come within the contact offset. Boxes resting face to face touch exactly,
  // and rounding would otherwise drop such a pair for a step now and then.
  btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    const btBroadphasePair& p = pairs[i];
    auto* a = static_cast<const btCollisionObject*>(p.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p.m_pProxy1->m_clientObject);
    if (a->getUserIndex2() != kTriggerObject || b->getUserIndex2() != kTriggerObject) continue;
    std::uint32_t va = std::uint32_t(a->getUserIndex()), vb = std::uint32_t(b->getUserIndex());
    const WorldBox& ea = boxes[va];
    const WorldBox& eb = boxes[vb];
    const float o = kContactOffset;
    if (ea.min.x <= eb.max.x + o && ea.max.x + o >= eb.min.x && ea.min.y <= eb.max.y + o &&
        ea.max.y + o >= eb.min.y && ea.min.z <= eb.max.z + o && ea.max.z + o >= eb.min.z && va != vb) {
      if (va > vb) std::swap(va, vb);
      triggerKeys.push_back((std::uint64_t(va) << 32) | vb);
    }
  }
  // Pairs with a solid volume: the contact points of the narrowphase.
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    bool overlap = a->getUserIndex2() == kTriggerObject || b->getUserIndex2() == kTriggerObject;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      float d = pt.getDistance();
      if (overlap ? d >= 0.0f : d > kContactOffset) continue;
      int va = VolumeOfObject(a, pt.m_index0, pt.getPositionWorldOnA());
      int vb = VolumeOfObject(b, pt.m_index1, pt.getPositionWorldOnB());
      AddPair(va, vb, !overlap, m);
    }
  }
  std::sort(solidPairs.begin(), solidPairs.end());
  solidPairs.erase(
      std::unique(solidPairs.begin(), solidPairs.end(), [](const Pair& x, const Pair& y) { return x.SameAs(y); }),
      solidPairs.end());

  // Each broadphase pair is there once and every slot has one generation in a
  // step, so the keys alone order the trigger pairs; they are merged with the
  // (usually few) solid ones.
  int bits = 1;
  while (bits < 32 && (size_t(1) << bits) < volumes.size()) ++bits;
  RadixSortPairKeys(triggerKeys, keyScratch, bits);
  current.reserve(solidPairs.size() + triggerKeys.size());
  size_t s = 0;
  for (std::uint64_t key : triggerKeys) {
    std::uint32_t va = std::uint32_t(key >> 32), vb = std::uint32_t(key);
    Pair p{key, va, volumes[va].gen, vb, volumes[vb].gen, false, nullptr};
    while (s < solidPairs.size() && solidPairs[s] < p) current.push_back(solidPairs[s++]);
    current.push_back(p);
  }
  current.insert(current.end(), solidPairs.begin() + std::ptrdiff_t(s), solidPairs.end());
}

void PhysicsWorld::Impl::Classify() {
  events.clear();
  collisionEvents.clear();
  contacts.clear();
  auto velocityOf = [&](std::uint32_t slot) {
    int b = volumes[slot].body;
    return b >= 0 && bodies[size_t(b)].rb && !bodies[size_t(b)].kinematic ? bodies[size_t(b)].stepVelocity : Vec3{};
  };
  auto begin = [&](std::uint32_t index) {
    const Pair& p = current[index];
    if (!p.collision) {
      events.push_back({EventType::OverlapBegin, index});
      return;
    }
    // Contact points of this volume pair, seen from volume a. The manifold
    // normal points from its second object towards its first.
    CollisionEvent ev;
    ev.pair = index;
    ev.firstContact = int(contacts.size());
    const btPersistentManifold* m = p.manifold;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      if (pt.getDistance() > kContactOffset) continue;
      int v0 = VolumeOfObject(m->getBody0(), pt.m_index0, pt.getPositionWorldOnA());
      int v1 = VolumeOfObject(m->getBody1(), pt.m_index1, pt.getPositionWorldOnB());
      float sign;
      if (std::uint32_t(v0) == p.a && std::uint32_t(v1) == p.b) {
        sign = 1.0f;
      } else if (std::uint32_t(v1) == p.a && std::uint32_t(v0) == p.b) {
        sign = -1.0f;
      } else {
        continue;
      }
      HostContactPoint c;
      c.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      c.normal = FromBt(pt.m_normalWorldOnB) * sign;
      c.separation = pt.getDistance();
      contacts.push_back(c);
      ev.impulse += c.normal * pt.getAppliedImpulse();
    }
    ev.contactCount = int(contacts.size()) - ev.firstContact;
    ev.velocityA = velocityOf(p.a);
    ev.velocityB = velocityOf(p.b);
    events.push_back({EventType::CollisionBegin, std::uint32_t(collisionEvents.size())});
    collisionEvents.push_back(ev);
  };
  size_t i = 0, j = 0;
  while (i < previous.size() || j < current.size()) {
    if (j == current.size() || (i < previous.size() && previous[i] < current[j])) {
      const Pair& p = previous[i];
      if (!p.collision && VolumeLive(p.a, p.genA) && VolumeLive(p.b, p.genB))
        events.push_back({EventType::OverlapEnd, std::uint32_t(i)});
      ++i;
    } else if (i == previous.size() || current[j] < previous[i]) {
      begin(std::uint32_t(j++));
    } else {
      if (!current[j].collision) events.push_back({EventType::OverlapStay, std::uint32_t(j)});
      ++i;
      ++j;
    }
  }
}

void PhysicsWorld::Impl::FindListener(VolumeEntry& e) {
  e.listenerStamp = SceneObject::componentsStamp();
  e.listener = kManyListeners;
  SceneObject& own = e.volume->sceneObject();
  if (e.body >= 0 && bodies[size_t(e.body)].body && &bodies[size_t(e.body)].body->sceneObject() != &own) return;
  int found = kNoListener;
  const auto& list = own.components();
  for (size_t k = 0; k < list.size(); ++k) {
    if (!list[k] || !(list[k]->Overrides(HookBit(kReportHooks)))) continue;
    if (found != kNoListener) return;
    found = int(k);
  }
  e.listener = found;
  e.listenerComponent = found >= 0 ? list[size_t(found)].get() : nullptr;
}

template <class Fn>
void PhysicsWorld::Impl::Tell(HookBit hook, std::uint32_t slot, std::uint32_t gen, std::uint32_t otherSlot,
                              std::uint32_t otherGen, Fn&& fn) {
  auto live = [&] { return VolumeLive(slot, gen) && VolumeLive(otherSlot, otherGen); };
  if (!live()) return;
  // Each call may disable or destroy anything: everything is checked again
  // before the next one, and components are looked up by index. Only the
  // components whose class overrides the hook are called at all.
  auto tellObject = [&](SceneObject* o, size_t from) {
    for (size_t k = from; k < o->components().size(); ++k) {
      Component* c = o->components()[k].get();
      if (!c || !c->Overrides(hook)) continue;
      if (!live()) return;
      if (c->IsDestroying() || !c->enabled() || !o->activeInHierarchy()) continue;
      fn(*c, *volumes[otherSlot].volume);
    }
  };
  auto tellBody = [&](SceneObject* own) {
    int b = volumes[slot].body;
    if (b >= 0 && bodies[size_t(b)].body) {
      SceneObject* bodyObject = &bodies[size_t(b)].body->sceneObject();
      if (bodyObject != own) tellObject(bodyObject, 0);
    }
  };
  VolumeEntry& e = volumes[slot];
  SceneObject* own = &e.volume->sceneObject();
  const std::uint32_t stamp = SceneObject::componentsStamp();
  if (e.listenerStamp != stamp) FindListener(e);
  if (e.listener == kNoListener) return;
  if (e.listener >= 0) {
    // The usual case: one component of the volume's own object listens (an
    // engine collider) and no body on another object; it alone is called,
    // without a walk over the object's components.
    const size_t k = size_t(e.listener);
    Component* c = e.listenerComponent;
    if (c->Overrides(hook) && !c->IsDestroying() && c->enabled() && own->activeInHierarchy()) {
      fn(*c, *volumes[otherSlot].volume);
      // A component added or a body attached by the call hears of it as the
      // walk below would have told it.
      if (SceneObject::componentsStamp() != stamp || volumes[slot].listenerStamp != stamp) {
        if (!live()) return;
        tellObject(own, k + 1);
        if (!live()) return;
        tellBody(own);
      }
    }
    return;
  }
  tellObject(own, 0);
  if (!live()) return;
  tellBody(own);
}

void PhysicsWorld::Impl::FillCollision(const CollisionEvent& ev, const Pair& p, bool fromA, HostCollision& out) {
  std::uint32_t self = fromA ? p.a : p.b;
  std::uint32_t other = fromA ? p.b : p.a;
  const VolumeEntry& se = volumes[self];
  const VolumeEntry& oe = volumes[other];
  out.thisVolume = se.volume;
  out.volume = oe.volume;
  out.sceneObject = &oe.volume->sceneObject();
  out.thisBody = se.body >= 0 ? bodies[size_t(se.body)].body : nullptr;
  out.body = oe.body >= 0 ? bodies[size_t(oe.body)].body : nullptr;
  float sign = fromA ? 1.0f : -1.0f;
  out.relativeVelocity = (ev.velocityA - ev.velocityB) * sign;
  out.impulse = ev.impulse * sign;
  out.contacts.clear();
  for (int k = 0; k < ev.contactCount; ++k) {
    HostContactPoint c = contacts[size_t(ev.firstContact + k)];
    c.normal = c.normal * sign;
    c.thisVolume = se.volume;
    c.otherVolume = oe.volume;
    out.contacts.push_back(c);
  }
}

void PhysicsWorld::Impl::Deliver() {
  const bool dropped = pairsDropped;
  for (size_t e = 0; e < events.size(); ++e) {
    // A report that tears the scene down drops the pairs: nothing more is told.
    if (pairsDropped != dropped) return;
    const Event ev = events[e];
    const Pair p = ev.type == EventType::OverlapEnd ? previous[ev.index]
                   : ev.type == EventType::CollisionBegin ? current[collisionEvents[ev.index].pair]
                                                          : current[ev.index];
    switch (ev.type) {
      case EventType::OverlapBegin: {
        auto fn = [](Component& c, Volume& other) { c.OnOverlapBegin(other); };
        Tell(kHookOverlapBegin, p.a, p.genA, p.b, p.genB, fn);
        Tell(kHookOverlapBegin, p.b, p.genB, p.a, p.genA, fn);
        break;
      }
      case EventType::OverlapStay: {
        auto fn = [](Component& c, Volume& other) { c.OnOverlapStay(other); };
        Tell(kHookOverlapStay, p.a, p.genA, p.b, p.genB, fn);
        Tell(kHookOverlapStay, p.b, p.genB, p.a, p.genA, fn);
        break;
      }
      case EventType::OverlapEnd: {
        auto fn = [](Component& c, Volume& other) { c.OnOverlapEnd(other); };
        Tell(kHookOverlapEnd, p.a, p.genA, p.b, p.genB, fn);
        Tell(kHookOverlapEnd, p.b, p.genB, p.a, p.genA, fn);
        break;
      }
      case EventType::CollisionBegin: {
        const CollisionEvent& ce = collisionEvents[ev.index];
        auto fn = [this](Component& c, Volume&) { c.OnHostCollision(collision); };
        if (VolumeLive(p.a, p.genA) && VolumeLive(p.b, p.genB)) {
          FillCollision(ce, p, true, collision);
          Tell(kHookHostCollision, p.a, p.genA, p.b, p.genB, fn);
        }
        if (VolumeLive(p.a, p.genA) && VolumeLive(p.b, p.genB)) {
          FillCollision(ce, p, false, collision);
          Tell(kHookHostCollision, p.b, p.genB, p.a, p.genA, fn);
        }
        break;
      }
    }
  }
}

}  // namespace host
