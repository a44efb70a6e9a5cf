#include "host/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/app/Application.h"
#include "host/physics/BulletWorld.h"
#include "host/physics/VolumeGeometry.h"
#include "host/scene/Scene.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {

constexpr float kFriction = 0.6f;
constexpr float kRelativeTolerance = 1e-5f;  // a solid part moved within its body beyond this

bool SameMatrix(const Mat4& a, const Mat4& b) { return std::memcmp(&a, &b, sizeof(Mat4)) == 0; }

// Sizes equal up to rounding: the scale read back from a turning matrix
// wobbles in its last bits, which must not rebuild the shape every step.
bool SameSize(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::fmax(std::fabs(a), std::fabs(b)); }
bool SameDims(const ShapeDims& a, const ShapeDims& b) {
  if (a == b) return true;  // the usual case, without the tolerance's arithmetic
  return a.kind == b.kind && a.axis == b.axis && SameSize(a.radius, b.radius) &&
         SameSize(a.halfHeight, b.halfHeight) && SameSize(a.halfExtents.x, b.halfExtents.x) &&
         SameSize(a.halfExtents.y, b.halfExtents.y) && SameSize(a.halfExtents.z, b.halfExtents.z);
}

float ValidMass(float m) { return std::isfinite(m) ? std::fmax(m, 1e-7f) : 1.0f; }

btTransform ObjectPose(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

template <class T>
void EraseValue(std::vector<T>& v, const T& x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

}  // namespace

// The scene's physics world is made here, on the side that knows it.
PhysicsWorld& Scene::physics() {
  if (!physics_) physics_ = std::make_unique<PhysicsWorld>(*this);
  return static_cast<PhysicsWorld&>(*physics_);
}

// ---------------------------------------------------------------------------
// Impl: construction

btDefaultCollisionConstructionInfo PhysicsWorld::Impl::PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
  return info;
}

PhysicsWorld::Impl::Impl(PhysicsWorld& o)
    : owner(o),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config),
      placeholder(0.01f) {
  ProjectSettings defaults;
  const ProjectSettings& project = Application::HasCurrent() ? Application::Current().project() : defaults;
  for (int i = 0; i < 32; ++i) overlapMask[i] = project.OverlapMask(i);
  filter.impl = this;
  // Past the pools, manifolds come from the heap rather than failing.
  dispatcher.setDispatcherFlags(dispatcher.getDispatcherFlags() &
                                ~btCollisionDispatcher::CD_DISABLE_CONTACTPOOL_DYNAMIC_ALLOCATION);
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
  // Bullet updates the boxes of awake objects only: a volume that did not move
  // since the last step sleeps on Bullet's side (SyncVolume), and its tree leaf
  // is left alone.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (BodyEntry& e : bodies) {
    if (e.body) {
      RemoveBodyFromWorld(e);
      e.body->world_ = nullptr;
      e.body->slot_ = -1;
    }
  }
  for (VolumeEntry& e : volumes) {
    if (e.object) world.removeCollisionObject(e.object.get());
    e.object.reset();
    if (e.volume) {
      e.volume->world_ = nullptr;
      e.volume->slot_ = -1;
      e.volume->body_ = nullptr;
    }
  }
}

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  int ka = a->getUserIndex2(), kb = b->getUserIndex2();
  auto bodyOf = [&](const btCollisionObject* o, int k) {
    if (k == kBodyObject) return o->getUserIndex();
    if (k == kTriggerObject) return impl->volumes[size_t(o->getUserIndex())].body;
    return -1;
  };
  int ba = bodyOf(a, ka), bb = bodyOf(b, kb);
  if (ba >= 0 && ba == bb) return false;  // parts of one body never pair
  if (ka == kBodyObject && impl->bodies[size_t(ba)].shapeless) return false;
  if (kb == kBodyObject && impl->bodies[size_t(bb)].shapeless) return false;
  if (ka == kTriggerObject || kb == kTriggerObject) return true;
  // Two solids: only a dynamic body has anything to do with another solid.
  bool dynA = ka == kBodyObject && !impl->bodies[size_t(ba)].kinematic;
  bool dynB = kb == kBodyObject && !impl->bodies[size_t(bb)].kinematic;
  return dynA || dynB;
}

// ---------------------------------------------------------------------------
// Impl: volumes

