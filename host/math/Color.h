/*
 * Plain RGBA value type with exact comparison, scaling and a set of named colours.
 */
#pragma once
// RGBA colour, components in [0, 1].
namespace host {

struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  // Scales alpha too and does not clamp, so white times 2 has all four components at 2.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  // Not the pure mix of red and green, so it differs from Color(1, 1, 0).
  static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  // Differs from a default Color only in alpha, which is 0 here and 1 there.
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace host
