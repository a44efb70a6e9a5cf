#pragma once
// Base of every collider: gives a scene object a shape for the physics world.
//
// Broad phase: the object also carries a host trigger volume; the host reports
// its overlaps to OnOverlapBegin/OnOverlapStay, and registerCollision hands
// the pair to the world. Narrow phase: the world asks the pair record to run
// the exact test of the first collider whose class-wide tables accept the
// other (CanHandleCollision / Collide).
#include <functional>
#include <vector>

#include "engine/collision/CollisionSwitch.h"
#include "engine/collision/SVContactGeom.h"
#include "host/math/Bounds.h"
#include "host/math/Mat4.h"
#include "host/scene/Component.h"
#include "host/scene/Ref.h"

namespace SV {

using host::Bounds;
using host::Mat4;
using host::Quat;

class SVContact;
class SVRigidbody;

// Plane n . x + d = 0; points with n . x + d < 0 are below it.
struct SVPlane {
  Vec3 normal;
  float d = 0.0f;
};

// Called once for every contact joint made for a pair involving the collider;
// may replace the contact's surface or set its first friction direction.
using ContactSetup = std::function<void(SVCollider& collider, SVContact& contact)>;

class SVCollider : public host::Component {
  HOST_COMPONENT(SVCollider)

 public:
  // A shape this little clear of another still touches it: pair tests give
  // such points with depth 0. A resting body's points sit a fraction of a
  // micrometre to a few micrometres deep (its load shared out among them),
  // the size of the rounding of world coordinates; without this margin the
  // position correction lifts them just clear, the pair test drops them (at
  // times all) and the body falls freely for a pass before it is caught.
  static constexpr float TOUCH_TOLERANCE = 1e-4f;

  // Settings
  std::vector<ContactSetup> contactSetup;  // handlers, in subscription order
  host::Ref<SVRigidbody> svRigidbody;      // body of the collider; empty for a static collider

  // Run-time state
  int colliderId = -1;  // index in the world's collision table, given on first registration

  // One-time set-up after scale baking: host body made kinematic, host volume
  // switched to trigger mode. Concrete types then read their size.
  virtual void InitAfterResetScales();

  virtual bool CanHandleCollision(SVCollider& other);
  // Appends the contacts of this collider (first) against other (second).
  virtual int Collide(SVCollider& other, ContactGeomList& contactGeoms);
  // Bounding box in the frame that worldToTriMesh maps world points into.
  virtual Bounds GetBounds(const Mat4& worldToTriMesh);

  // The first body found on this object or one of its ancestors.
  SVRigidbody* GetSVRigidbody() const;
  // Binds the collider to body (null: static) and moves it to the matching layer.
  void SetSVRigidbody(SVRigidbody* body);
  // Plane through the object's position, normal = its world up axis.
  SVPlane GetPlane() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnOverlapBegin(host::Volume& other) override;
  void OnOverlapStay(host::Volume& other) override;
  void OnParentChanged() override;

 protected:
  SVCollider() = default;

 private:
  void updateLayer();
  void registerCollision(host::Volume& otherCollider);
};

}  // namespace SV