int PhysicsWorld::Impl::NewVolumeSlot() {
  if (!freeVolumes.empty()) {
    int s = freeVolumes.back();
    freeVolumes.pop_back();
    return s;
  }
  volumes.emplace_back();
  boxes.emplace_back();
  return int(volumes.size()) - 1;
}

int PhysicsWorld::Impl::NewBodySlot() {
  if (!freeBodies.empty()) {
    int s = freeBodies.back();
    freeBodies.pop_back();
    return s;
  }
  bodies.emplace_back();
  return int(bodies.size()) - 1;
}

HostBody* PhysicsWorld::Impl::FindBody(const Volume& v, const HostBody* excluding) const {
  for (const Transform* t = &v.transform(); t; t = t->parent())
    for (auto& c : t->sceneObject().components())
      if (auto* b = dynamic_cast<HostBody*>(c.get()); b && b != excluding && b->world_ == &owner && !b->IsDestroying())
        return b;
  return nullptr;
}

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::MakeShape(const ShapeDims& d) const {
  switch (d.kind) {
    case VolumeShape::Sphere:
      return std::make_unique<btSphereShape>(d.radius);
    case VolumeShape::Capsule: {
      float cylinder = 2.0f * (d.halfHeight - d.radius);
      if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(d.radius, cylinder);
      if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(d.radius, cylinder);
      return std::make_unique<btCapsuleShape>(d.radius, cylinder);
    }
    case VolumeShape::Box:
    default:
      return std::make_unique<btBoxShape>(ToBt(d.halfExtents));
  }
}

size_t PhysicsWorld::Impl::DimsHash::operator()(const ShapeDims& d) const {
  // Equal sizes hash alike: -0 and +0 are one value.
  auto bits = [](float f) {
    f += 0.0f;
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return size_t(u);
  };
  size_t h = size_t(d.kind) * 31 + size_t(d.axis);
  for (float f : {d.halfExtents.x, d.halfExtents.y, d.halfExtents.z, d.radius, d.halfHeight})
    h = h * 1000003u ^ bits(f);
  return h;
}

std::shared_ptr<btCollisionShape> PhysicsWorld::Impl::ShapeFor(const ShapeDims& d) {
  std::weak_ptr<btCollisionShape>& known = shapes[d];
  if (std::shared_ptr<btCollisionShape> s = known.lock()) return s;
  std::shared_ptr<btCollisionShape> s = MakeShape(d);
  known = s;
  // Sizes that no volume has any more are forgotten now and then.
  if (shapes.size() > 2 * size_t(liveVolumes) + 16) std::erase_if(shapes, [](const auto& kv) { return kv.second.expired(); });
  return s;
}

void PhysicsWorld::Impl::UpdateWorldBox(VolumeEntry& e) {
  Vec3 ext = geom::AabbExtents(e.dims, e.worldRot);
  e.aabbMin = e.worldPos - ext;
  e.aabbMax = e.worldPos + ext;
  boxes[size_t(&e - volumes.data())] = {e.aabbMin, e.aabbMax};
}

void PhysicsWorld::Impl::PlaceProxy(VolumeEntry& e) {
  const float r = kProxyReach + kProxyRoom;
  e.proxyMin = e.aabbMin - Vec3{r, r, r};
  e.proxyMax = e.aabbMax + Vec3{r, r, r};
  // The box as given, without the tree's own margin: the room above is it.
  broadphase.setAabbForceUpdate(e.object->getBroadphaseHandle(), ToBt(e.proxyMin), ToBt(e.proxyMax), &dispatcher);
}

// In a world of triggers alone (every engine scene) the trigger pairs come
// from the exact boxes, and the broadphase only has to offer every pair
// whose boxes come within the contact offset: its boxes are set here, with
// room, and touched again only when a volume nears the edge of its box,
// instead of Bullet taking every moved object's box each step. Bullet's own
// boxes (shape box and margin) return as soon as a solid volume or a
// dynamic body joins, before its narrow phase runs.
void PhysicsWorld::Impl::SetProxyMode(bool own) {
  if (own == ownProxies) return;
  ownProxies = own;
  for (VolumeEntry& e : volumes) {
    if (!e.volume || !e.object) continue;
    if (own) {
      PlaceProxy(e);
    } else {
      e.object->setWorldTransform(btTransform(ToBt(e.worldRot), ToBt(e.worldPos)));
      world.updateSingleAabb(e.object.get());
    }
  }
}

