// Raycasts against host volumes: Bullet's broadphase finds the candidate
// objects, then each volume's exact shape is tested.
#include <algorithm>
#include <cmath>

#include "host/app/Application.h"
#include "host/physics/BulletWorld.h"
#include "host/physics/Physics.h"
#include "host/physics/VolumeGeometry.h"
#include "host/scene/SceneObject.h"

namespace host {

namespace {

// Multiplying an infinite length by a zero direction component would give NaN in the ray's end
// point. Finite lengths above this are cut to it too.
constexpr float kLongestRay = 1e6f;  // stands in for an unbounded ray

// Bullet calls process for the objects whose broadphase boxes the ray may meet; Test then tries
// the exact shape of each volume and records the hit. The direction must be of unit length, so
// that the ray parameter t is also the distance.
struct RayCollector : btBroadphaseRayCallback {
  PhysicsWorld::Impl& w;
  Vec3 origin, dir;
  float maxT;
  std::uint32_t mask;
  bool withTriggers;
  std::vector<RaycastHit>* all = nullptr;  // null: keep the nearest only
  RaycastHit nearest;
  bool found = false;

  RayCollector(PhysicsWorld::Impl& world, const Vec3& o, const Vec3& d, float length, std::uint32_t layerMask,
               bool triggers)
      : w(world), origin(o), dir(d), maxT(length), mask(layerMask), withTriggers(triggers) {
    // Bullet's box test reads these fields, so they must be filled before rayTest. A zero
    // component gets a huge inverse instead of a division by zero: (0, -1, 0) gives
    // (BT_LARGE_FLOAT, -1, BT_LARGE_FLOAT), with only the y sign set.
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    m_lambda_max = length;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex2() == kBodyObject) {
      const PhysicsWorld::Impl::BodyEntry& b = w.bodies[size_t(o->getUserIndex())];
      // A body without solid volumes has just a placeholder shape, which must not be hit.
      if (b.shapeless || !b.rb || !b.compound) return true;
      // One Bullet object stands for all solid volumes of the body, so each is tested by itself
      // and the hit can name its volume. Its pose is the body's pose times the child's pose in the
      // compound.
      for (int s : b.solids) {
        int child = w.volumes[size_t(s)].childIndex;
        if (child >= 0) Test(s, b.rb->getWorldTransform() * b.compound->getChildTransform(child));
      }
    } else {
      // The pose of the volume's own object as last synced (the object's
      // transform may lag behind in a world of triggers).
      const PhysicsWorld::Impl::VolumeEntry& e = w.volumes[size_t(o->getUserIndex())];
      Test(o->getUserIndex(), btTransform(ToBt(e.worldRot), ToBt(e.worldPos)));
    }
    // Candidates do not come in order of distance, so a hit never ends the search.
    return true;
  }

  void Test(int slot, const btTransform& pose) {
    const PhysicsWorld::Impl::VolumeEntry& e = w.volumes[size_t(slot)];
    if (!e.volume || e.volume->IsDestroying()) return;
    if (e.trigger && !withTriggers) return;
    int layer = e.volume->sceneObject().layer;
    // The range is checked first because shifting by a negative count or by 32 and more is
    // undefined. Layer 3 needs bit 8 in the mask.
    if (layer < 0 || layer > 31 || !(mask & (1u << layer))) return;
    // In nearest mode each hit shortens the ray for the volumes after it: after a hit at 4 on a
    // ray of 10, the next test gets 4. When all hits are wanted the full length stays.
    float limit = (!all && found) ? nearest.distance : maxT;
    float t;
    Vec3 n;
    if (!w.RayVolume(slot, pose, origin, dir, limit, t, n)) return;
    RaycastHit h;
    h.point = origin + dir * t;
    h.normal = n;
    h.distance = t;
    h.volume = e.volume;
    h.body = e.body >= 0 ? w.bodies[size_t(e.body)].body : nullptr;
    if (all) {
      all->push_back(h);
    } else {
      // Replaces the earlier hit without comparing, relying on the limit passed to RayVolume to
      // keep out farther ones.
      nearest = h;
      found = true;
    }
  }
};

PhysicsWorld* ActiveWorld() {
  if (!Application::HasCurrent()) return nullptr;
  return &Application::Current().activeScene().physics();
}

}  // namespace

