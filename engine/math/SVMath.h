#pragma once
// Constants and component-wise helpers shared by the whole engine.
#include <cmath>

#include "engine/math/MathTypes.h"

namespace SV {

struct SVMath {
  static constexpr float SMALL = 0.001f;
  static constexpr float VERYSMALL = 1e-9f;
  static constexpr float Epsilon = 1.1920929e-07f;  // 2^-23

  static constexpr Vec3 UnitX{1.0f, 0.0f, 0.0f};
  static constexpr Vec3 UnitY{0.0f, 1.0f, 0.0f};
  static constexpr Vec3 UnitZ{0.0f, 0.0f, 1.0f};

  // fmax and fmin as the x86-64 C library computes them, without the call:
  // a NaN y yields x, a NaN x yields y, and of two equal values (+0 and -0)
  // the second is returned.
  static float Fmax(float x, float y) { return y != y ? x : (x > y ? x : y); }
  static float Fmin(float x, float y) { return y != y ? x : (x < y ? x : y); }

  static Vec3 Abs3(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

  // Absolute values in the upper-left 3x3 block; row 3 and column 3 unchanged.
  static Mat4 Abs3x3(const Mat4& m) {
    Mat4 r = m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = std::fabs(m.m[i][j]);
    return r;
  }
};

}  // namespace SV