void PhysicsWorld::Impl::BuildVolume(int slot) {
  VolumeEntry& e = volumes[size_t(slot)];
  Volume& v = *e.volume;
  const Transform& t = v.transform();
  e.matrix = t.localToWorldMatrix();
  e.absScale = Volume::AbsScaleOf(e.matrix);
  e.dims = v.DimsForScale(e.absScale);
  e.center = v.center;
  e.trigger = v.isTrigger;
  e.layer = v.sceneObject().layer;
  e.worldPos = e.matrix.MultiplyPoint3x4(e.center);
  e.worldRot = t.rotation();
  UpdateWorldBox(e);
  e.shape = ShapeFor(e.dims);
  if (!e.trigger) ++solidVolumes;
  if (e.body >= 0 && !e.trigger) {
    BodyEntry& be = bodies[size_t(e.body)];
    RemoveBodyFromWorld(be);  // its compound no longer matches
    be.dirty = true;
    anyBodyDirty = true;
    e.solidChild = true;
    be.solids.push_back(slot);
    return;
  }
  if (e.body >= 0) bodies[size_t(e.body)].triggers.push_back(slot);
  e.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *e.object;
  o.setCollisionShape(e.shape.get());
  o.setWorldTransform(btTransform(ToBt(e.worldRot), ToBt(e.worldPos)));
  o.setUserIndex(slot);
  o.setUserIndex2(e.trigger ? kTriggerObject : kStaticObject);
  o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (e.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  o.setFriction(kFriction);
  o.setRestitution(0.0f);
  world.addCollisionObject(&o, FilterGroup(e.layer), FilterMask(e.layer));
  if (ownProxies) PlaceProxy(e);
}

void PhysicsWorld::Impl::ClearVolume(int slot) {
  VolumeEntry& e = volumes[size_t(slot)];
  if (e.object) {
    world.removeCollisionObject(e.object.get());
    e.object.reset();
  }
  if (e.body >= 0) {
    BodyEntry& be = bodies[size_t(e.body)];
    if (e.solidChild) {
      RemoveBodyFromWorld(be);  // the compound refers to this volume's shape
      be.dirty = true;
      anyBodyDirty = true;
      EraseValue(be.solids, slot);
    } else {
      EraseValue(be.triggers, slot);
    }
  }
  if (e.shape && !e.trigger) --solidVolumes;
  e.solidChild = false;
  e.childIndex = -1;
  e.shape.reset();
}

void PhysicsWorld::Impl::Attach(int slot, const HostBody* excluding) {
  VolumeEntry& e = volumes[size_t(slot)];
  Volume& v = *e.volume;
  ClearVolume(slot);
  HostBody* body = FindBody(v, excluding);
  e.body = body ? body->slot_ : -1;
  e.listenerStamp = 0;  // its reports may go elsewhere now
  v.body_ = body;
  e.attachDirty = false;
  BuildVolume(slot);
}

// ---------------------------------------------------------------------------
// Impl: bodies

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyEntry& e) {
  if (!e.rb) return;
  HostBody& b = *e.body;
  if (!e.kinematic) {
    b.velocity_ = FromBt(e.rb->getLinearVelocity());
    b.angularVelocity_ = FromBt(e.rb->getAngularVelocity());
    b.sleeping_ = e.rb->getActivationState() == ISLAND_SLEEPING;
  }
  if (e.inWorld) {
    world.removeRigidBody(e.rb.get());
    e.inWorld = false;
    if (!e.kinematic) --dynamicBodies;
  }
  b.rb_ = nullptr;
  e.rb.reset();
  e.compound.reset();
}

