#pragma once
// The Bullet side of a PhysicsWorld. Internal to host/physics: nothing outside
// this folder includes it, so only host/physics needs Bullet's headers.
//
// Bullet objects:
//   - a trigger volume is a collision object of its own without contact
//     response (attached to a body or not);
//   - a solid volume without a body is a static collision object;
//   - a body is a rigid body whose compound shape holds its solid volumes.
// Each Bullet object carries the index of its entry (user index) and its kind
// (user index 2); the broadphase filter and the reports read them.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/physics/BulletIncludes.h"
#include "host/physics/HostBody.h"
#include "host/physics/HostCollision.h"
#include "host/physics/PhysicsWorld.h"
#include "host/physics/Volume.h"

namespace host {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3{v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}; }

// User index 2 of the Bullet objects.
enum BulletObjectKind : int { kTriggerObject = 1, kStaticObject = 2, kBodyObject = 3 };

struct PhysicsWorld::Impl {
  struct VolumeEntry {
    Volume* volume = nullptr;  // null while the slot is free
    std::uint32_t gen = 0;     // bumped whenever the slot is freed
    int body = -1;             // body slot, -1 for a static volume
    // The component its reports go to when only one listens (FindListener):
    // its index among its object's components, kNoListener or kManyListeners;
    // valid while listenerStamp equals SceneObject::componentsStamp(). Next
    // to the fields above, which every report reads.
    std::uint32_t listenerStamp = 0;
    int listener = -1;
    Component* listenerComponent = nullptr;  // that component, when there is one
    bool trigger = false;      // trigger flag as built
    bool solidChild = false;   // part of its body's compound shape
    bool attachDirty = false;  // find the body again at the next sync
    int layer = 0;             // layer as built
    int childIndex = -1;       // index in the body's compound shape
    std::unique_ptr<btCollisionObject> object;  // trigger and static volumes
    std::shared_ptr<btCollisionShape> shape;  // shared by every volume of the same size
    ShapeDims dims;            // world size as built
    Vec3 center;               // centre setting as synced
    Mat4 matrix;               // object's local-to-world at the last sync
    Vec3 absScale{1, 1, 1};
    Vec3 worldPos;             // pose of the shape at the last sync
    Quat worldRot;
    Vec3 aabbMin, aabbMax;     // exact world box at the last sync
    Vec3 proxyMin, proxyMax;   // trigger objects in a world of triggers: their box in the broadphase
    Vec3 relPos;               // solid children: pose in the body's frame
    Quat relRot;
  };
  static constexpr int kNoListener = -2, kManyListeners = -1;

