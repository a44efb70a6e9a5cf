#pragma once
// Matrix helpers of the solver, the mass properties and the box tests. Only
// the upper-left 3x3 block carries rotations and inertia; each operation says
// what it does with row 3 and column 3. Inputs are never changed.
#include <cmath>

#include "engine/math/MathTypes.h"

namespace SV {

struct Matrix4x4Extension {
  static Vec3 GetColumn3(const Mat4& m, int i) { return {m.m[0][i], m.m[1][i], m.m[2][i]}; }

  // Transpose of the 3x3 block times v: the dot product of v with each column.
  static Vec3 MultiplyVectorByTranspose(const Mat4& m, const Vec3& v) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
  }

  // A with A * v = a x v; row 3 and column 3 are all zero, [3,3] included.
  static Mat4 SetCrossMatrixPlus(const Vec3& a) {
    Mat4 r;  // zero
    r.m[0][1] = -a.z; r.m[0][2] = a.y;
    r.m[1][0] = a.z;  r.m[1][2] = -a.x;
    r.m[2][0] = -a.y; r.m[2][1] = a.x;
    return r;
  }

  // A with A * v = v x a; row 3 and column 3 all zero.
  static Mat4 SetCrossMatrixMinus(const Vec3& a) {
    Mat4 r;
    r.m[0][1] = a.z;  r.m[0][2] = -a.y;
    r.m[1][0] = -a.z; r.m[1][2] = a.x;
    r.m[2][0] = a.y;  r.m[2][1] = -a.x;
    return r;
  }

  // Product of the 3x3 blocks; [3,3] = 1, the rest of row 3 and column 3 zero.
  static Mat4 Multiply3x3(const Mat4& m1, const Mat4& m2) {
    Mat4 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m1.m[i][0] * m2.m[0][j] + m1.m[i][1] * m2.m[1][j] + m1.m[i][2] * m2.m[2][j];
    r.m[3][3] = 1.0f;
    return r;
  }

  // Sums of columns 0..2 over all four rows; column 3 becomes (0, 0, 0, 1).
  static Mat4 Add4x3(const Mat4& m1, const Mat4& m2) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m1.m[i][j] + m2.m[i][j];
    r.m[3][3] = 1.0f;
    return r;
  }

  // Unit quaternion of a rotation matrix. With a non-negative trace w is the
  // large component; otherwise the largest diagonal element picks the vector
  // component to solve for first, which keeps the square root well away from 0.
  static Quat dQfromR(const Mat4& R) {
    Quat q;
    float tr = R.m[0][0] + R.m[1][1] + R.m[2][2];
    if (tr >= 0.0f) {
      float h = std::sqrt(tr + 1.0f);
      q.w = 0.5f * h;
      float s = 0.5f / h;
      q.x = (R.m[2][1] - R.m[1][2]) * s;
      q.y = (R.m[0][2] - R.m[2][0]) * s;
      q.z = (R.m[1][0] - R.m[0][1]) * s;
      return q;
    }
    int c;
    if (R.m[1][1] > R.m[0][0]) c = R.m[2][2] <= R.m[1][1] ? 1 : 2;
    else c = R.m[2][2] <= R.m[0][0] ? 0 : 2;
    if (c == 0) {
      float h = std::sqrt(R.m[0][0] - (R.m[1][1] + R.m[2][2]) + 1.0f);
      q.x = 0.5f * h;
      float s = 0.5f / h;
      q.y = (R.m[0][1] + R.m[1][0]) * s;
      q.z = (R.m[2][0] + R.m[0][2]) * s;
      q.w = (R.m[2][1] - R.m[1][2]) * s;
    } else if (c == 1) {
      float h = std::sqrt(R.m[1][1] - (R.m[2][2] + R.m[0][0]) + 1.0f);
      q.y = 0.5f * h;
      float s = 0.5f / h;
      q.x = (R.m[0][1] + R.m[1][0]) * s;
      q.z = (R.m[1][2] + R.m[2][1]) * s;
      q.w = (R.m[0][2] - R.m[2][0]) * s;
    } else {
      float h = std::sqrt(R.m[2][2] - (R.m[0][0] + R.m[1][1]) + 1.0f);
      q.z = 0.5f * h;
      float s = 0.5f / h;
      q.x = (R.m[2][0] + R.m[0][2]) * s;
      q.y = (R.m[1][2] + R.m[2][1]) * s;
      q.w = (R.m[1][0] - R.m[0][1]) * s;
    }
    return q;
  }
};

}  // namespace SV