void PhysicsWorld::Impl::RebuildBody(int slot) {
  // The parts' poses and sizes as they are now, not as of the last step.
  SyncBodyVolumes(slot);
  BodyEntry& e = bodies[size_t(slot)];
  if (!e.body) return;
  HostBody& b = *e.body;
  RemoveBodyFromWorld(e);
  e.dirty = false;
  e.mass = ValidMass(b.mass);
  e.kinematic = b.isKinematic;
  e.gravity = b.useGravity;
  e.layer = b.sceneObject().layer;

  // Solid parts in the body's (unscaled) object frame.
  const Transform& bt = b.transform();
  Quat inv = Quat::Inverse(bt.rotation());
  Vec3 origin = bt.position();
  std::vector<geom::MassPart> parts;
  parts.reserve(e.solids.size());
  for (int s : e.solids) {
    VolumeEntry& ve = volumes[size_t(s)];
    ve.relPos = inv * (ve.worldPos - origin);
    ve.relRot = (inv * ve.worldRot).normalized();
    parts.push_back({ve.dims, ve.relPos, ve.relRot});
  }
  geom::MassDistribution md =
      geom::Distribute(parts, e.mass, b.customCenterOfMass_ ? &b.centerOfMass_ : nullptr);
  if (!b.customCenterOfMass_) b.centerOfMass_ = md.centerOfMass;
  if (!b.customInertia_) b.inertia_ = md.inertia;
  if (!b.customInertiaRotation_) b.inertiaRotation_ = md.rotation;
  e.comFrame = btTransform(ToBt(b.inertiaRotation_), ToBt(b.centerOfMass_));

  e.shapeless = e.solids.empty();
  e.compound = std::make_unique<btCompoundShape>(e.solids.size() > 8, int(std::max<size_t>(e.solids.size(), 1)));
  btTransform toCom = e.comFrame.inverse();
  for (size_t i = 0; i < e.solids.size(); ++i) {
    VolumeEntry& ve = volumes[size_t(e.solids[i])];
    ve.childIndex = int(i);
    e.compound->addChildShape(toCom * btTransform(ToBt(ve.relRot), ToBt(ve.relPos)), ve.shape.get());
  }
  if (e.shapeless) e.compound->addChildShape(btTransform::getIdentity(), &placeholder);

  btTransform start = ObjectPose(bt) * e.comFrame;
  if (!e.motion) e.motion = std::make_unique<KinematicMotion>();
  e.motion->pose = start;
  btRigidBody::btRigidBodyConstructionInfo info(e.kinematic ? 0.0f : e.mass, e.kinematic ? e.motion.get() : nullptr,
                                                e.compound.get(),
                                                e.kinematic ? btVector3(0, 0, 0) : ToBt(b.inertia_));
  info.m_startWorldTransform = start;
  info.m_friction = kFriction;
  info.m_restitution = 0.0f;
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  e.rb = std::make_unique<btRigidBody>(info);
  btRigidBody& rb = *e.rb;
  rb.setUserIndex(slot);
  rb.setUserIndex2(kBodyObject);
  if (e.kinematic) {
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setActivationState(DISABLE_DEACTIVATION);
  }
  if (!e.gravity) rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  // A kinematic body without solid volumes has nothing to do in Bullet.
  if (!(e.kinematic && e.shapeless)) {
    world.addRigidBody(&rb, FilterGroup(e.layer), FilterMask(e.layer));
    e.inWorld = true;
    if (!e.kinematic) ++dynamicBodies;
  }
  rb.setGravity(e.gravity && !e.kinematic ? world.getGravity() : btVector3(0, 0, 0));
  if (!e.kinematic) {
    rb.setLinearVelocity(ToBt(b.velocity_));
    rb.setAngularVelocity(ToBt(b.angularVelocity_));
    if (b.sleeping_) rb.setActivationState(ISLAND_SLEEPING);
  }
  b.rb_ = &rb;
  e.matrix = bt.localToWorldMatrix();
  e.lastWritten = rb.getWorldTransform();
}

void PhysicsWorld::Impl::FlushBodies() {
  if (!anyBodyDirty) return;
  anyBodyDirty = false;
  for (size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i].body && bodies[i].dirty) RebuildBody(int(i));
}

// Bullet scans every pair of the world for each object it removes, which
// makes tearing down a large scene quadratic; when the whole scene goes, its
// pairs are dropped first, one by one from the end of the array (each O(1)).
void PhysicsWorld::Impl::DropAllPairs() {
  if (pairsDropped) return;
  pairsDropped = true;
  btOverlappingPairCache* cache = world.getPairCache();
  btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
  while (pairs.size() > 0) {
    const btBroadphasePair& last = pairs[pairs.size() - 1];
    cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &dispatcher);
  }
  current.clear();
  previous.clear();
}

// ---------------------------------------------------------------------------
// Impl: one step

void PhysicsWorld::Impl::SyncVolumes() {
  for (size_t i = 0; i < volumes.size(); ++i)
    if (volumes[i].volume) SyncVolume(int(i));
}