// Moves the ray into the shape's own frame, where the test needs no rotation. The pose holds no
// scale (the size is in dims), so lengths are kept and the local t is valid in the world
// unchanged.
bool PhysicsWorld::Impl::RayVolume(int slot, const btTransform& pose, const Vec3& origin, const Vec3& dir, float maxT,
                                   float& t, Vec3& normal) const {
  const VolumeEntry& e = volumes[size_t(slot)];
  const btMatrix3x3& basis = pose.getBasis();
  // The transpose of a pure rotation is its inverse.
  btMatrix3x3 inv = basis.transpose();
  Vec3 lo = FromBt(inv * (ToBt(origin) - pose.getOrigin()));
  Vec3 ld = FromBt(inv * ToBt(dir));
  Vec3 ln;
  if (!geom::RayShape(e.dims, lo, ld, maxT, t, ln)) return false;
  normal = FromBt(basis * ToBt(ln)).normalized();
  return true;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                           RaycastHit& hit, TriggerHits triggers) {
  Vec3 dir = direction.normalized();
  // Written as a negated test so that a NaN distance is refused too. On this return, as on a miss,
  // hit keeps its old contents.
  if (dir == Vec3{} || !(maxDistance > 0.0f)) return false;
  float length = std::fmin(maxDistance, kLongestRay);
  // Rebuilds dirty bodies first; otherwise the collector would test outdated compounds.
  impl_->FlushBodies();
  RayCollector rc(*impl_, origin, dir, length, layerMask, triggers == TriggerHits::Collide);
  impl_->broadphase.rayTest(ToBt(origin), ToBt(origin + dir * length), rc);
  if (rc.found) hit = rc.nearest;
  return rc.found;
}

int PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                             std::vector<RaycastHit>& hits, TriggerHits triggers) {
  // Comes before the early return, so that a refused ray does not leave hits of an earlier query.
  hits.clear();
  Vec3 dir = direction.normalized();
  if (dir == Vec3{} || !(maxDistance > 0.0f)) return 0;
  float length = std::fmin(maxDistance, kLongestRay);
  impl_->FlushBodies();
  RayCollector rc(*impl_, origin, dir, length, layerMask, triggers == TriggerHits::Collide);
  rc.all = &hits;
  impl_->broadphase.rayTest(ToBt(origin), ToBt(origin + dir * length), rc);
  // Hits at equal distance may come in either order, as std::sort is not stable.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return int(hits.size());
}

Transform* RaycastHit::transform() const { return volume ? &volume->transform() : nullptr; }

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                      RaycastHit& hit, TriggerHits triggers) {
  PhysicsWorld* w = ActiveWorld();
  return w && w->Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask) {
  // The argument order selects the overload above, which reports triggers by default.
  return Raycast(origin, direction, maxDistance, layerMask, hit);
}

int Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, std::uint32_t layerMask,
                        std::vector<RaycastHit>& hits, TriggerHits triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) {
    hits.clear();
    return 0;
  }
  return w->RaycastAll(origin, direction, maxDistance, layerMask, hits, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            std::uint32_t layerMask) {
  std::vector<RaycastHit> hits;
  RaycastAll(origin, direction, maxDistance, layerMask, hits);
  return hits;
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = ActiveWorld();
  // Without an active world this default is returned, and SetGravity has no effect.
  return w ? w->gravity() : Vec3{0.0f, -9.81f, 0.0f};
}

void Physics::SetGravity(const Vec3& g) {
  if (PhysicsWorld* w = ActiveWorld()) w->SetGravity(g);
}

}  // namespace host
