// The reference side: a plain Bullet world (dynamic AABB tree broadphase,
// sequential-impulse solver) built from the same scene description.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>

#include "bench/Alloc.h"
#include "bench/Runner.h"

namespace bench {

namespace {

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

// Build has to run once before the other calls, since they go through world_, dispatcher_ and the
// lists it fills. Bullet's world keeps only raw pointers to bodies, shapes and joints, so this
// class owns and deletes them.
class BulletRunner final : public Runner {
 public:
  ~BulletRunner() override {
    // world_ is null when Build never ran. Joints leave the world before the bodies they refer to,
    // and the loop runs backwards because each removal shrinks the list being indexed.
    if (world_) {
      for (int i = world_->getNumConstraints() - 1; i >= 0; --i) world_->removeConstraint(world_->getConstraint(i));
      for (auto* b : bodies_) world_->removeRigidBody(b);
    }
    for (auto* c : constraints_) delete c;
    for (auto* b : bodies_) {
      // A rigid body does not own its motion state, so it is fetched and deleted while the body
      // still exists.
      delete b->getMotionState();
      delete b;
    }
    // The mesh shape reads through meshArray_, so the shapes go first and the array last.
    for (auto* s : shapes_) delete s;
    world_.reset();
    meshArray_.reset();
  }

  void Build(const SceneDesc& scene, int iterations) override {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       config_.get());
    world_->setGravity(ToBt(scene.gravity));
    world_->getSolverInfo().m_numIterations = iterations;
    dt_ = scene.dt;
    for (const BodyDesc& d : scene.bodies) {
      btCollisionShape* shape = nullptr;
      switch (d.shape) {
        // Bullet takes half extents while the description holds full ones: a 1 x 1 x 1 box passes
        // 0.5 per axis.
        case Shape::Box: shape = new btBoxShape(ToBt(d.size * 0.5f)); break;
        case Shape::Sphere: shape = new btSphereShape(d.size.x); break;
        case Shape::Plane: shape = new btStaticPlaneShape(ToBt(d.size), 0.0f); break;
        case Shape::Mesh: {
          // The vertex array object stores pointers and copies nothing, so vertices and indices
          // live in members that last as long as the shape.
          meshVertices_.clear();
          for (const Vec3& v : scene.mesh.vertices) meshVertices_.push_back(ToBt(v));
          meshIndices_ = scene.mesh.triangles;
          // Both strides are in bytes: three ints per triangle, and a whole btVector3 per vertex,
          // which steps over its unused fourth component.
          meshArray_ = std::make_unique<btTriangleIndexVertexArray>(
              int(meshIndices_.size() / 3), meshIndices_.data(), int(3 * sizeof(int)), int(meshVertices_.size()),
              &meshVertices_[0][0], int(sizeof(btVector3)));
          shape = new btBvhTriangleMeshShape(meshArray_.get(), true);
          break;
        }
      }
      shapes_.push_back(shape);
      btVector3 inertia(0, 0, 0);
      // Zero mass makes a body static in Bullet, and its inertia stays zero. This also keeps the
      // triangle mesh, which has no inertia as a moving body, out of the calculation.
      if (d.mass > 0.0f) shape->calculateLocalInertia(d.mass, inertia);
      auto* motion = new btDefaultMotionState(btTransform(ToBt(d.rot), ToBt(d.pos)));
      btRigidBody::btRigidBodyConstructionInfo info(d.mass, motion, shape, inertia);
      // Bullet's contact friction and restitution are the products of the two
      // bodies' values: every body gets the square root, so a contact between
      // two of them has the scene's value.
      info.m_friction = std::sqrt(scene.friction);
      // For a friction of 0.5 each body holds about 0.707, and 0.707 * 0.707 gives 0.5 back.
      info.m_restitution = std::sqrt(scene.restitution);
      auto* body = new btRigidBody(info);
      if (!scene.sleeping && d.mass > 0.0f) body->setActivationState(DISABLE_DEACTIVATION);
      world_->addRigidBody(body);
      // One entry per description, in the same order, so joint indices and BodyPosition's index
      // can be used on this list directly.
      bodies_.push_back(body);
      masses_.push_back(d.mass);
    }
    for (const JointDesc& j : scene.joints) {
      btRigidBody* a = bodies_[j.a];
      btRigidBody* b = j.b >= 0 ? bodies_[j.b] : nullptr;
      // The world anchor is moved into each body's frame at its starting pose. In Chain, link 1
      // sits at x = 1.1 and link 0 at 0.55 with the anchor at 0.825, so pa.x is -0.275 and pb.x is
      // 0.275.
      btVector3 pa = a->getWorldTransform().inverse() * ToBt(j.anchor);
      btVector3 pb = b ? b->getWorldTransform().inverse() * ToBt(j.anchor) : ToBt(j.anchor);
      btTypedConstraint* c;
      if (j.kind == JointKind::Hinge) {
        btVector3 axis(0, 0, 0);
        axis[j.axis] = 1;
        // A rotation's transpose is its inverse, so this turns the world axis into the body's
        // frame.
        btVector3 axisA = a->getWorldTransform().getBasis().transpose() * axis;
        btHingeConstraint* h;
        if (b) {
          btVector3 axisB = b->getWorldTransform().getBasis().transpose() * axis;
          h = new btHingeConstraint(*a, *b, pa, pb, axisA, axisB);
        } else {
          h = new btHingeConstraint(*a, pa, axisA);
        }
        if (j.lo <= j.hi) h->setLimit(j.lo, j.hi);
        c = h;
      } else {
        c = b ? new btPoint2PointConstraint(*a, *b, pa, pb) : new btPoint2PointConstraint(*a, pa);
      }
      // The flag turns off collision between the two jointed bodies.
      world_->addConstraint(c, true);
      constraints_.push_back(c);
      anchors_.push_back({j.a, j.b, pa, pb});
    }
  }