void PhysicsWorld::Impl::SyncBodyVolumes(int body) {
  std::vector<int>& list = syncScratch;
  list = bodies[size_t(body)].solids;
  list.insert(list.end(), bodies[size_t(body)].triggers.begin(), bodies[size_t(body)].triggers.end());
  for (int s : list)
    if (volumes[size_t(s)].volume) SyncVolume(s);
}

void PhysicsWorld::Impl::SyncVolume(int slot) {
  VolumeEntry& e = volumes[size_t(slot)];
  Volume* v = e.volume;
  // Disabling a volume or deactivating its object unregisters it at once;
  // destruction only marks it until the end of the frame.
  if (v->IsDestroying()) {
    owner.RemoveVolume(*v);
    return;
  }
  if (&v->sceneObject().scene() != &owner.scene_) {  // kept across a scene load
    owner.RemoveVolume(*v);
    v->sceneObject().scene().physics().AddVolume(*v);
    return;
  }
  if (e.attachDirty) {
    Attach(slot);
    return;
  }
  const Mat4& m = v->transform().localToWorldMatrix();
  bool moved = !SameMatrix(m, e.matrix);
  Vec3 absScale = moved ? Volume::AbsScaleOf(m) : e.absScale;
  int layer = v->sceneObject().layer;
  if (v->isTrigger != e.trigger || (!e.solidChild && layer != e.layer) || !SameDims(v->DimsForScale(absScale), e.dims)) {
    ClearVolume(slot);
    BuildVolume(slot);
    return;
  }
  if (!moved && v->center == e.center) {
    if (e.object && !ownProxies) Sleep(*e.object);
    return;
  }
  e.matrix = m;
  e.absScale = absScale;
  e.center = v->center;
  e.worldPos = m.MultiplyPoint3x4(e.center);
  e.worldRot = v->transform().rotation();
  UpdateWorldBox(e);
  if (e.object) {
    if (ownProxies) {
      // Nothing reads the object's pose before Bullet's own boxes return
      // (the raycasts take it from the entry).
      KeepProxy(e);
    } else {
      e.object->setWorldTransform(btTransform(ToBt(e.worldRot), ToBt(e.worldPos)));
      Wake(*e.object);
    }
  } else if (e.solidChild) {
    // A part that moved within its body changes the body's shape.
    const Transform& bt = bodies[size_t(e.body)].body->transform();
    Quat inv = Quat::Inverse(bt.rotation());
    Vec3 rel = inv * (e.worldPos - bt.position());
    Quat relRot = inv * e.worldRot;
    if (!Approx(rel, e.relPos, kRelativeTolerance) || !Approx(relRot, e.relRot, kRelativeTolerance)) {
      BodyEntry& be = bodies[size_t(e.body)];
      RemoveBodyFromWorld(be);
      be.dirty = true;
      anyBodyDirty = true;
    }
  }
}

