// Contact joints: attaching to bodies and the rows each surface mode builds.
#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <cfloat>

#include "CollisionScene.h"
#include "engine/math/Vector3Extension.h"

namespace SV::testing {
namespace {

using Mode = SVSurfaceParameters::Mode;

// Drives one contact joint by hand between two bodies, without a collision query or a full world
// step. Touch fills in the contact and attaches it; Build then asks getInfo1 for the row count and
// has getInfo2 fill that many rows, which the tests compare with worked values. Row 0 is the
// normal row, and friction or rolling rows follow it. The surface is shared through the fixture,
// so a test sets its mode and coefficients before Build. Velocities are also read at Build time
// and are not reset by Touch.
class ContactRows : public CollisionScene {
 protected:
  SVRigidbody* lower = nullptr;  // at the origin
  SVRigidbody* upper = nullptr;  // at (0, 1, 0)
  SVContact* contact = nullptr;
  std::array<Constraint, 8> rows;

  // The base set-up has to run first, because the bodies and the contact are made in the world it
  // prepares.
  void SetUp() override {
    CollisionScene::SetUp();
    lower = Body(Object("Lower", {0, 0, 0}));
    upper = Body(Object("Upper", {0, 1, 0}));
    contact = world->getNextContact();
  }

  // A contact at (0.2, 0.5, 0.1), normal +y from the lower towards the upper
  // body, depth 0.05.
  void Touch(SVRigidbody* first, SVRigidbody* second, SVSurfaceParameters* s, float depth = 0.05f) {
    contact->body0 = first;
    contact->body1 = second;
    contact->contactGeom = SVContactGeom{};
    contact->contactGeom.pos = {0.2f, 0.5f, 0.1f};
    contact->contactGeom.normal = {0, 1, 0};
    contact->contactGeom.depth = depth;
    contact->contactInfo.surface = s;
    contact->contactInfo.fdir1 = {};
    // Each Touch puts the share back to 1 and clears fdir1 above, so a test that needs other
    // values has to set them after Touch.
    contact->oneOverNumContacts = 1.0f;
    // Touch does not detach first, so a test that calls it repeatedly and looks at the nodes has
    // to clear them itself.
    contact->AttachContact();
  }

