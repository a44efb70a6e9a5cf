// TransformExtension and SceneObjectExtension on live scene objects.
#include <gtest/gtest.h>

#include "engine/math/SceneObjectExtension.h"
#include "engine/math/TransformExtension.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"

namespace SV {
namespace {

// Two empty component types: the inspector test attaches Marker and leaves Other off, to get both
// a lookup that succeeds and one that finds nothing.
struct Marker : host::Component {};
struct Other : host::Component {};

// Builds the chain Root, Child, Leaf afresh for each test. The debug lines are reached through
// static calls and shared between tests, so they are cleared before and after; otherwise the line
// counts below would include lines from elsewhere.
class TransformHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = host.Create("Root");
    child = host.Create("Child", &root->transform());
    leaf = host.Create("Leaf", &child->transform());
    host::DebugLines::Clear();
  }
  void TearDown() override { host::DebugLines::Clear(); }

  host::HeadlessHost host;
  host::SceneObject* root = nullptr;
  host::SceneObject* child = nullptr;
  host::SceneObject* leaf = nullptr;
};

TEST_F(TransformHelpersTest, DepthCountsTheRootAsOne) {
  EXPECT_EQ(TransformExtension::GetDepthInHierarchy(root->transform()), 1);
  EXPECT_EQ(TransformExtension::GetDepthInHierarchy(child->transform()), 2);
  EXPECT_EQ(TransformExtension::GetDepthInHierarchy(leaf->transform()), 3);
  // Detaching makes the leaf a root itself, so its depth drops from 3 to 1.
  leaf->transform().SetParent(nullptr);
  EXPECT_EQ(TransformExtension::GetDepthInHierarchy(leaf->transform()), 1);
}

TEST_F(TransformHelpersTest, AxesColoursAndUnknownValues) {
  // A value that is none of the three axes. Lookups must fall back to the zero vector for a
  // direction and to black for a colour.
  const Axis bad = static_cast<Axis>(3);
  EXPECT_EQ(TransformExtension::GetAxis(Axis::X), Vec3(1, 0, 0));
  EXPECT_EQ(TransformExtension::GetAxis(Axis::Y), Vec3(0, 1, 0));
  EXPECT_EQ(TransformExtension::GetAxis(Axis::Z), Vec3(0, 0, 1));
  EXPECT_EQ(TransformExtension::GetAxis(bad), Vec3(0, 0, 0));

  host::Transform& t = child->transform();
  // Parent and child are both turned, so local and world axes differ. The child's X axis,
  // untouched by its own turn about X, ends up at (0, 0, -1) through the parent's.
  root->transform().SetRotation(Quat::AngleAxis(90, Vec3::up()));
  t.SetLocalRotation(Quat::AngleAxis(90, Vec3::right()));
  const Quat world = t.rotation();
  EXPECT_TRUE(host::Approx(TransformExtension::GetAxis(t, Axis::X), world * Vec3::right()));
  EXPECT_TRUE(host::Approx(TransformExtension::GetAxis(t, Axis::Y), world * Vec3::up()));
  EXPECT_TRUE(host::Approx(TransformExtension::GetAxis(t, Axis::Z), world * Vec3::forward()));
  EXPECT_EQ(TransformExtension::GetAxis(t, bad), Vec3());

  EXPECT_EQ(TransformExtension::GetColor(t, Axis::X), Color::red());
  EXPECT_EQ(TransformExtension::GetColor(t, Axis::Y), Color::green());
  EXPECT_EQ(TransformExtension::GetColor(t, Axis::Z), Color::blue());
  EXPECT_EQ(TransformExtension::GetColor(t, bad), Color::black());
}

TEST_F(TransformHelpersTest, SetAxisTurnsTheChosenLocalAxis) {
  host::Transform& t = leaf->transform();
  root->transform().SetRotation(Quat::AngleAxis(30, Vec3(1, 1, 0)));
  // Normalised because GetAxis gives a unit vector, which could not match a longer one.
  const Vec3 dir = Vec3(1, 2, -3).normalized();
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    // The leaf sits under a rotated root, and dir is compared with the world axis, so SetAxis has
    // to account for the parents. Each pass starts from the pose the previous one left.
    TransformExtension::SetAxis(t, a, dir);
    EXPECT_TRUE(host::Approx(TransformExtension::GetAxis(t, a), dir, 1e-5f)) << int(a);
  }
  const Quat before = t.rotation();
  TransformExtension::SetAxis(t, static_cast<Axis>(7), Vec3::up());
  // An unknown axis must leave the rotation exactly as it was.
  EXPECT_EQ(t.rotation(), before);
}