void PhysicsWorld::Impl::SyncBodies(float dt) {
  for (size_t i = 0; i < bodies.size(); ++i) {
    BodyEntry& e = bodies[i];
    HostBody* b = e.body;
    if (!b) continue;
    if (b->IsDestroying()) {
      owner.RemoveBody(*b);
      continue;
    }
    if (&b->sceneObject().scene() != &owner.scene_) {
      owner.RemoveBody(*b);
      b->sceneObject().scene().physics().AddBody(*b);
      continue;
    }
    if (!e.dirty && (b->isKinematic != e.kinematic || b->useGravity != e.gravity || ValidMass(b->mass) != e.mass ||
                     b->sceneObject().layer != e.layer)) {
      RemoveBodyFromWorld(e);
      e.dirty = true;
      anyBodyDirty = true;
    }
  }
  FlushBodies();

  for (BodyEntry& e : bodies) {
    if (!e.body || !e.rb) continue;
    HostBody& b = *e.body;
    btRigidBody& rb = *e.rb;
    if (!e.inWorld) {  // a kinematic body without solid volumes: nothing to move
      b.force_ = b.torque_ = b.impulse_ = b.angularImpulse_ = b.velocityChange_ = Vec3{};
      b.angularVelocityChange_ = b.angularAcceleration_ = Vec3{};
      continue;
    }
    const Mat4& m = b.transform().localToWorldMatrix();
    bool moved = !SameMatrix(m, e.matrix);
    if (e.kinematic) {
      if (moved) {
        e.matrix = m;
        e.motion->pose = ObjectPose(b.transform()) * e.comFrame;
        rb.setWorldTransform(e.motion->pose);
      }
      b.force_ = b.torque_ = b.impulse_ = b.angularImpulse_ = b.velocityChange_ = Vec3{};
      b.angularVelocityChange_ = b.angularAcceleration_ = Vec3{};
      continue;
    }
    if (moved) {  // moved by hand: the body jumps there
      e.matrix = m;
      btTransform pose = ObjectPose(b.transform()) * e.comFrame;
      rb.setWorldTransform(pose);
      rb.setInterpolationWorldTransform(pose);
      rb.activate(true);
      e.lastWritten = pose;
    }
    bool pushed = b.force_ != Vec3{} || b.torque_ != Vec3{} || b.impulse_ != Vec3{} || b.angularImpulse_ != Vec3{} ||
                  b.velocityChange_ != Vec3{} || b.angularVelocityChange_ != Vec3{} ||
                  b.angularAcceleration_ != Vec3{};
    if (pushed) {
      rb.activate(true);
      rb.applyCentralForce(ToBt(b.force_));
      rb.applyTorque(ToBt(b.torque_));
      rb.applyCentralImpulse(ToBt(b.impulse_ + b.velocityChange_ * e.mass));
      rb.applyTorqueImpulse(ToBt(b.angularImpulse_));
      rb.setAngularVelocity(rb.getAngularVelocity() + ToBt(b.angularVelocityChange_ + b.angularAcceleration_ * dt));
      b.force_ = b.torque_ = b.impulse_ = b.angularImpulse_ = b.velocityChange_ = Vec3{};
      b.angularVelocityChange_ = b.angularAcceleration_ = Vec3{};
    }
    e.forcesApplied = pushed;
    if (rb.isActive()) {
      float lin = 1.0f / (1.0f + std::fmax(b.drag, 0.0f) * dt);
      float ang = 1.0f / (1.0f + std::fmax(b.angularDrag, 0.0f) * dt);
      if (lin != 1.0f) rb.setLinearVelocity(rb.getLinearVelocity() * lin);
      if (ang != 1.0f) rb.setAngularVelocity(rb.getAngularVelocity() * ang);
    }
    e.stepVelocity = FromBt(rb.getLinearVelocity());
  }
}

void PhysicsWorld::Impl::WriteBack() {
  for (BodyEntry& e : bodies) {
    if (!e.body || !e.rb || e.kinematic || !e.inWorld) continue;
    btRigidBody& rb = *e.rb;
    rb.clearForces();
    const btTransform& t = rb.getWorldTransform();
    if (t == e.lastWritten) continue;
    // A body that fell asleep in this step moved after Bullet took its box;
    // asleep, it would keep that box.
    if (!rb.isActive()) world.updateSingleAabb(&rb);
    e.lastWritten = t;
    btTransform pose = t * e.comFrame.inverse();
    Transform& tr = e.body->transform();
    tr.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).normalized());
    e.matrix = tr.localToWorldMatrix();
  }
}

// ---------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.0f)) return;
  Impl& w = *impl_;
  if (w.liveVolumes == 0 && w.liveBodies == 0 && w.previous.empty()) return;
  w.SyncVolumes();
  w.SyncBodies(dt);
  w.SetProxyMode(w.TriggersOnly());
  if (w.dynamicBodies > 0) {
    w.world.stepSimulation(dt, 0, dt);
  } else if (w.solidVolumes > 0) {
    w.world.performDiscreteCollisionDetection();
  } else {
    // Triggers only: their pairs come from the boxes, and Bullet's narrow
    // phase would only visit every pair to be told it has nothing to do.
    // Their broadphase boxes are already in place (SetProxyMode).
    w.world.computeOverlappingPairs();
  }
  w.WriteBack();
  w.GatherPairs();
  w.Classify();
  w.Deliver();
  std::swap(w.current, w.previous);
}

void PhysicsWorld::AddVolume(Volume& v) {
  if (v.world_ == this) return;
  if (v.world_) v.world_->RemoveVolume(v);
  Impl& w = *impl_;
  int slot = w.NewVolumeSlot();
  Impl::VolumeEntry& e = w.volumes[size_t(slot)];
  e.volume = &v;
  e.attachDirty = false;
  v.world_ = this;
  v.slot_ = slot;
  HostBody* body = w.FindBody(v, nullptr);
  e.body = body ? body->slot_ : -1;
  e.listenerStamp = 0;  // its reports may go elsewhere now
  v.body_ = body;
  w.BuildVolume(slot);
  ++w.liveVolumes;
}

