/*
 * Vector arithmetic for the math code, held in plain value types without shared state. The
 * geometric helpers are built from Dot, Cross and magnitude, and those that divide by a length
 * first handle a vector too short to have a direction. Degenerate input therefore gives a defined
 * result, such as zero, the target or an angle of 0, rather than NaN. Angles come out in degrees.
 */
#pragma once
// Three-component 32-bit float vector. Left-handed world: +x right, +y up, +z forward.
#include <cmath>

#include "host/math/Mathf.h"

namespace host {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 down() { return {0, -1, 0}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
  static constexpr Vec3 left() { return {-1, 0, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 back() { return {0, 0, -1}; }

  // No range check: an index other than 0 or 1 selects z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Exact component equality; use Approx for tolerance.
  constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }

  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Unit vector; a vector of length 0.00001 or less normalises to zero.
  Vec3 normalized() const {
    float m = magnitude();
    // The fallback is exactly zero, so callers can detect a missing direction with ==, as
    // Quat::LookRotation does.
    return m > 1e-5f ? *this / m : Vec3{};
  }
  void Normalize() { *this = normalized(); }

  static float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  static Vec3 Cross(const Vec3& a, const Vec3& b) {
    // Order matters, since swapping the arguments negates the result. Cross(right, up) is forward,
    // and Cross(up, forward) is right.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(const Vec3& a, const Vec3& b) { return (a - b).magnitude(); }
  static Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
  static Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
  // fmin returns the other operand when one is NaN, so a NaN component is dropped if its partner
  // is a number.
  static Vec3 Min(const Vec3& a, const Vec3& b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
  static Vec3 Max(const Vec3& a, const Vec3& b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
  static Vec3 Project(const Vec3& v, const Vec3& onNormal) {
    float d = Dot(onNormal, onNormal);
    // Dividing by the squared length means onNormal need not be unit length: (3, 4, 0) on (2, 0,
    // 0) has dot 6 and d 4, giving (3, 0, 0).
    return d < Mathf::Epsilon ? Vec3{} : onNormal * (Dot(v, onNormal) / d);
  }
  // With a near-zero normal Project yields zero, so v is returned unchanged.
  static Vec3 ProjectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - Project(v, planeNormal); }
  // Unsigned angle in degrees.
  static float Angle(const Vec3& from, const Vec3& to) {
    // One root of the product of squared lengths equals the product of both lengths.
    float d = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (d < 1e-15f) return 0.0f;
    // Rounding can push the cosine slightly past 1 for parallel vectors, where acos would return
    // NaN; the clamp prevents that.
    return std::acos(Mathf::Clamp(Dot(from, to) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
  }
  static float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    float a = Angle(from, to);
    // Only the side of axis matters, not its length. About up, forward to right is +90 and right
    // to forward is -90. A zero dot product keeps the angle positive.
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
  }
  static Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
    float sq = v.sqrMagnitude();
    // Comparing squares avoids the root for vectors already short enough. (3, 4, 0) limited to 2
    // has sq 25 against 4, so it is scaled by 0.4 to (1.2, 1.6, 0).
    return sq > maxLength * maxLength ? v * (maxLength / std::sqrt(sq)) : v;
  }
  static Vec3 MoveTowards(const Vec3& cur, const Vec3& target, float maxDelta) {
    Vec3 d = target - cur;
    float m = d.magnitude();
    // Returning target itself prevents overshoot and ends the motion on the exact value. The zero
    // test also covers a negative maxDelta, where the division below would otherwise be by zero.
    if (m <= maxDelta || m == 0.0f) return target;
    return cur + d / m * maxDelta;
  }
  // Expects a unit normal, because the factor is not divided by its squared length. (1, -1, 0) off
  // up has dot -1 and becomes (1, 1, 0).
  static Vec3 Reflect(const Vec3& dir, const Vec3& normal) { return dir - normal * (2.0f * Dot(normal, dir)); }
};

constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }

// Tests each component separately, so the total distance may exceed eps. NaN in either vector
// gives false.
inline bool Approx(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

struct Vec2 {
  float x = 0.0f, y = 0.0f;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  float magnitude() const { return std::sqrt(x * x + y * y); }
};

// w starts at 0 like the other components, unlike Quat, whose default w is 1.
struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

}  // namespace host