TEST_F(TransformHelpersTest, DrawBoundsDrawsTheTwelveEdgesInWorldSpace) {
  TransformExtension::DrawBounds(root->transform(), Bounds({0, 0, 0}, {1, 1, 1}), Color::yellow());
  // Bound by reference and read again after the second DrawBounds, so it has to refer to the live
  // list and not to a copy.
  const auto& lines = host::DebugLines::lines();
  ASSERT_EQ(lines.size(), 12u);
  // Every edge of the unit cube, each once, in either direction.
  int found = 0;
  // Bits 0, 1 and 2 of a corner number choose the sign of x, y and z. Starting b at a + 1 visits
  // each of the 28 corner pairs once.
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) {
      Vec3 pa{a & 1 ? 0.5f : -0.5f, a & 2 ? 0.5f : -0.5f, a & 4 ? 0.5f : -0.5f};
      Vec3 pb{b & 1 ? 0.5f : -0.5f, b & 2 ? 0.5f : -0.5f, b & 4 ? 0.5f : -0.5f};
      // Edges have length 1, face diagonals about 1.41 and space diagonals about 1.73. Corners 0
      // and 1 differ in x alone and form an edge. The exact comparison works because the
      // coordinates are plus or minus 0.5, which floats hold exactly.
      if ((pa - pb).magnitude() != 1.0f) continue;  // not an edge
      int n = 0;
      for (const auto& l : lines)
        n += (host::Approx(l.start, pa) && host::Approx(l.end, pb)) || (host::Approx(l.start, pb) && host::Approx(l.end, pa));
      EXPECT_EQ(n, 1);
      found += n;
    }
  // Twelve matches among twelve lines leave no room for a stray or doubled line.
  EXPECT_EQ(found, 12);
  for (const auto& l : lines) EXPECT_EQ(l.color, Color::yellow());

  // Local bounds follow the transform's pose and scale.
  host::DebugLines::Clear();
  root->transform().SetPosition({10, 0, 0});
  root->transform().SetLocalScale({2, 2, 2});
  TransformExtension::DrawBounds(root->transform(), Bounds({0, 0, 0}, {1, 1, 1}), Color::white());
  ASSERT_EQ(lines.size(), 12u);
  // Corner (-0.5, -0.5, -0.5) doubled and moved by 10 in x gives (9, -1, -1). These two checks
  // also fix which edge is drawn first and in which direction.
  EXPECT_TRUE(host::Approx(lines[0].start, Vec3(9, -1, -1)));
  EXPECT_TRUE(host::Approx(lines[0].end, Vec3(11, -1, -1)));
}

TEST_F(TransformHelpersTest, FullPathJoinsAncestorNames) {
  // Names run from the root down, joined by slashes with none in front, so a root gives just its
  // own name.
  EXPECT_EQ(SceneObjectExtension::FullPath(*leaf), "Root/Child/Leaf");
  EXPECT_EQ(SceneObjectExtension::FullPath(*child), "Root/Child");
  EXPECT_EQ(SceneObjectExtension::FullPath(*root), "Root");
}

TEST_F(TransformHelpersTest, MakeVisibleInInspectorFlipsOnlyTheInspectorBit) {
  auto* m = leaf->AddComponent<Marker>();
  // Starts with another flag set, to show that hiding adds a bit and showing removes that bit
  // alone, instead of overwriting the whole field.
  m->hideFlags = host::HideFlags::DontSaveInEditor;
  SceneObjectExtension::MakeVisibleInInspector<Marker>(*leaf, false);
  EXPECT_EQ(m->hideFlags, host::HideFlags::DontSaveInEditor | host::HideFlags::HideInInspector);
  SceneObjectExtension::MakeVisibleInInspector<Marker>(*leaf, true);
  EXPECT_EQ(m->hideFlags, host::HideFlags::DontSaveInEditor);
  // No such component: nothing happens.
  SceneObjectExtension::MakeVisibleInInspector<Other>(*leaf, false);
  EXPECT_EQ(m->hideFlags, host::HideFlags::DontSaveInEditor);
}

}  // namespace
}  // namespace SV
