// Physical checks on the example scenes: a pendulum on a ball joint, a chain
// of ball joints and a welded pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/joints/SVHinge.h"
#include "engine/joints/SVHinge2.h"
#include "engine/joints/SVHinge3.h"
#include "engine/joints/SVSlider.h"
#include "host/app/HostTypes.h"
#include "host/headless/HeadlessHost.h"
#include "host/scene/SceneObject.h"

namespace SV {
namespace {

// Holds a headless host and one example scene loaded into it. Tests advance it with host.Step()
// and look up objects by path. The scene pointer comes from the host's app, so use it only while
// the fixture lives.
struct SceneFixture {
  host::HeadlessHost host;
  SVEngine* world = nullptr;

  // Failures are reported with EXPECT because the fatal ASSERT forms cannot be used in a
  // constructor. The test body therefore still runs after a failed load and has to check its
  // pointers itself.
  explicit SceneFixture(const std::string& name) {
    host::RegisterHostTypes();
    RegisterEngineTypes();
    std::string error;
    std::string path = std::string(SOLVANE_ASSETS_DIR) + "/scenes/" + name + ".scene.json";
    scene = host.app().LoadSceneFile(path, &error);
    EXPECT_NE(scene, nullptr) << error;
    world = SVEngine::Instance();
    EXPECT_NE(world, nullptr);
  }
  // Gives null when the scene, the object or its body is missing, so a test can assert on the
  // result.
  SVRigidbody* Body(const std::string& path) {
    host::SceneObject* o = scene ? scene->FindByPath(path) : nullptr;
    return o ? o->GetComponent<SVRigidbody>() : nullptr;
  }
  // Needs a loaded scene and an existing path, as it checks neither.
  Vec3 Position(const std::string& path) {
    host::SceneObject* o = scene->FindByPath(path);
    return o->transform().position();
  }

