#include <cmath>

#include "host/math/Mat4.h"

namespace host {

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = forward.normalized();
  if (f == Vec3{}) return identity();
  Vec3 r = Vec3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // up parallel to forward: pick any perpendicular right axis
    r = Vec3::Cross(std::fabs(f.y) < 0.99f ? Vec3::up() : Vec3::right(), f);
  }
  r.Normalize();
  Vec3 u = Vec3::Cross(f, r);
  // columns (r, u, f) form the rotation matrix
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  if (tr > 0.0f) {
    float s = std::sqrt(tr + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

namespace {

// Degrees wrapped into [0, 360) as a float (never 360 itself, never -0).
float WrapDegrees(double rad) {
  double d = std::fmod(rad * (180.0 / 3.14159265358979323846), 360.0);
  if (d < 0.0) d += 360.0;
  float f = float(d);
  if (f >= 360.0f) f = 0.0f;
  return f + 0.0f;
}

}  // namespace

Vec3 Quat::eulerAngles() const {
  // Worked in double: near x = +-90 degrees y and z are read from elements
  // scaled by cos(x), which float rounding would swamp.
  double qx = x, qy = y, qz = z, qw = w;
  double n = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
  if (n < double(Mathf::Epsilon)) return {};
  qx /= n; qy /= n; qz /= n; qw /= n;
  // Elements of R = Ry * Rx * Rz: r12 = -sin x, (r02, r22) and (r10, r11) are
  // (sin y, cos y) and (sin z, cos z) scaled by cos x.
  double r12 = 2.0 * (qy * qz - qw * qx);
  double r02 = 2.0 * (qx * qz + qw * qy);
  double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  double r10 = 2.0 * (qx * qy + qw * qz);
  double r11 = 1.0 - 2.0 * (qx * qx + qz * qz);
  double cosX = std::hypot(r10, r11);
  double ex = std::atan2(-r12, cosX);
  double ey, ez;
  // Below 1e-6 (x within 0.0001 degrees of +-90, about the float resolution
  // of a quaternion) the split between y and z is rounding noise.
  if (cosX > 1e-6) {
    ey = std::atan2(r02, r22);
    ez = std::atan2(r10, r11);
  } else {
    // Gimbal lock: y and z turn about the same axis; all of it goes to y.
    double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
    double r20 = 2.0 * (qx * qz - qw * qy);
    ey = std::atan2(-r20, r00);
    ez = 0.0;
  }
  return {WrapDegrees(ex), WrapDegrees(ey), WrapDegrees(ez)};
}

Quat Quat::FromToRotation(const Vec3& from, const Vec3& to) {
  // Worked in double: for nearly opposite vectors both the axis a x b and
  // 1 + a.b are tiny, and in float they would point the turn the wrong way.
  double ax = from.x, ay = from.y, az = from.z, bx = to.x, by = to.y, bz = to.z;
  double la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
  if (la <= 1e-5 || lb <= 1e-5) return identity();
  ax /= la; ay /= la; az /= la;
  bx /= lb; by /= lb; bz /= lb;
  double d = ax * bx + ay * by + az * bz;
  double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  double cc = cx * cx + cy * cy + cz * cz;
  // (a x b, 1 + a.b) normalised is the shortest turn; for a.b < 0, 1 + a.b is
  // taken as |a x b|^2 / (1 - a.b), which does not cancel.
  if (d < 0.0 && cc < 1e-14) {
    // Opposite to within rounding (the axis would be noise): half a turn about
    // an axis perpendicular to a.
    double px = 0.0, py = -az, pz = ay;  // (1, 0, 0) x a
    if (py * py + pz * pz < 1e-12) { px = az; py = 0.0; pz = -ax; }  // (0, 1, 0) x a
    double lp = std::sqrt(px * px + py * py + pz * pz);
    return {float(px / lp), float(py / lp), float(pz / lp), 0.0f};
  }
  double qw = d >= 0.0 ? 1.0 + d : cc / (1.0 - d);
  double n = std::sqrt(cc + qw * qw);
  return {float(cx / n), float(cy / n), float(cz / n), float(qw / n)};
}

float Mat4::determinant() const {
  const float(*a)[4] = m;
  float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Mat4 Mat4::inverse() const {
  const float(*a)[4] = m;
  float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  Mat4 r;
  if (det == 0.0f) return r;
  float inv = 1.0f / det;
  r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv;
  r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv;
  r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv;
  r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv;
  r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv;
  r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv;
  r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv;
  r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv;
  r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv;
  r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv;
  r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv;
  r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv;
  r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv;
  r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv;
  r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv;
  r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv;
  return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
  float f = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
  Mat4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  r.m[2][2] = (zFar + zNear) / (zNear - zFar);
  r.m[2][3] = 2.0f * zFar * zNear / (zNear - zFar);
  r.m[3][2] = -1.0f;
  return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
  Mat4 r = identity();
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = -2.0f / (zFar - zNear);
  r.m[0][3] = -(right + left) / (right - left);
  r.m[1][3] = -(top + bottom) / (top - bottom);
  r.m[2][3] = -(zFar + zNear) / (zFar - zNear);
  return r;
}

}  // namespace host
