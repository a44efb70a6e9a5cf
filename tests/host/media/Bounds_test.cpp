/*
 * Checks the arithmetic of an axis-aligned box that is read through its centre and half-size, with
 * size and corners worked out from those. The tests build boxes, grow them by points and other
 * boxes, then query overlap, containment and distance, where the surface counts as inside. The
 * last one carries boxes through matrices and expects an axis-aligned box around the result.
 */
#include "host/math/Bounds.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(BoundsTest, CentreSizeAndCornersAgree) {
  // Half of (2, -4, 6) by magnitude is (1, 2, 3), so the lower corner is (1-1, 2-2, 3-3), the
  // origin.
  Bounds b({1, 2, 3}, {2, -4, 6});  // a negative size is taken by magnitude
  EXPECT_EQ(b.extents, Vec3(1, 2, 3));
  EXPECT_EQ(b.size(), Vec3(2, 4, 6));
  EXPECT_EQ(b.min(), Vec3(0, 0, 0));
  EXPECT_EQ(b.max(), Vec3(2, 4, 6));

  Bounds swapped = Bounds::FromMinMax({2, 4, 6}, {0, 0, 0});
  EXPECT_EQ(swapped, b);
}

TEST(BoundsTest, EncapsulateGrowsToIncludePointsAndBoxes) {
  // A box of zero size still holds its centre point, so after the first point the origin remains a
  // bound on every axis.
  Bounds b({0, 0, 0}, {0, 0, 0});
  b.Encapsulate(Vec3{1, -2, 0.5f});
  EXPECT_EQ(b.min(), Vec3(0, -2, 0));
  EXPECT_EQ(b.max(), Vec3(1, 0, 0.5f));
  // This box spans (4, -1, -1) to (6, 1, 1); the lower y stays at -2 because the box does not
  // reach past it.
  b.Encapsulate(Bounds({5, 0, 0}, {2, 2, 2}));
  EXPECT_EQ(b.min(), Vec3(0, -2, -1));
  EXPECT_EQ(b.max(), Vec3(6, 1, 1));
  b.Encapsulate(Vec3{3, 0, 0});  // already inside: unchanged
  EXPECT_EQ(b.max(), Vec3(6, 1, 1));
}

TEST(BoundsTest, IntersectsCountsTouchingAsOverlap) {
  const Bounds unit({0, 0, 0}, {2, 2, 2});
  struct Case {
    Vec3 centre;
    bool expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, true},       // same box
      {{2, 0, 0}, true},       // faces touch on x
      {{0, -2, 0}, true},      // faces touch on y
      {{2, 2, 2}, true},       // corners touch
      {{2.001f, 0, 0}, false}, // apart on x only
      {{0, 0, -2.01f}, false}, // apart on z only
      {{1, 1, 1}, true},       // partial overlap
  };
  for (const Case& c : cases) {
    Bounds other(c.centre, {2, 2, 2});
    EXPECT_EQ(unit.Intersects(other), c.expected) << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    EXPECT_EQ(other.Intersects(unit), c.expected);
  }
}

TEST(BoundsTest, ContainsIncludesTheSurface) {
  const Bounds b({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(b.Contains({1, 1, 1}));
  EXPECT_TRUE(b.Contains({-1, 0, 0}));
  EXPECT_FALSE(b.Contains({1.0001f, 0, 0}));
  EXPECT_FALSE(b.Contains({0, 0, -1.5f}));
  // Each axis is clamped by itself: 3 becomes 1, 0.5 stays and -4 becomes -1. The squared distance
  // from (3, 0, 0) is then (3-1)² = 4.
  EXPECT_EQ(b.ClosestPoint({3, 0.5f, -4}), Vec3(1, 0.5f, -1));
  EXPECT_FLOAT_EQ(b.SqrDistance({3, 0, 0}), 4.0f);
  EXPECT_FLOAT_EQ(b.SqrDistance({0, 0, 0}), 0.0f);
}

TEST(BoundsTest, ExpandNeverTurnsNegative) {
  Bounds b({0, 0, 0}, {1, 1, 1});
  b.Expand(1.0f);
  EXPECT_EQ(b.size(), Vec3(2, 2, 2));
  // 2 - 5 would give -3 on each axis; the size stops at 0.
  b.Expand(-5.0f);
  EXPECT_EQ(b.size(), Vec3(0, 0, 0));
}

TEST(BoundsTest, TransformedBoxEnclosesTheRotatedCorners) {
  const Bounds cube({0, 0, 0}, {1, 1, 1});
  // Turned 45 degrees about y, the unit square in x and z reaches across its diagonal, √2, while y
  // keeps its height.
  Bounds r = cube.Transformed(Mat4::Rotate(Quat::AngleAxis(45.0f, Vec3::up())));
  EXPECT_TRUE(Approx(r.size(), Vec3(1.4142135f, 1.0f, 1.4142135f), 1e-5f));
  // Scale acts on the centre as well as the size: x goes from 1 to 2 and the width from 2 to 4,
  // then the box moves up by 5.
  Bounds moved = Bounds({1, 0, 0}, {2, 2, 2}).Transformed(Mat4::TRS({0, 5, 0}, Quat::identity(), {2, 1, 1}));
  EXPECT_TRUE(Approx(moved.center, Vec3(2, 5, 0)));
  EXPECT_TRUE(Approx(moved.size(), Vec3(4, 2, 2)));
}

}  // namespace
}  // namespace host