  host::Scene* scene = nullptr;
};

// Runs 1000 passes, 20 s at 0.02 s each. The length is watched at every pass, and the period comes
// from the times at which the bob crosses the middle in one direction.
TEST(JointScenesTest, PendulumKeepsItsLengthAndSwingsWithTheSmallAnglePeriod) {
  SceneFixture s("pendulum");
  SVRigidbody* bob = s.Body("Bob");
  ASSERT_NE(bob, nullptr);
  const Vec3 pivot = s.Position("Pivot");
  const float L = Vec3::Distance(bob->transform().position(), pivot);
  ASSERT_NEAR(L, 1.0f, 1e-4f);

  // Turns pass counts into seconds, so it has to equal the host's step.
  const float h = 0.02f;
  float minLength = L, maxLength = L;
  std::vector<double> upCrossings;  // times the bob passes x = 0 moving towards +x
  float previousX = bob->transform().position().x;
  for (int pass = 1; pass <= 1000; ++pass) {
    s.host.Step();
    Vec3 p = bob->transform().position();
    float len = Vec3::Distance(p, pivot);
    minLength = std::min(minLength, len);
    maxLength = std::max(maxLength, len);
    // Interpolates the crossing inside the pass, which began at h * (pass - 1). With previousX =
    // -0.01 and p.x = 0.03 in pass 51, the fraction is 0.25 and the time 0.02 * 50.25 = 1.005 s.
    // The strict test on one side counts a bob landing exactly on 0 once and keeps the divisor
    // from being zero.
    if (previousX < 0 && p.x >= 0) upCrossings.push_back(h * (pass - 1 + previousX / (previousX - p.x)));
    previousX = p.x;
  }
  EXPECT_GT(minLength, 0.99f * L);
  EXPECT_LT(maxLength, 1.01f * L);

  // Small-angle period of this physical pendulum: 2 pi sqrt(I_pivot / (m g L)).
  const float m = bob->mass.mass, Icm = bob->mass.I(0, 0);
  // The inertia about the pivot is Icm + m L^2 by the parallel axis theorem. A point mass at L = 1
  // would take 2.006 s; the bob's own inertia makes the period longer.
  const double expected = 2 * 3.14159265 * std::sqrt((Icm + m * L * L) / (m * 9.81 * L));
  ASSERT_GE(upCrossings.size(), 5u);
  // n crossings enclose n - 1 periods. Averaging over the whole run spreads the timing error of
  // the first and last crossing over all of them.
  double measured = (upCrossings.back() - upCrossings.front()) / double(upCrossings.size() - 1);
  EXPECT_NEAR(measured, expected, 0.02 * expected) << "measured " << measured << " s, expected " << expected << " s";
  RecordProperty("period_measured", std::to_string(measured));
  RecordProperty("length_range", std::to_string(minLength) + " .. " + std::to_string(maxLength));
}

// Watches every gap for 1500 passes, since an error that comes and goes would not show in the end
// state.
TEST(JointScenesTest, ChainOfTenHangsWithoutDriftingApart) {
  SceneFixture s("chain");
  std::vector<SVRigidbody*> links;
  for (int i = 0; i < 10; ++i) {
    links.push_back(s.Body("Chain/Link" + std::to_string(i)));
    ASSERT_NE(links.back(), nullptr);
  }
  const Vec3 anchor = s.Position("Anchor");
  // Must match the scene, both between neighbouring links and from the anchor to the first link.
  const float spacing = 0.5f;
  float worst = 0;
  for (int pass = 1; pass <= 1500; ++pass) {
    s.host.Step();
    Vec3 previous = anchor;
    for (SVRigidbody* link : links) {
      Vec3 p = link->transform().position();
      // The absolute value catches gaps that close as well as gaps that open.
      worst = std::max(worst, std::fabs(Vec3::Distance(p, previous) - spacing));
      previous = p;
    }
  }
  EXPECT_LT(worst, 0.02f * spacing) << "largest gap error " << worst;
  RecordProperty("largest_gap_error", std::to_string(worst));
  // After 30 s the chain still hangs below its anchor, no longer than itself.
  Vec3 end = links.back()->transform().position();
  EXPECT_LT(end.y, anchor.y);
  // Ten gaps of 0.5 with 2 percent allowed give 5.1. A sagging or swinging chain is shorter in a
  // straight line, so this is an upper bound alone.
  EXPECT_LT(Vec3::Distance(end, anchor), 10 * spacing * 1.02f);
  for (SVRigidbody* link : links) EXPECT_TRUE(link->autoEnabled());
}

TEST(JointScenesTest, WeldedPairKeepsItsRelativePose) {
  SceneFixture s("welded");
  SVRigidbody* upper = s.Body("Upper");
  SVRigidbody* lower = s.Body("Lower");
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  // The reference pose is taken after this pass, so whatever set-up moves is not counted as drift.
  s.host.Step();  // set-up
  // Measured in the upper body's frame, so the swing the two bodies share cancels out and what
  // remains is the error of the weld.
  const Vec3 offset = upper->transform().InverseTransformPoint(lower->transform().position());
  // The inverse goes on the left to give the lower rotation as seen from the upper body; the other
  // order would change as the pair turns together.
  const Quat relative = Quat::Inverse(upper->transform().rotation()) * lower->transform().rotation();
  float worstOffset = 0, worstAngle = 0;
  for (int pass = 1; pass <= 1000; ++pass) {
    s.host.Step();
    Vec3 o = upper->transform().InverseTransformPoint(lower->transform().position());
    Quat r = Quat::Inverse(upper->transform().rotation()) * lower->transform().rotation();
    worstOffset = std::max(worstOffset, Vec3::Distance(o, offset));
    worstAngle = std::max(worstAngle, Quat::Angle(r, relative));
  }
  RecordProperty("worst_offset", std::to_string(worstOffset));
  RecordProperty("worst_angle_degrees", std::to_string(worstAngle));
  EXPECT_LT(worstOffset, 0.02f * offset.magnitude());  // the pair swings at up to 1.8 units/s
  EXPECT_LT(worstAngle, 1.0f);  // degrees
  // The pair swings: it is not simply resting.
  EXPECT_GT(upper->velocities.average10.linear.magnitude() + upper->velocities.current.linear.magnitude(), 0.01f);
}

}  // namespace
}  // namespace SV