void PhysicsWorld::RemoveVolume(Volume& v) {
  if (v.world_ != this) return;
  Impl& w = *impl_;
  if (scene_.isUnloading()) w.DropAllPairs();
  int slot = v.slot_;
  w.ClearVolume(slot);
  Impl::VolumeEntry& e = w.volumes[size_t(slot)];
  e.volume = nullptr;
  e.body = -1;
  e.listenerStamp = 0;
  ++e.gen;
  w.freeVolumes.push_back(slot);
  v.world_ = nullptr;
  v.slot_ = -1;
  v.body_ = nullptr;
  --w.liveVolumes;
}

void PhysicsWorld::VolumeMoved(Volume& v) {
  if (v.world_ != this) return;
  impl_->Attach(v.slot_);
}

void PhysicsWorld::AddBody(HostBody& b) {
  if (b.world_ == this) return;
  if (b.world_) b.world_->RemoveBody(b);
  Impl& w = *impl_;
  int slot = w.NewBodySlot();
  Impl::BodyEntry& e = w.bodies[size_t(slot)];
  e.body = &b;
  e.solids.clear();
  e.triggers.clear();
  e.dirty = true;
  b.world_ = this;
  b.slot_ = slot;
  ++w.liveBodies;
  // Volumes below it that now belong to it.
  for (Volume* v : b.sceneObject().GetComponentsInChildren<Volume>(true))
    if (v->world_ == this && w.FindBody(*v, nullptr) == &b && v->body_ != &b) w.Attach(v->slot_);
  w.RebuildBody(slot);
}

void PhysicsWorld::RemoveBody(HostBody& b, bool reattach) {
  if (b.world_ != this) return;
  Impl& w = *impl_;
  if (scene_.isUnloading()) w.DropAllPairs();
  int slot = b.slot_;
  Impl::BodyEntry& e = w.bodies[size_t(slot)];
  w.RemoveBodyFromWorld(e);
  std::vector<int> attached = e.solids;
  attached.insert(attached.end(), e.triggers.begin(), e.triggers.end());
  b.world_ = nullptr;  // FindBody skips it from here on
  b.slot_ = -1;
  for (int s : attached) {
    Impl::VolumeEntry& ve = w.volumes[size_t(s)];
    if (!ve.volume) continue;
    w.ClearVolume(s);
    ve.body = -1;
    ve.listenerStamp = 0;
    ve.volume->body_ = nullptr;
    if (!reattach || ve.volume->IsDestroying()) {
      ve.attachDirty = true;  // found again at the next step, unless it goes away first
    } else {
      w.Attach(s, &b);
    }
  }
  e = Impl::BodyEntry{};
  w.freeBodies.push_back(slot);
  --w.liveBodies;
}

void PhysicsWorld::FlushBody(HostBody& b, bool syncVolumes) {
  if (b.world_ != this) return;
  if (syncVolumes) impl_->SyncBodyVolumes(b.slot_);
  if (b.world_ != this) return;
  Impl::BodyEntry& e = impl_->bodies[size_t(b.slot_)];
  if (e.dirty) impl_->RebuildBody(b.slot_);
}

void PhysicsWorld::BodyChanged(HostBody& b) {
  if (b.world_ != this) return;
  Impl::BodyEntry& e = impl_->bodies[size_t(b.slot_)];
  impl_->RemoveBodyFromWorld(e);
  e.dirty = true;
  impl_->anyBodyDirty = true;
}

float PhysicsWorld::SolidVolumeOf(HostBody& b) {
  FlushBody(b, true);
  if (b.world_ != this) return 0.0f;
  float total = 0.0f;
  for (int s : impl_->bodies[size_t(b.slot_)].solids) total += geom::ShapeVolume(impl_->volumes[size_t(s)].dims);
  return total;
}

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->world.setGravity(ToBt(g));
  for (Impl::BodyEntry& e : impl_->bodies)
    if (e.body && e.rb && !e.kinematic && e.gravity) e.rb->setGravity(ToBt(g));
}

int PhysicsWorld::volumeCount() const { return impl_->liveVolumes; }
int PhysicsWorld::bodyCount() const { return impl_->liveBodies; }

}  // namespace host
