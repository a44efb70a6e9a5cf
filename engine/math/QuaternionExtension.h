#pragma once
// Quaternion helpers of the integrator and the joint row builders.
#include "engine/math/MathTypes.h"

namespace SV {

struct QuaternionExtension {
  // q += h * dq component-wise, in place; no normalisation.
  static void MultiplyAdd(Quat& q, const Quat& dq, float h) {
    q.x += h * dq.x;
    q.y += h * dq.y;
    q.z += h * dq.z;
    q.w += h * dq.w;
  }
  // Vector part.
  static Vec3 xyz(const Quat& q) { return {q.x, q.y, q.z}; }
  // Negates the vector part in place.
  static void invert_xyz(Quat& q) {
    q.x = -q.x;
    q.y = -q.y;
    q.z = -q.z;
  }
  // Conjugate: the inverse of a unit quaternion.
  static Quat transpose(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
};

}  // namespace SV