// ---- The joint example scenes ------------------------------------------------------

namespace SV {
namespace {

// Gives null if the object or the joint is missing. The checks below dereference the result
// directly, so their paths must match the scene files.
template <class J>
J* JointOn(SceneFixture& s, const std::string& path) {
  host::SceneObject* o = s.scene ? s.scene->FindByPath(path) : nullptr;
  return o ? o->GetComponent<J>() : nullptr;
}

// A NaN or infinity in any term makes the whole sum non-finite, even when opposite infinities
// meet, so one test covers six numbers. Objects without a body are passed over.
bool AllFinite(SceneFixture& s) {
  bool ok = true;
  s.scene->ForEachObject([&](host::SceneObject& o) {
    if (auto* b = o.GetComponent<SVRigidbody>()) {
      Vec3 p = b->transform().position(), v = b->velocities.current.linear;
      ok = ok && std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z);
    }
  });
  return ok;
}

// Each scene runs for `seconds`; `check` looks at the end state, `watch`
// (optional) at every step.
struct SceneCase {
  const char* name;
  // Counted in passes: 300 are 6 s at 0.02 s each.
  int steps;
  std::function<void(SceneFixture&)> watch;
  std::function<void(SceneFixture&)> check;
};

// Each scene gets a fresh fixture, is stepped with its watch, then checked. The running values are
// captured by reference and belong to one scene each.
TEST(JointScenesTest, EveryJointSceneRunsAndDoesWhatItShows) {
  const float PI = 3.14159265f;
  // Declared outside the table because watch, check and the recorded properties at the end all use
  // them.
  float doorWorst = 0, ropeWorst = 0, shaftIn = 0, shaftOut = 0, prevIn = 0, prevOut = 0;
  const SceneCase cases[] = {
      {"hingemotor", 100, nullptr,
       [&](SceneFixture& s) {
         EXPECT_NEAR(JointOn<SVHinge>(s, "Axle")->GetAngleRate(), PI, 1e-3f);  // 180 degrees per second
       }},
      {"hingedoor", 300,
       [&](SceneFixture& s) {
         float a = JointOn<SVHinge>(s, "Hinge")->GetAngle();
         // The excess past either stop at 80 degrees. It is negative inside the range and then
         // leaves the starting 0 in place.
         doorWorst = std::max(doorWorst, std::fabs(a) - 80.0f);
       },
       [&](SceneFixture& s) {
         // 3 rad/s * 0.02 s is 0.06 rad, or about 3.4 degrees.
         EXPECT_LT(doorWorst, 4.0f);  // one step's travel at 3 rad/s past a stop at most
         EXPECT_GT(std::fabs(JointOn<SVHinge>(s, "Hinge")->GetAngleRate()), 0.3f);  // still bouncing
       }},
      {"sliderlift", 300, nullptr,
       [&](SceneFixture& s) {
         EXPECT_NEAR(JointOn<SVSlider>(s, "Rail")->GetPosition(), 1.5f, 0.01f);  // up at its high stop
         EXPECT_NEAR(s.Position("Cargo").y, 2.5f + 0.1f + 0.4f, 0.02f);          // still carried
       }},
      {"hinge2buggy", 400, nullptr,
       [&](SceneFixture& s) {
         Vec3 c = s.Position("Chassis");
         // The sag is 2.5 * 9.81 / 300 = 0.082, giving a height of about 0.718. An unsprung
         // chassis at 0.8 would fall outside the 0.03 tolerance.
         EXPECT_NEAR(c.y, 0.8f - 2.5f * 9.81f / 300.0f, 0.03f);  // sprung at the static deflection
         // Both points share the height c.y, so this is the horizontal distance alone.
         EXPECT_GT(Vec3::Distance(c, Vec3{0, c.y, 0}), 2.0f);     // it drove off
         EXPECT_NEAR(JointOn<SVHinge2>(s, "SuspensionFrontLeft")->MeasureHinge2Angle(), 25.0f, 1.0f);
         EXPECT_NEAR(JointOn<SVHinge2>(s, "SuspensionRearLeft")->MeasureHinge2Angle(), 0.0f, 1.0f);
       }},
      {"hinge3caster", 300, nullptr,
       [&](SceneFixture& s) {
         SVHinge3* caster = JointOn<SVHinge3>(s, "CasterSwivel");
         // The wheel centre seen from the swivel point, in the trolley's frame.
         Vec3 local = caster->FirstBody()->transform().InverseTransformPoint(s.Position("Caster")) - caster->anchor0;
         // The horizontal distance stays the same at whatever angle the caster has swivelled to.
         EXPECT_NEAR(std::hypot(local.x, local.z), 0.3f, 0.01f);  // the trail holds
         EXPECT_NEAR(local.y, 0.0f, 0.02f);
         EXPECT_GT(s.Position("Trolley").x, 2.0f);                 // it rolled off sideways
       }},
      {"universalshaft", 250,
       [&](SceneFixture& s) {
         float in = JointOn<SVHinge>(s, "Drive")->GetAngle(), out = JointOn<SVHinge>(s, "Bearing")->GetAngle();
         // Both readings lie within +-180, so one correction is enough. From 179 to -178.6 the raw
         // difference is -357.6, which becomes 2.4, the travel of one pass at 120 degrees per
         // second.
         auto wrap = [](float d) { return d > 180 ? d - 360 : (d < -180 ? d + 360 : d); };
         shaftIn += wrap(in - prevIn);
         shaftOut += wrap(out - prevOut);
         prevIn = in;
         prevOut = out;
       },
       [&](SceneFixture& s) {
         // 250 passes are 5 s, so 600 degrees, which a single wrapped reading could not show.
         EXPECT_NEAR(shaftIn, 120.0f * 5, 10.0f);
         // A universal joint's output runs ahead and behind within a turn but keeps pace on
         // average, so the summed angles are compared and not the momentary rates.
         EXPECT_NEAR(shaftOut / shaftIn, 1.0f, 0.05f);
         (void)s;
       }},
      {"distancerope", 300,
       [&](SceneFixture& s) {
         Vec3 previous = s.Position("Hook");
         for (int i = 0; i < 12; ++i) {
           Vec3 p = s.Position("Bead" + std::to_string(i));
           // No absolute value here: beads may come closer than 0.35 when the rope goes slack, and
           // just the stretch counts.
           ropeWorst = std::max(ropeWorst, Vec3::Distance(p, previous) - 0.35f);
           previous = p;
         }
       },
       [&](SceneFixture&) { EXPECT_LT(ropeWorst, 0.35f * 0.1f); }},
      {"mixedchain", 300, nullptr,
       [&](SceneFixture& s) {
         EXPECT_NEAR(Vec3::Distance(s.Position("Link3"), s.Position("Link4")), 0.6f, 0.03f);  // the rod
         EXPECT_LT(s.Position("Link5").y, 4.0f);
       }},
  };
  for (const SceneCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop, so one scene and its host are gone before the next is loaded.
    SceneFixture s(c.name);
    // Fatal for the whole test: the remaining scenes and the recorded properties are skipped too.
    ASSERT_NE(s.scene, nullptr);
    for (int i = 0; i < c.steps; ++i) {
      s.host.Step();
      // An empty watch tests false; calling it would throw.
      if (c.watch) c.watch(s);
    }
    // Needed beside the checks, because std::max(worst, NaN) keeps the old worst value and a
    // broken position could pass unnoticed.
    EXPECT_TRUE(AllFinite(s));
    c.check(s);
  }
  RecordProperty("door_worst_past_stop_degrees", std::to_string(doorWorst));
  RecordProperty("rope_worst_stretch", std::to_string(ropeWorst));
  RecordProperty("shaft_output_over_input", std::to_string(shaftOut / shaftIn));
}

}  // namespace
}  // namespace SV