  // getInfo1 then getInfo2 on freshly reset rows; returns the row count.
  int Build() {
    Info1 info;
    // info.m sizes the span handed to getInfo2 and must not exceed the 8 rows of the array; the
    // largest count tested here is 4.
    contact->getInfo1(info);
    for (auto& r : rows) r.Reset();
    // A step of 0.02 makes the factor 1 / step equal to 50, which appears in the expected
    // correction speeds below.
    contact->getInfo2(ConstraintRows(rows.data(), std::size_t(info.m)), StepContext::ForStep(0.02f));
    return info.m;
  }
};

// Each body gets one node that names the joint and the body on the other side, so the contact can
// be followed from either end.
TEST_F(ContactRows, AttachLinksBothBodiesAndDetachUnlinks) {
  Touch(upper, lower, surface);
  EXPECT_FALSE(contact->reverse);
  EXPECT_EQ(contact->FirstBody(), upper);
  EXPECT_EQ(contact->SecondBody(), lower);
  ASSERT_EQ(upper->contactNodes.size(), 1u);
  ASSERT_EQ(lower->contactNodes.size(), 1u);
  EXPECT_EQ(upper->contactNodes[0].joint, contact);
  EXPECT_EQ(upper->contactNodes[0].body, lower);
  EXPECT_EQ(lower->contactNodes[0].body, upper);
  contact->DetachContact();
  EXPECT_TRUE(upper->contactNodes.empty());
  EXPECT_TRUE(lower->contactNodes.empty());
}

TEST_F(ContactRows, ContactWithoutBodiesStaysUnattached) {
  Touch(upper, nullptr, surface);
  // Drops the node left by the first Touch, so any node found at the end would have come from
  // attaching without bodies.
  upper->contactNodes.clear();
  Touch(nullptr, nullptr, surface);
  EXPECT_EQ(contact->FirstBody(), nullptr);
  EXPECT_EQ(contact->SecondBody(), nullptr);
  EXPECT_FALSE(contact->reverse);
  EXPECT_TRUE(upper->contactNodes.empty());
}

// With the default surface only the normal row is built. The angular parts are the lever arm
// crossed with the normal: for the upper body (0.2, -0.5, 0.1) x (0, 1, 0) = (-0.1, 0, 0.2).
TEST_F(ContactRows, DefaultSurfaceGivesOneSoftBouncingRow) {
  Touch(upper, lower, surface);
  ASSERT_EQ(Build(), 1);
  const Constraint& r = rows[0];
  const Vec3 p{0.2f, 0.5f, 0.1f};
  EXPECT_EQ(r.J1l, (Vec3{0, 1, 0}));
  EXPECT_TRUE(host::Approx(r.J1a, Vec3::Cross(p - Vec3{0, 1, 0}, {0, 1, 0})));
  EXPECT_EQ(r.J2l, (Vec3{0, -1, 0}));
  EXPECT_TRUE(host::Approx(r.J2a, -Vec3::Cross(p, {0, 1, 0})));
  EXPECT_FLOAT_EQ(r.cfm, 0.01f);                     // SoftCFM
  EXPECT_FLOAT_EQ(r.c, 0.2f * 50.0f * 0.05f);        // contact erp
  // The bounds let the row push the bodies apart without limit but never pull them together, and
  // findex -1 ties them to no other row.
  EXPECT_EQ(r.lo, 0.0f);
  EXPECT_EQ(r.hi, FLT_MAX);
  EXPECT_EQ(r.findex, -1);

  // Approaching at 2 (> bounce_vel 0.1): the target becomes 0.1 * 2.
  upper->velocities.current.linear = {0, -2, 0};
  Build();
  EXPECT_FLOAT_EQ(rows[0].c, 0.5f);  // erp term 0.5 is larger than the bounce 0.2
  // With depth 0 the correction term vanishes, and the bounce of 0.1 * 2 = 0.2 shows by itself.
  // The two terms are not added; the larger one wins.
  Touch(upper, lower, surface, 0.0f);
  Build();
  EXPECT_FLOAT_EQ(rows[0].c, 0.2f);
}

// Attaching moves the only body into the first slot and records the swap in reverse. The normal
// must then be negated when the rows are built, or the contact would pull the body into the plane.
TEST_F(ContactRows, StaticFirstColliderGivesReversedContactThatStillPushesOut) {
  // A static plane as col0, the body as col1: normal from the body towards the plane.
  contact->body0 = nullptr;
  contact->body1 = upper;
  contact->contactGeom.pos = {0, 0.5f, 0};
  contact->contactGeom.normal = {0, -1, 0};
  contact->contactGeom.depth = 0.01f;
  contact->contactInfo.surface = surface;
  surface->SetMode(Mode::Bounce);
  // Friction adds the two tangent rows, so their directions can be checked for the swapped case
  // too.
  surface->mu = 1;
  contact->AttachContact();
  EXPECT_TRUE(contact->reverse);
  EXPECT_EQ(contact->FirstBody(), upper);
  EXPECT_EQ(contact->SecondBody(), nullptr);
  EXPECT_EQ(contact->body0.get(), upper);
  EXPECT_EQ(contact->body1.get(), nullptr);

  upper->velocities.current.linear = {0, -3, 0};
  ASSERT_EQ(Build(), 3);
  EXPECT_EQ(rows[0].J1l, (Vec3{0, 1, 0}));  // negated: pushes the body up
  EXPECT_EQ(rows[0].J2l, Vec3{});
  EXPECT_GT(rows[0].c, 0.0f);
  // The correction term is 0.2 * 50 * 0.01 = 0.1 and the bounce is 0.1 * 3 = 0.3.
  EXPECT_NEAR(rows[0].c, 0.1f * 3.0f, 1e-6f);  // the bounce beats the erp term 0.1
  for (int i = 1; i < 3; ++i) {
    EXPECT_NEAR(Vec3::Dot(rows[i].J1l, {0, 1, 0}), 0.0f, 1e-6f);  // tangents of the negated normal
    EXPECT_EQ(rows[i].J2l, Vec3{});
  }
}

TEST_F(ContactRows, NegativeFrictionIsRaisedToZeroInTheSurface) {
  surface->mu = -1;
  Touch(upper, lower, surface);
  EXPECT_EQ(Build(), 1);
  // The raised value is written back to the surface itself, so other users of the same surface see
  // it as well.
  EXPECT_EQ(surface->mu, 0.0f);
}

// The Approx1 flags tie each friction row to the normal row: findex 0 makes the bounds of -mu and
// mu multiples of the normal force. Motion1 sets only the target speed of the first tangent, and
// Slip2 only the softness of the second.
TEST_F(ContactRows, FrictionRowsTangentsBoundsAndFlags) {
  surface->SetMode(Mode::Approx1_1 | Mode::Approx1_2 | Mode::Motion1 | Mode::Slip2);
  surface->mu = 1;
  surface->motion1 = 0.7f;
  surface->slip2 = 0.03f;
  Touch(upper, lower, surface);
  // Set after Touch, which resets it. A quarter here must leave the bounds at 1, not 0.25.
  contact->oneOverNumContacts = 0.25f;  // one of four contacts
  ASSERT_EQ(Build(), 3);
  Vec3 t1, t2;
  Vector3Extension::PlaneSpace({0, 1, 0}, t1, t2);
  const Vec3 p{0.2f, 0.5f, 0.1f};
  EXPECT_EQ(rows[1].J1l, t1);
  EXPECT_TRUE(host::Approx(rows[1].J1a, Vec3::Cross(p - Vec3{0, 1, 0}, t1)));
  EXPECT_EQ(rows[1].J2l, -t1);
  EXPECT_TRUE(host::Approx(rows[1].J2a, -Vec3::Cross(p, t1)));
  EXPECT_EQ(rows[2].J1l, t2);
  for (int i = 1; i < 3; ++i) {
    // Scaled by this point's own normal force, which is already its share.
    EXPECT_FLOAT_EQ(rows[i].lo, -1.0f);
    EXPECT_FLOAT_EQ(rows[i].hi, 1.0f);
    EXPECT_EQ(rows[i].findex, 0);
  }
  EXPECT_FLOAT_EQ(rows[1].c, 0.7f);
  EXPECT_FLOAT_EQ(rows[1].cfm, SVContact::CONTACT_CFM);
  EXPECT_FLOAT_EQ(rows[2].c, 0.0f);
  EXPECT_FLOAT_EQ(rows[2].cfm, 0.03f);
  EXPECT_FLOAT_EQ(rows[0].cfm, SVContact::CONTACT_CFM);  // no SoftCFM
}

// With AxisDependant the two tangents have separate coefficients, and a zero one gets no row. The
// second tangent therefore moves up to row 1, and code that reads the rows cannot assume a fixed
// place for it.
TEST_F(ContactRows, AxisDependantUsesSecondCoefficientAlone) {
  surface->SetMode(Mode::AxisDependant);
  surface->mu = 0;
  surface->mu2 = 0.5f;
  Touch(upper, lower, surface);
  contact->oneOverNumContacts = 0.5f;
  ASSERT_EQ(Build(), 2);
  Vec3 t1, t2;
  Vector3Extension::PlaneSpace({0, 1, 0}, t1, t2);
  EXPECT_EQ(rows[1].J1l, t2);
  // Without an Approx1 flag the bound is a fixed force shared among the contacts: 0.5 * 0.5 =
  // 0.25, with findex -1.
  EXPECT_FLOAT_EQ(rows[1].lo, -0.25f);
  EXPECT_FLOAT_EQ(rows[1].hi, 0.25f);
  EXPECT_EQ(rows[1].findex, -1);
}

TEST_F(ContactRows, FirstFrictionDirectionFromTheContactOrPlaneSpace) {
  surface->SetMode(Mode::FDir1);
  surface->mu = 1;
  Touch(upper, lower, surface);
  // A zero fdir1 cannot serve as a direction, so the row falls back to the PlaneSpace tangent even
  // though the FDir1 flag is set.
  ASSERT_EQ(Build(), 3);  // fdir1 left at zero
  Vec3 t1, t2;
  Vector3Extension::PlaneSpace({0, 1, 0}, t1, t2);
  EXPECT_EQ(rows[1].J1l, t1);

  contact->contactInfo.fdir1 = {0, 0, 2};  // not normalised
  Build();
  // The direction is used with the length it was given, and the second tangent inherits it: (0, 1,
  // 0) x (0, 0, 2) = (2, 0, 0). A caller who wants unit rows has to pass a unit vector.
  EXPECT_EQ(rows[1].J1l, (Vec3{0, 0, 2}));
  EXPECT_EQ(rows[2].J1l, Vec3::Cross({0, 1, 0}, {0, 0, 2}));
}

// Rolling adds three purely angular rows, about the two tangents and the normal. Each bound is rho
// times the relative spin about its axis; about the normal that is 0.1 * 1 = 0.1.
TEST_F(ContactRows, RollingRowsBoundedByRelativeSpin) {
  surface->SetMode(Mode::Rolling | Mode::Approx1_N);
  surface->rho = 0.1f;
  Touch(upper, lower, surface);
  contact->oneOverNumContacts = 0.5f;
  upper->velocities.current.angular = {3, 1, 0};
  lower->velocities.current.angular = {1, 0, 0};  // relative spin (2, 1, 0)
  ASSERT_EQ(Build(), 4);
  Vec3 t1, t2;
  Vector3Extension::PlaneSpace({0, 1, 0}, t1, t2);
  const Vec3 axes[3] = {t1, t2, {0, 1, 0}};
  for (int j = 0; j < 3; ++j) {
    const Constraint& r = rows[1 + j];
    EXPECT_EQ(r.J1l, Vec3{});
    EXPECT_EQ(r.J1a, axes[j]);
    EXPECT_EQ(r.J2a, -axes[j]);
    // The row scaled by the normal force (about the normal) is not shared out.
    float bound = 0.1f * std::fabs(Vec3::Dot({2, 1, 0}, axes[j])) * (j == 2 ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(r.hi, bound);
    EXPECT_FLOAT_EQ(r.lo, -bound);
    EXPECT_EQ(r.findex, j == 2 ? 0 : -1);
  }
  // No relative spin: zero-width bounds.
  lower->velocities.current.angular = upper->velocities.current.angular;
  Build();
  // Both bodies now turn alike, so the rows are still built but can exert no torque.
  for (int j = 1; j < 4; ++j) EXPECT_EQ(rows[j].hi, 0.0f);
}

// Only the depth beyond min_depth is corrected: 0.05 - 0.01 = 0.04, times 0.5 * 50, gives 1.
// Unlike the bounce, the MotionN speed is added to this, for 1.3 in all.
TEST_F(ContactRows, MinDepthMotionAndSoftErp) {
  surface->SetMode(Mode::SoftERP | Mode::MotionN);
  surface->soft_erp = 0.5f;
  surface->motionN = 0.3f;
  surface->min_depth = 0.01f;
  Touch(upper, lower, surface, 0.05f);
  Build();
  EXPECT_NEAR(rows[0].c, 0.5f * 50.0f * 0.04f + 0.3f, 1e-5f);
  Touch(upper, lower, surface, 0.005f);  // within min_depth
  Build();
  // The depth of 0.005 is held at zero rather than going negative, which would have taken 0.5 * 50
  // * 0.005 = 0.125 off the speed.
  EXPECT_FLOAT_EQ(rows[0].c, 0.3f);
}

// An approach faster than bounce_vel rebounds at bounce times its speed, as in 0.5 * 2 = 1. A
// negative bounce_vel turns bouncing off, although any approach speed would exceed it.
TEST_F(ContactRows, BounceThresholds) {
  struct Case {
    float bounce, bounce_vel, approach, expected;
  };
  const Case cases[] = {
      {1.0f, -1.0f, 2.0f, 0.0f},  // bouncing disabled
      {1.0f, 0.0f, 2.0f, 2.0f},   // full bounce
      {0.5f, 0.1f, 2.0f, 1.0f},
      {0.5f, 3.0f, 2.0f, 0.0f},   // too slow
      {0.5f, 0.1f, -2.0f, 0.0f},  // separating
  };
  for (const auto& c : cases) {
    surface->SetMode(Mode::Bounce);
    surface->bounce = c.bounce;
    surface->bounce_vel = c.bounce_vel;
    // Depth 0 removes the correction term, so the row's target is the bounce alone.
    Touch(upper, lower, surface, 0.0f);
    upper->velocities.current.linear = {0, -c.approach, 0};
    Build();
    EXPECT_FLOAT_EQ(rows[0].c, c.expected) << c.bounce << " " << c.bounce_vel << " " << c.approach;
    // Touch attaches the contact again on the next pass, so the old nodes are cleared to keep them
    // from piling up.
    upper->contactNodes.clear();
    lower->contactNodes.clear();
  }
}

TEST_F(ContactRows, RotatingBodyPointVelocityCountsForBounce) {
  // The contact point of a spinning body moves into the ground faster than its centre.
  surface->SetMode(Mode::Bounce);
  surface->bounce = 1;
  surface->bounce_vel = 0;
  Touch(upper, nullptr, surface, 0.0f);
  upper->velocities.current.angular = {0, 0, -1};  // point (0.2, -0.5, 0.1) from the centre
  Build();
  // The cross product is (-0.5, -0.2, 0), so the point sinks at 0.2 while the body's centre is at
  // rest, and a full bounce returns 0.2.
  Vec3 pointVel = Vec3::Cross({0, 0, -1}, Vec3{0.2f, -0.5f, 0.1f});
  ASSERT_LT(pointVel.y, 0.0f);
  EXPECT_NEAR(rows[0].c, -pointVel.y, 1e-6f);
}

// A missing surface is allowed: the contact builds the same single soft row as with an untouched
// one.
TEST_F(ContactRows, ContactWithoutSurfaceUsesTheDefaults) {
  Touch(upper, lower, nullptr);
  ASSERT_EQ(Build(), 1);
  EXPECT_FLOAT_EQ(rows[0].cfm, 0.01f);
}

TEST_F(ContactRows, SurfaceAnnouncesItsModeOnStart) {
  std::vector<std::string> infos;
  // The lambda keeps a reference to infos, which is declared first and therefore outlives the
  // subscription.
  host::ScopedLogSubscription sub([&](const std::string& message, const std::string&, host::LogType type) {
    if (type == host::LogType::Log) infos.push_back(message);
  });
  // The mode has to be set before the step, because the message is logged at Start and shows the
  // flags combined at that moment.
  surface->SetMode(Mode::Bounce | Mode::SoftCFM | Mode::Approx1_N);
  host.Step(1);
  EXPECT_NE(std::find(infos.begin(), infos.end(), "SVSurfaceParameters Start, Mode 00002014"), infos.end());
}

TEST_F(ContactRows, RollingPositionFollowsRelativeSpin) {
  SVContactGeom g;
  g.pos = {1, 1, 0};  // (1, 0, 0) from the upper body
  upper->velocities.current.angular = {0, 2, 0};
  // The last argument is the angle, pi / 2. The spin supplies only the axis; if its speed of 2
  // scaled the turn, the point would end up at (-1, 1, 0).
  Vec3 p = g.GetPosAfterRollingFriction(upper, nullptr, 1.5707963f);
  EXPECT_TRUE(host::Approx(p, {0, 1, 1}, 1e-5f));  // a quarter turn back about +y
  lower->velocities.current.angular = {0, 2, 0};
  EXPECT_EQ(g.GetPosAfterRollingFriction(upper, lower, 1.0f), g.pos);  // no relative spin
  // Without a first body the second is the pivot.
  Vec3 q = g.GetPosAfterRollingFriction(nullptr, upper, 1.5707963f);
  // The same body in the second place gives the same point, so the turn keeps its sense when the
  // first body is absent.
  EXPECT_TRUE(host::Approx(q, p, 1e-5f));
}

}  // namespace
}  // namespace SV::testing
