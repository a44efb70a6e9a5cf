// Gizmos: a local axis as a coloured line, a position as a cross, only while
// the world's drawPhysics is on; a distance joint as a line display between
// its ends, always.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/DrawSVDistance.h"
#include "engine/debug/SVDrawDirection.h"
#include "engine/debug/SVDrawPosition.h"
#include "engine/joints/SVDistance.h"
#include "engine/math/MathTypes.h"
#include "host/render/LineDisplay.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"

namespace SV {
namespace {

constexpr float kTol = 1e-5f;

// Builds a fresh host and world for one test, with drawPhysics already on. LineTap keeps a pointer
// to captured, so a fixture must stay where it was built for as long as a tap writes into it.
struct GizmoFixture {
  host::HeadlessHost host;
  SVEngine* world = nullptr;
  GizmoFixture() {
    RegisterEngineTypes();
    world = host.Create("World")->AddComponent<SVEngine>();
    world->drawPhysics = true;
  }
  // Lines of the frame just run (frame hooks draw, the frame's end clears).
  std::vector<host::DebugLine> Frame() {
    // Emptied first so that a frame in which no LineTap runs returns nothing instead of the lines
    // of an earlier frame.
    captured.clear();
    host.Step();
    return captured;
  }
  std::vector<host::DebugLine> captured;
};

// Records the debug lines at the end of each frame's hooks, before they are aged out.
class LineTap : public host::Component {
 public:
  // Must be set before the first frame runs, because the hook writes through it without a check.
  std::vector<host::DebugLine>* out = nullptr;
  // Assigning replaces the whole vector, so it holds one frame's lines and never a running total.
  void OnAfterFrame() override { *out = host::DebugLines::lines(); }
};

void ExpectVec(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
  EXPECT_NEAR(a.z, b.z, kTol);
}

TEST(GizmoTest, DirectionDrawsTheChosenLocalAxisInItsColour) {
  struct Case {
    Axis axis;
    float size;
    Quat rotation;
    Vec3 position;
    // Expected world-space end: position plus the rotated axis times size. In the first case 90
    // degrees about Z turns local Y into (-1, 0, 0), and size 2 gives (-2, 0, 0). In the last, 90
    // degrees about Y turns local Z into +X, so (0, 1, 0) moves by 0.5 to (0.5, 1, 0).
    Vec3 end;
    Color color;
  } cases[] = {
      {Axis::Y, 2.0f, Quat::AngleAxis(90, {0, 0, 1}), {0, 0, 0}, {-2, 0, 0}, Color::green()},
      {Axis::X, 1.0f, Quat::identity(), {1, 2, 3}, {2, 2, 3}, Color::red()},
      {Axis::Z, 0.5f, Quat::AngleAxis(90, {0, 1, 0}), {0, 1, 0}, {0.5f, 1, 0}, Color::blue()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.axis));
    GizmoFixture f;
    host::SceneObject* o = f.host.Create("Arrow");
    o->transform().SetPositionAndRotation(c.position, c.rotation);
    auto* d = o->AddComponent<SVDrawDirection>();
    d->axis = c.axis;
    d->size = c.size;
    o->AddComponent<LineTap>()->out = &f.captured;
    std::vector<host::DebugLine> lines = f.Frame();
    ASSERT_EQ(lines.size(), 1u);
    ExpectVec(lines[0].start, c.position);
    ExpectVec(lines[0].end, c.end);
    EXPECT_EQ(lines[0].color, c.color);
  }
}

TEST(GizmoTest, PositionDrawsACrossAtTheObject) {
  GizmoFixture f;
  host::SceneObject* o = f.host.Create("Marker");
  o->transform().SetPosition({1, 2, 3});
  auto* p = o->AddComponent<SVDrawPosition>();
  // The defaults are checked before both are overwritten with values that differ from them.
  EXPECT_EQ(p->size, 0.1f);
  EXPECT_EQ(p->color, Color::white());
  p->size = 0.5f;
  p->color = Color::magenta();
  o->AddComponent<LineTap>()->out = &f.captured;
  std::vector<host::DebugLine> lines = f.Frame();
  ASSERT_EQ(lines.size(), 3u);
  for (const host::DebugLine& l : lines) {
    EXPECT_EQ(l.color, Color::magenta());
    // Comparing midpoints and lengths leaves the order of the three arms and the direction of each
    // one open. Size is half an arm: 0.5 to either side of the centre makes a length of 1.
    ExpectVec((l.start + l.end) * 0.5f, {1, 2, 3});
    EXPECT_NEAR((l.end - l.start).magnitude(), 1.0f, kTol);
  }
}

TEST(GizmoTest, NothingIsDrawnWhileDrawPhysicsIsOff) {
  GizmoFixture f;
  host::SceneObject* o = f.host.Create("Both");
  o->AddComponent<SVDrawDirection>();
  o->AddComponent<SVDrawPosition>();
  o->AddComponent<LineTap>()->out = &f.captured;
  // One line from the direction gizmo plus three from the cross.
  EXPECT_EQ(f.Frame().size(), 4u);
  f.world->drawPhysics = false;
  // The same components stay in place while the flag flips, so it has to be read again for each
  // frame.
  EXPECT_TRUE(f.Frame().empty());
  f.world->drawPhysics = true;
  EXPECT_EQ(f.Frame().size(), 4u);
}

TEST(GizmoTest, DistanceLineFollowsTheJointsEndsWhateverDrawPhysicsSays) {
  GizmoFixture f;
  f.world->drawPhysics = false;
  host::SceneObject* top = f.host.Create("Top");
  top->transform().SetPosition({0, 3, 0});
  host::SceneObject* bobObject = f.host.Create("Bob");
  bobObject->transform().SetPosition({1.5f, 1.5f, 0});
  auto* bob = bobObject->AddComponent<SVRigidbody>();
  bob->massFromAttachedMassBehaviours = false;
  bob->mass.SetSphereTotal(1.0f, 0.2f);
  host::SceneObject* rope = f.host.Create("Rope");
  auto* line = rope->AddComponent<host::LineDisplay>();
  // World space off and five points are deliberately unlike what the loop below expects, so the
  // test passes only if DrawSVDistance sets both itself.
  line->useWorldSpace = false;
  line->SetPositionCount(5);
  auto* joint = rope->AddComponent<SVDistance>();
  joint->body1.reset(bob);
  joint->endPoint0.reset(top);
  // The bob starts 1.5 across and 1.5 down from the top, about 2.12 away, so the joint also has to
  // draw it in to reach 2.
  joint->targetDistance = 2.0f;
  joint->lowLimit = false;
  // Added after the line display and the joint, since both references are checked right away,
  // before any frame has run.
  auto* draw = rope->AddComponent<DrawSVDistance>();
  EXPECT_EQ(draw->lineRenderer.get(), line) << "found on its own object";
  EXPECT_EQ(draw->svDistance.get(), joint);

  for (int frame = 0; frame < 30; ++frame) {
    f.host.Step();
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_TRUE(line->useWorldSpace);
    ExpectVec(line->GetPosition(0), {0, 3, 0});
    // Compared after every step within kTol, so an end point that lagged one frame behind the
    // moving bob would fail.
    ExpectVec(line->GetPosition(1), bob->transform().position());
  }
  EXPECT_LT(bob->transform().position().y, 1.5f) << "the bob swings down on its rope";
  EXPECT_NEAR(Vec3::Distance(line->GetPosition(0), line->GetPosition(1)), 2.0f, 0.05f);

  // Without its joint the line stays where it was.
  host::SceneObject::Destroy(joint);
  // Two frames let the removal take effect before the end point is sampled. The freed bob goes on
  // moving in the next three, so a line that still followed it would show a difference.
  f.host.Step(2);
  Vec3 last = line->GetPosition(1);
  f.host.Step(3);
  ExpectVec(line->GetPosition(1), last);
}

}  // namespace
}  // namespace SV