  // With zero substeps allowed, Bullet advances by exactly the time passed in, as one step,
  // instead of collecting it into fixed substeps.
  void Step() override { world_->stepSimulation(dt_, 0, dt_); }

  // Bullet's contact distance is negative when shapes overlap: -0.02 counts as 0.02 deep. Points
  // still slightly apart are positive and never beat the starting zero, which is also the result
  // without contacts.
  float DeepestPenetration() override {
    float deepest = 0.0f;
    int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
      for (int k = 0; k < m->getNumContacts(); ++k)
        deepest = std::max(deepest, -float(m->getContactPoint(k).getDistance()));
    }
    return deepest;
  }

  int ContactPoints() override {
    int points = 0;
    for (int i = 0, n = dispatcher_->getNumManifolds(); i < n; ++i)
      points += dispatcher_->getManifoldByIndexInternal(i)->getNumContacts();
    return points;
  }

  Vec3 BodyPosition(int index) override {
    const btVector3& p = bodies_[index]->getWorldTransform().getOrigin();
    return {float(p.x()), float(p.y()), float(p.z())};
  }

  // Both stored anchors are carried back to world space at the current poses; they coincide when
  // the joint holds perfectly, so their distance is the drift.
  float JointError() override {
    float worst = 0.0f;
    for (const Anchor& an : anchors_) {
      btVector3 wa = bodies_[an.a]->getWorldTransform() * an.pa;
      btVector3 wb = an.b >= 0 ? bodies_[an.b]->getWorldTransform() * an.pb : an.pb;
      worst = std::max(worst, float((wa - wb).length()));
    }
    return worst;
  }

  float KineticEnergy() override {
    double e = 0.0;
    for (size_t i = 0; i < bodies_.size(); ++i) {
      if (masses_[i] <= 0.0f) continue;
      btRigidBody* b = bodies_[i];
      btVector3 v = b->getLinearVelocity(), w = b->getAngularVelocity();
      btVector3 inv = b->getInvInertiaDiagLocal();
      // Vector times matrix multiplies by the transpose, which takes the angular velocity into the
      // body's frame, where the inertia is diagonal.
      btVector3 wl = w * b->getWorldTransform().getBasis();
      double rot = 0.0;
      // Inertia is stored inverted, hence the division. A zero entry means the body cannot turn
      // about that axis, so it is skipped.
      for (int k = 0; k < 3; ++k)
        if (inv[k] > 0) rot += wl[k] * wl[k] / inv[k];
      e += 0.5 * masses_[i] * v.length2() + 0.5 * rot;
    }
    return float(e);
  }

 private:
  // Members are destroyed in reverse order, so the world goes before the solver, broadphase,
  // dispatcher and configuration it points to.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<btCollisionShape*> shapes_;
  std::vector<btRigidBody*> bodies_;
  std::vector<btTypedConstraint*> constraints_;
  std::vector<float> masses_;
  struct Anchor {
    int a, b;
    btVector3 pa, pb;  // in the bodies' frames; pb is a world point without b
  };
  std::vector<Anchor> anchors_;
  btAlignedObjectArray<btVector3> meshVertices_;
  std::vector<int> meshIndices_;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray_;
  float dt_ = 0.02f;
};

}  // namespace

// Bullet allocates through its own hooks, straight from malloc: count those too.
void* CountedAlloc(size_t n) {
  // Only the total matters, so the increment needs no ordering with other memory accesses.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void CountedFree(void* p) { std::free(p); }

std::unique_ptr<Runner> MakeBulletRunner() {
  // The hooks are global to Bullet and go in before the runner creates any Bullet object, so its
  // set-up allocations are counted as well.
  btAlignedAllocSetCustom(CountedAlloc, CountedFree);
  return std::make_unique<BulletRunner>();
}

}  // namespace bench
