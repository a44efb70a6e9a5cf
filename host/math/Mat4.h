/*
 * Provides the matrix used to move, turn and scale points and directions. The builders fill single
 * transforms, and the product chains them with the right-hand one applied first. Translation sits
 * in column 3, so the multiply methods differ in whether they use that column and row 3. Angles
 * come in as a Quat.
 */
#pragma once
// 4x4 float matrix indexed (row, column). A rotation holds the rotated unit
// axes in its columns; points are column vectors (M * p).
#include "host/math/Quat.h"

namespace host {

struct Mat4 {
  // Starts as all zeros, not identity. Scale and Rotate write only some elements and count on the
  // rest being 0.
  float m[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

  static Mat4 zero() { return {}; }
  static Mat4 identity() {
    Mat4 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
    return r;
  }

  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
  // Exact comparison of each element; Approx below allows for rounding.
  bool operator==(const Mat4& o) const {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        if (m[i][j] != o.m[i][j]) return false;
    return true;
  }

  // For a matrix from TRS, column 3 is the translation with w = 1.
  Vec4 GetColumn(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c]}; }
  Vec4 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
  void SetColumn(int c, const Vec4& v) { m[0][c] = v.x; m[1][c] = v.y; m[2][c] = v.z; m[3][c] = v.w; }
  void SetRow(int r, const Vec4& v) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; m[r][3] = v.w; }

  // Builds the result in a separate r, so a = a * b does not read elements already overwritten.
  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
  }
  Vec4 operator*(const Vec4& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
  }
  // Full projective transform of a point.
  Vec3 MultiplyPoint(const Vec3& p) const {
    Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
    // Divides by w, so (2, 4, 6) with w = 2 becomes (1, 2, 3). When w is 0 the division is skipped
    // and x, y and z are returned as they are.
    float inv = r.w != 0.0f ? 1.0f / r.w : 1.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
  }
  // Affine transform of a point (row 3 ignored).
  Vec3 MultiplyPoint3x4(const Vec3& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
  // Upper-left 3x3 block times v.
  Vec3 MultiplyVector(const Vec3& v) const {
    // Column 3 is left out, so directions turn and scale but do not shift.
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }

  Mat4 transpose() const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
  }
  // General inverse; a singular matrix gives the zero matrix.
  Mat4 inverse() const;
  float determinant() const;

  static Mat4 Translate(const Vec3& t) {
    Mat4 r = identity();
    r.m[0][3] = t.x; r.m[1][3] = t.y; r.m[2][3] = t.z;
    return r;
  }
  static Mat4 Scale(const Vec3& s) {
    Mat4 r;
    r.m[0][0] = s.x; r.m[1][1] = s.y; r.m[2][2] = s.z; r.m[3][3] = 1.0f;
    return r;
  }
  // Expects a unit quaternion, as nothing is normalised here; another length would distort the
  // result. A quarter turn about z has z = w = 0.7071, so zz = wz = 0.5. Column 0 becomes (0, 1,
  // 0): the x axis turns onto y.
  static Mat4 Rotate(const Quat& q) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r.m[0][0] = 1.0f - 2.0f * (yy + zz); r.m[0][1] = 2.0f * (xy - wz);        r.m[0][2] = 2.0f * (xz + wy);
    r.m[1][0] = 2.0f * (xy + wz);        r.m[1][1] = 1.0f - 2.0f * (xx + zz); r.m[1][2] = 2.0f * (yz - wx);
    r.m[2][0] = 2.0f * (xz - wy);        r.m[2][1] = 2.0f * (yz + wx);        r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    r.m[3][3] = 1.0f;
    return r;
  }
  // Gives Translate * Rotate * Scale without the two products: a point is scaled first, then
  // rotated, then moved.
  static Mat4 TRS(const Vec3& t, const Quat& q, const Vec3& s) {
    Mat4 r = Rotate(q);
    for (int i = 0; i < 3; ++i) {
      // Scaling on the right multiplies whole columns, so s acts along the object's own axes
      // before the rotation.
      r.m[i][0] *= s.x; r.m[i][1] *= s.y; r.m[i][2] *= s.z;
    }
    r.m[0][3] = t.x; r.m[1][3] = t.y; r.m[2][3] = t.z;
    return r;
  }
  // Right-handed GL clip-space projection for a camera looking down +z in a
  // left-handed world (the view matrix flips z).
  static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
  static Mat4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
};

// The tolerance is absolute and applies to each element, so large translations may need a larger
// eps.
inline bool Approx(const Mat4& a, const Mat4& b, float eps = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::fabs(a.m[i][j] - b.m[i][j]) > eps) return false;
  return true;
}

}  // namespace host
