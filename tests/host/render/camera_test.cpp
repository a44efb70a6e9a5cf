// Cameras as plain data: which one is main, the ray through a screen point,
// projection to and from the screen, viewports; line display points; the
// light the renderer picks.
#include <gtest/gtest.h>

#include "host/headless/HeadlessHost.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/LineDisplay.h"
#include "host/render/Screen.h"
#include "host/scene/SceneObject.h"

namespace host::test {
namespace {

// Screen size is static state shared by all cameras, so the fixture sets 800 by 600 for the pixel
// numbers used below and puts 1280 by 720 back for whatever test runs next.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() { Screen::SetSize(800, 600); }
  ~CameraTest() override { Screen::SetSize(1280, 720); }
  Camera* Make(const char* name, const char* tag, const Vec3& pos, const Quat& rot = Quat::identity()) {
    SceneObject* o = host.Create(name);
    o->tag = tag;
    o->transform().SetPositionAndRotation(pos, rot);
    return o->AddComponent<Camera>();
  }
  HeadlessHost host;
};

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
  Camera* side = Make("Side", "Untagged", {});
  Camera* a = Make("A", "MainCamera", {});
  Camera* b = Make("B", "MainCamera", {});
  EXPECT_EQ(Camera::main(), a);
  EXPECT_EQ(Camera::allCameras().size(), 3u);
  a->SetEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  SceneObject::Destroy(&b->sceneObject());
  // Destroy is deferred, so B leaves the camera list with this step. A is disabled and Side has
  // the wrong tag, which leaves no main camera, while the full list still holds Side.
  host.Step();
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{side});
  a->SetEnabled(true);
  a->depth = 5;
  side->depth = -1;
  // Sorted by depth, lowest first: Side at -1 is drawn before A at 5.
  EXPECT_EQ(Camera::DrawOrder(), (std::vector<Camera*>{side, a}));
}

TEST_F(CameraTest, RayThroughTheCentreIsTheViewDirection) {
  Camera* c = Make("C", "MainCamera", {1, 2, 3}, Quat::Euler(0, 90, 0));  // looking along +x
  // (400, 300) is the middle of the 800 by 600 screen, so the ray must leave along the camera's
  // own axis.
  Ray r = c->ScreenPointToRay({400, 300, 0});
  EXPECT_TRUE(Approx(r.direction, {1, 0, 0}, 1e-5f));
  EXPECT_TRUE(Approx(r.origin, {1 + c->nearClipPlane, 2, 3}, 1e-5f)) << "rays start on the near plane";
  // The top edge of the screen is half the field of view above the axis.
  Ray top = c->ScreenPointToRay({400, 600, 0});
  // Screen y grows upwards, so 600 is the top edge. Half the vertical field of view is 30 degrees,
  // which makes the full angle 60.
  EXPECT_NEAR(Vec3::Angle(top.direction, {1, 0, 0}), 30.0f, 1e-3f);
  EXPECT_GT(top.direction.y, 0.0f);
  // The right edge lies to the camera's right, which is -z when looking along +x.
  EXPECT_LT(c->ScreenPointToRay({800, 300, 0}).direction.z, 0.0f);
}

TEST_F(CameraTest, ScreenPointsAndWorldPointsMapBothWays) {
  Camera* c = Make("C", "MainCamera", {0, 1, -10}, Quat::Euler(10, 20, 0));
  for (bool ortho : {false, true}) {
    c->orthographic = ortho;
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{2, -1, 3}, Vec3{-4, 3, 8}}) {
      SCOPED_TRACE(testing::Message() << (ortho ? "orthographic " : "perspective ") << p.x << "," << p.y << "," << p.z);
      // The z of a screen point holds the depth in front of the camera. ScreenToWorldPoint needs
      // it to find its way back, since a pixel alone gives just a line.
      Vec3 s = c->WorldToScreenPoint(p);
      EXPECT_TRUE(Approx(c->ScreenToWorldPoint(s), p, 1e-3f));
      // The ray through the point's pixel passes through the point.
      Ray r = c->ScreenPointToRay(s);
      Vec3 toP = p - r.origin;
      // With a unit direction, the cross product's length over the distance is the sine of the
      // angle between ray and point. Dividing keeps the tolerance the same for near and far
      // points.
      EXPECT_NEAR(Vec3::Cross(r.direction, toP).magnitude() / toP.magnitude(), 0.0f, 1e-4f);
    }
  }
}