  // Motion state of kinematic bodies: Bullet reads their pose from it every
  // step and derives their velocity from the change.
  struct KinematicMotion : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
  };

  struct BodyEntry {
    HostBody* body = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<KinematicMotion> motion;  // Bullet keeps its address; entries move
    std::vector<int> solids;    // volume slots, in compound order
    std::vector<int> triggers;  // trigger volume slots attached to it
    bool dirty = true;        // rebuild the Bullet body at the next flush
    bool inWorld = false;
    bool shapeless = false;   // no solid volume: kept out of every pair
    bool kinematic = false;   // settings as built
    bool gravity = true;
    float mass = 1.0f;
    int layer = 0;
    btTransform comFrame = btTransform::getIdentity();  // centre-of-mass frame in the object frame
    Mat4 matrix;              // object's local-to-world at the last sync or write-back
    btTransform lastWritten = btTransform::getIdentity();
    Vec3 stepVelocity;        // linear velocity at the start of the current step
    bool forcesApplied = false;
  };

  // Drops the narrowphase of trigger pairs: they are reported from their boxes.
  // Trigger and static objects sleep in Bullet while they stay put (so that
  // Bullet skips their boxes), yet count as awake here: a pair of a resting
  // volume and a sleeping body is tested as before.
  struct Dispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    static bool Awake(const btCollisionObject* o) { return o->getUserIndex2() != kBodyObject || o->isActive(); }
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      if (a->getUserIndex2() == kTriggerObject && b->getUserIndex2() == kTriggerObject) return false;
      if (!Awake(a) && !Awake(b)) return false;
      return true;
    }
  };

  // Decides which Bullet objects may ever pair (checked when a pair is found).
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  };

  // A pair of volumes found in one step; a < b by slot.
  struct Pair {
    std::uint64_t key;  // a and b in one number, so that most comparisons take one test
    std::uint32_t a, genA, b, genB;
    bool collision;                         // solid pair (else overlap)
    const btPersistentManifold* manifold;   // solid pairs: where the contacts are
    bool operator<(const Pair& o) const {
      if (key != o.key) return key < o.key;
      if (genA != o.genA) return genA < o.genA;
      if (genB != o.genB) return genB < o.genB;
      return collision < o.collision;
    }
    bool SameAs(const Pair& o) const {
      return key == o.key && genA == o.genA && genB == o.genB && collision == o.collision;
    }
  };

  // What one step tells, in the order it is told. Begin, stay and collision
  // reports refer to a pair of this step (current), an end to one of the
  // previous step; a collision's contact data sit apart, so that the many
  // overlap reports of a large scene take 8 bytes each.
  enum class EventType : std::uint8_t { OverlapBegin, OverlapStay, OverlapEnd, CollisionBegin };
  struct Event {
    EventType type;
    std::uint32_t index;  // in current, previous (OverlapEnd) or collisionEvents (CollisionBegin)
  };
  struct CollisionEvent {
    std::uint32_t pair;    // in current
    int firstContact = 0;  // contacts seen from volume a
    int contactCount = 0;
    Vec3 impulse;          // seen from volume a
    Vec3 velocityA;        // linear velocities of the two sides at the start of the step
    Vec3 velocityB;
  };

  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  // --- registration
  int NewVolumeSlot();
  int NewBodySlot();
  HostBody* FindBody(const Volume& v, const HostBody* excluding) const;
  void BuildVolume(int slot);    // Bullet side of a volume from its current state
  void ClearVolume(int slot);    // removes its Bullet side (or its part of a compound)
  void Attach(int slot, const HostBody* excluding = nullptr);
  void RebuildBody(int slot);
  void RemoveBodyFromWorld(BodyEntry& e);
  void MarkBodyDirty(int body) { if (body >= 0) bodies[body].dirty = true; }
  void FlushBodies();
  void DropAllPairs();

  // --- step
  void SyncVolumes();
  void SyncVolume(int slot);
  void SyncBodyVolumes(int body);  // the volumes attached to one body, between steps
  void SyncBodies(float dt);
  void WriteBack();
  void GatherPairs();
  void Classify();
  void Deliver();

  // --- helpers
  static void ShapePose(const Mat4& m, const Vec3& center, const Quat& rot, Vec3& pos);
  std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) const;
  // The shape of that size, made once and shared while any volume uses it
  // (a pile of equal boxes holds one Bullet box).
  std::shared_ptr<btCollisionShape> ShapeFor(const ShapeDims& d);
  void UpdateWorldBox(VolumeEntry& e);
  // A world of triggers alone keeps the broadphase boxes itself (see Step).
  bool TriggersOnly() const { return solidVolumes == 0 && dynamicBodies == 0; }
  void PlaceProxy(VolumeEntry& e);          // a box around the volume with room to move
  void KeepProxy(VolumeEntry& e) {          // unless the volume is still well inside its box
    const float h = kProxyReach;
    if (e.aabbMin.x - h < e.proxyMin.x || e.aabbMin.y - h < e.proxyMin.y || e.aabbMin.z - h < e.proxyMin.z ||
        e.aabbMax.x + h > e.proxyMax.x || e.aabbMax.y + h > e.proxyMax.y || e.aabbMax.z + h > e.proxyMax.z)
      PlaceProxy(e);
  }
  void SetProxyMode(bool own);
  static void Sleep(btCollisionObject& o) {
    if (o.getActivationState() != ISLAND_SLEEPING) o.setActivationState(ISLAND_SLEEPING);
  }
  static void Wake(btCollisionObject& o) {
    if (o.getActivationState() != ACTIVE_TAG) o.setActivationState(ACTIVE_TAG);
  }
  // Checked before every call into a component during the reports: inline.
  bool VolumeLive(std::uint32_t slot, std::uint32_t gen) const {
    if (slot >= volumes.size()) return false;
    const VolumeEntry& e = volumes[slot];
    return e.volume && e.gen == gen && !e.volume->IsDestroying();
  }
  int ChildVolume(const BodyEntry& b, int childIndex, const btVector3& point) const;
  int VolumeOfObject(const btCollisionObject* o, int childIndex, const btVector3& point) const;
  void AddPair(int va, int vb, bool collision, const btPersistentManifold* m);
  int FilterGroup(int layer) const { return int(1u << (layer & 31)); }
  int FilterMask(int layer) const { return int(overlapMask[layer & 31]); }
  void FillCollision(const CollisionEvent& ev, const Pair& p, bool fromA, HostCollision& out);
  void FindListener(VolumeEntry& e);
  template <class Fn>
  void Tell(HookBit hook, std::uint32_t slot, std::uint32_t gen, std::uint32_t otherSlot, std::uint32_t otherGen,
            Fn&& fn);
  bool RayVolume(int slot, const btTransform& pose, const Vec3& origin, const Vec3& dir, float maxT, float& t,
                 Vec3& normal) const;

  PhysicsWorld& owner;
  std::uint32_t overlapMask[32];

  // Pools for 32 manifolds and pair algorithms instead of Bullet's 4096 of
  // each (4.4 MB up front): only pairs with a solid volume use them (an
  // engine scene, all triggers, none), and beyond the pools Bullet allocates
  // them one by one. 256 of each held 0.27 MB that a scene of triggers never
  // touches.
  static constexpr int kPoolSize = 32;
  static btDefaultCollisionConstructionInfo PoolSizes();
  btDefaultCollisionConfiguration config{PoolSizes()};
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  Filter filter;
  btSphereShape placeholder;  // shape of a body without solid volumes

  struct DimsHash {
    size_t operator()(const ShapeDims& d) const;
  };
  std::unordered_map<ShapeDims, std::weak_ptr<btCollisionShape>, DimsHash> shapes;
  std::vector<VolumeEntry> volumes;
  // World boxes of the volumes by slot, packed apart from the entries: the
  // trigger pairs read them for every broadphase pair each step.
  struct WorldBox {
    Vec3 min, max;
  };
  std::vector<WorldBox> boxes;
  std::vector<int> freeVolumes;
  std::vector<BodyEntry> bodies;
  std::vector<int> freeBodies;
  int liveVolumes = 0;
  int liveBodies = 0;
  int dynamicBodies = 0;  // in the Bullet world and not kinematic
  int solidVolumes = 0;   // built without the trigger flag (static or part of a body)
  bool anyBodyDirty = false;
  // Trigger pairs are those whose exact boxes come within this of each other
  // (Bullet keeps its contact points a little beyond the surfaces, and boxes
  // resting face to face touch exactly); each broadphase box reaches at
  // least this far beyond its volume.
  static constexpr float kContactOffset = 0.01f;
  static constexpr float kProxyReach = kContactOffset;
  // Room given to a trigger's broadphase box beyond that reach, so that a
  // volume moving a little leaves Bullet's tree alone for some steps. More
  // room, fewer tree updates (each a removal, an insertion and two tree
  // queries) but more broadphase pairs to look at: of 0.05, 0.15, 0.25, 0.4
  // and 0.8, 0.4 takes the fewest instructions in the 1,000-box pile.
  static constexpr float kProxyRoom = 0.4f;
  bool ownProxies = false;  // TriggersOnly as of the last step: the proxies' boxes are set here
  bool pairsDropped = false;  // the scene is being torn down: no step follows

  // Reused from step to step.
  std::vector<Pair> current, previous;
  std::vector<Pair> solidPairs;  // pairs with a solid volume, gathered apart from the trigger pairs
  std::vector<Event> events;
  std::vector<CollisionEvent> collisionEvents;
  std::vector<std::uint64_t> triggerKeys, keyScratch;  // trigger pairs of this step, sorted by a radix sort
  std::vector<int> syncScratch;
  std::vector<HostContactPoint> contacts;
  HostCollision collision;
};

}  // namespace host
