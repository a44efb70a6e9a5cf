#pragma once
// Joint tests: a world with bodies built in code and joints placed on their
// own objects, plus fresh rows as the solver hands them to a joint.
#include <cmath>
#include <vector>

#include "engine/joints/SVJoint.h"
#include "engine/support/WorldFixture.h"

namespace SV::testing {

// A pass of 0.02 s: fps = 50.
inline const StepContext kStep = StepContext::ForStep(0.02f);

// A joint on its own object at `at` (turned by `rotation`), bodies set while
// disabled so that enabling attaches it once with both.
template <class J>
J* MakeJoint(WorldFixture& f, Vec3 at, SVRigidbody* body1, SVRigidbody* body0, Quat rotation = Quat::identity()) {
  host::SceneObject* o = f.host.Create("Joint");
  o->transform().SetPositionAndRotation(at, rotation);
  J* j = o->AddComponent<J>();
  j->SetEnabled(false);
  j->body1.reset(body1);
  j->body0.reset(body0);
  j->SetEnabled(true);
  return j;
}

// A unit box of the given mass (inertia m / 6 about every axis).
inline SVRigidbody* Box(WorldFixture& f, const char* name, Vec3 at, float mass = 1.0f, bool gravity = true) {
  SVRigidbody* b = f.Body(name, at, mass);
  b->noGravity = !gravity;
  b->autoDisable.enabled = false;
  return b;
}

inline std::vector<Constraint> FreshRows(int n) {
  std::vector<Constraint> rows(static_cast<std::size_t>(n));
  for (Constraint& r : rows) r.Reset();
  return rows;
}

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Largest turn between consecutive readings of an angle in degrees that
// wraps at +-180: the reading is continuous when this stays small.
inline float WrappedStep(float from, float to) {
  float d = to - from;
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

}  // namespace SV::testing