TEST_F(CameraTest, ViewportRectPlacesTheCameraOnScreen) {
  Camera* c = Make("C", "MainCamera", {});
  c->rect = {0.5f, 0, 0.5f, 0.5f};
  // The rect is given in fractions of the screen: 0.5 * 800 = 400 for x and width, 0.5 * 600 = 300
  // for height. A point straight ahead then lands in the middle of that area, at (400 + 200, 0 +
  // 150).
  EXPECT_EQ(c->pixelRect(), (Vec4{400, 0, 400, 300}));
  EXPECT_FLOAT_EQ(c->aspect(), 400.0f / 300.0f);
  Vec3 centre = c->WorldToScreenPoint({0, 0, 5});
  EXPECT_NEAR(centre.x, 600, 1e-3f);
  EXPECT_NEAR(centre.y, 150, 1e-3f);
  EXPECT_NEAR(centre.z, 5, 1e-5f);
  c->rect = {0.8f, 0.8f, 0.5f, 0.5f};  // clipped to the screen
  // From 0.8 a size of 0.5 would end at 1.3, so just 0.2 of the screen is left: 160 by 120 pixels
  // starting at (640, 480).
  Vec4 clipped = c->pixelRect();
  EXPECT_NEAR(clipped.x, 640, 1e-3f);
  EXPECT_NEAR(clipped.y, 480, 1e-3f);
  EXPECT_NEAR(clipped.z, 160, 1e-3f);
  EXPECT_NEAR(clipped.w, 120, 1e-3f);
}

TEST_F(CameraTest, ProjectionPutsVisiblePointsInsideClipSpace) {
  Camera* c = Make("C", "MainCamera", {0, 0, 0});
  // The view matrix stands on the right so that it is applied first. Depth then runs from -1 on
  // the near plane to 1 on the far plane.
  Mat4 vp = c->projectionMatrix() * c->worldToCameraMatrix();
  auto ndc = [&](Vec3 p) { return vp.MultiplyPoint(p); };
  EXPECT_NEAR(ndc({0, 0, c->nearClipPlane}).z, -1.0f, 1e-4f);
  EXPECT_NEAR(ndc({0, 0, c->farClipPlane}).z, 1.0f, 1e-3f);
  EXPECT_GT(ndc({1, 0, 5}).x, 0.0f) << "+x is to the right";
  EXPECT_GT(ndc({0, 1, 5}).y, 0.0f) << "+y is up";
}

TEST_F(CameraTest, LineDisplayPointsInLocalOrWorldSpace) {
  SceneObject* o = host.Create("Line");
  o->transform().SetPosition({10, 0, 0});
  auto* l = o->AddComponent<LineDisplay>();
  l->SetPositions({{0, 0, 0}, {0, 1, 0}});
  // Points count as world space by default, so the object's offset of 10 is ignored until the flag
  // is cleared.
  EXPECT_EQ(l->WorldPositions()[1], (Vec3{0, 1, 0}));
  l->useWorldSpace = false;
  EXPECT_EQ(l->WorldPositions()[1], (Vec3{10, 1, 0}));
  // Growing the count makes index 2 valid. A write past the end does not grow the list, and a read
  // outside it gives a zero vector.
  l->SetPositionCount(3);
  l->SetPosition(2, {1, 1, 1});
  l->SetPosition(7, {9, 9, 9});  // out of range: ignored
  EXPECT_EQ(l->positionCount(), 3);
  EXPECT_EQ(l->GetPosition(2), (Vec3{1, 1, 1}));
  EXPECT_EQ(l->GetPosition(-1), Vec3{});
  EXPECT_EQ(LineDisplay::all(), std::vector<LineDisplay*>{l});
  l->SetEnabled(false);
  EXPECT_TRUE(LineDisplay::all().empty());
}

TEST_F(CameraTest, RendererUsesTheBrightestEnabledLight) {
  EXPECT_EQ(Light::Main(), nullptr);
  auto* dim = host.Spawn<Light>("Dim");
  dim->intensity = 0.3f;
  auto* sun = host.Spawn<Light>("Sun");
  // Dim was made first, so the choice goes by intensity and not by creation order. Once Sun is
  // disabled it no longer takes part.
  EXPECT_EQ(Light::Main(), sun);
  sun->SetEnabled(false);
  EXPECT_EQ(Light::Main(), dim);
}

}  // namespace
}  // namespace host::test
