#pragma once
// Rotation quaternion (x, y, z, w), w the real part. q1 * q2 applies q2 first.
// Euler angles are degrees, applied z, then x, then y (about the world axes).
#include <cmath>

#include "host/math/Vec3.h"

namespace host {

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {0, 0, 0, 1}; }

  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  constexpr Quat operator*(const Quat& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x,
            w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Rotates v by this (unit) quaternion.
  constexpr Vec3 operator*(const Vec3& v) const {
    // v' = v + 2w(u x v) + 2u x (u x v), u the vector part
    Vec3 u{x, y, z};
    Vec3 t{2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x)};
    return {v.x + w * t.x + (u.y * t.z - u.z * t.y),
            v.y + w * t.y + (u.z * t.x - u.x * t.z),
            v.z + w * t.z + (u.x * t.y - u.y * t.x)};
  }
  constexpr bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  constexpr bool operator!=(const Quat& o) const { return !(*this == o); }

  static float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  Quat normalized() const {
    float m = std::sqrt(Dot(*this, *this));
    return m < Mathf::Epsilon ? identity() : Quat{x / m, y / m, z / m, w / m};
  }
  void Normalize() { *this = normalized(); }
  static Quat Normalize(const Quat& q) { return q.normalized(); }
  static Quat Inverse(const Quat& q) {
    float n = Dot(q, q);
    if (n < 1e-30f) return identity();
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
  }

  // Rotation of angleDeg degrees about axis (need not be unit length).
  static Quat AngleAxis(float angleDeg, const Vec3& axis) {
    Vec3 u = axis.normalized();
    float h = angleDeg * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(h);
    return {u.x * s, u.y * s, u.z * s, std::cos(h)};
  }
  // Angle in [0, 180] and unit axis; the identity gives 0 about (1, 0, 0).
  void ToAngleAxis(float& angleDeg, Vec3& axis) const {
    Quat q = w < 0.0f ? Quat{-x, -y, -z, -w} : *this;
    q.Normalize();
    // atan2 of the vector part's length keeps small angles exact, where
    // acos(w) cannot tell angles below a few hundredths of a degree apart.
    float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    angleDeg = 2.0f * std::atan2(s, q.w) * Mathf::Rad2Deg;
    axis = s > 0.0f ? Vec3{q.x / s, q.y / s, q.z / s} : Vec3{1, 0, 0};
  }

  static Quat Euler(float xDeg, float yDeg, float zDeg) {
    float hx = xDeg * Mathf::Deg2Rad * 0.5f, hy = yDeg * Mathf::Deg2Rad * 0.5f, hz = zDeg * Mathf::Deg2Rad * 0.5f;
    Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
  }
  static Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
  // Euler angles in degrees, each in [0, 360); x lies in [0, 90] or [270, 360).
  // At x = +-90 degrees only y - z (or y + z) is defined: z is then 0.
  Vec3 eulerAngles() const;

  // Rotation whose +z points along forward and whose +y lies in the plane of forward and up.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::up());
  static Quat FromToRotation(const Vec3& from, const Vec3& to);
  // Unsigned angle between two rotations in degrees.
  static float Angle(const Quat& a, const Quat& b) {
    float d = std::fmin(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
    return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * Mathf::Rad2Deg;
  }
  static Quat Slerp(const Quat& a, const Quat& b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Quat SlerpUnclamped(const Quat& a, Quat b, float t) {
    float d = Dot(a, b);
    if (d < 0.0f) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    if (d > 0.9995f) return Lerp(a, b, t);
    float th = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float s = std::sin(th);
    float wa = std::sin((1.0f - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
  }
  static Quat Lerp(const Quat& a, Quat b, float t) {
    if (Dot(a, b) < 0.0f) b = {-b.x, -b.y, -b.z, -b.w};
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}.normalized();
  }
  static Quat RotateTowards(const Quat& from, const Quat& to, float maxDeg) {
    float a = Angle(from, to);
    if (a == 0.0f) return to;
    return SlerpUnclamped(from, to, std::fmin(1.0f, maxDeg / a));
  }
};

inline bool Approx(const Quat& a, const Quat& b, float eps = 1e-5f) {
  // q and -q are the same rotation
  bool same = std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps &&
              std::fabs(a.w - b.w) <= eps;
  bool neg = std::fabs(a.x + b.x) <= eps && std::fabs(a.y + b.y) <= eps && std::fabs(a.z + b.z) <= eps &&
             std::fabs(a.w + b.w) <= eps;
  return same || neg;
}

}  // namespace host
