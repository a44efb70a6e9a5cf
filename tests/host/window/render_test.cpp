// The renderer through the window backend: objects appear where the camera
// projects them, only enabled cameras draw, line displays and debug lines
// show, and screenshots hold the presented frame.
#include <filesystem>

#include <stb/stb_image.h>

#include "WindowFixture.h"
#include "host/media/Material.h"
#include "host/media/MeshDisplay.h"
#include "host/media/Primitives.h"
#include "host/render/Camera.h"
#include "host/render/Light.h"
#include "host/render/LineDisplay.h"
#include "host/scene/SceneObject.h"
#include "host/services/DebugLines.h"
#include "host/window/Renderer.h"

namespace host::test {
namespace {

// Adds scene building to the window fixture. Tests place objects, run frames, then ask the camera
// where a world point falls on the screen and read the pixel there, so few pixel positions are
// written by hand.
class RenderTest : public WindowTest {
 protected:
  // The default tag is the one Camera::main() looks for; pass another to get a camera that draws
  // but is not the main one.
  Camera* AddCamera(const Vec3& position, const Vec3& lookAt, const char* tag = "MainCamera") {
    SceneObject* o = SceneObject::Create("Camera");
    o->tag = tag;
    o->transform().SetPosition(position);
    // Comes after the position is set, because the direction is worked out from where the camera
    // stands.
    o->transform().LookAt(lookAt);
    return o->AddComponent<Camera>();
  }
  MeshDisplay* AddShape(PrimitiveType type, const Vec3& position, const Color& color, float scale = 1.0f) {
    SceneObject* o = SceneObject::Create(Primitives::Name(type));
    o->transform().SetPosition(position);
    o->transform().SetLocalScale({scale, scale, scale});
    auto* d = o->AddComponent<MeshDisplay>();
    d->SetSharedMesh(Primitives::Shared(type));
    // Each shape gets a material of its own, while the mesh is the one shared by all shapes of
    // that type.
    d->SetSharedMaterial(std::make_shared<Material>(color));
    return d;
  }
  void AddLight() {
    SceneObject* o = SceneObject::Create("Sun");
    // A slanting sun: 90 degrees about x would point straight down, so 50 with a turn about y
    // lights a cube's faces unequally.
    o->transform().SetRotation(Quat::Euler(50, -30, 0));
    o->AddComponent<Light>();
  }
};

TEST_F(RenderTest, ObjectsAppearWhereTheCameraProjectsThem) {
  Camera* cam = AddCamera({0, 1, -6}, {0, 0.5f, 0});
  AddLight();
  AddShape(PrimitiveType::Cube, {0, 0.5f, 0}, Color::red());
  AddShape(PrimitiveType::Sphere, {2.2f, 0.5f, 1.0f}, Color::green());
  Frames(2);

  // The projected y counts from the bottom, so these points go through AtScreen, which flips it;
  // At would read the mirrored row.
  Vec3 cube = cam->WorldToScreenPoint({0, 0.5f, 0});
  Vec3 sphere = cam->WorldToScreenPoint({2.2f, 0.5f, 1.0f});
  EXPECT_TRUE(AtScreen(cube.x, cube.y).Reddish()) << AtScreen(cube.x, cube.y);
  EXPECT_TRUE(AtScreen(sphere.x, sphere.y).Greenish()) << AtScreen(sphere.x, sphere.y);
  // Left of the cube and above everything there is neither.
  Vec3 empty = cam->WorldToScreenPoint({-2.5f, 2.5f, 0});
  Pixel sky = AtScreen(empty.x, empty.y);
  EXPECT_FALSE(sky.Reddish() || sky.Greenish()) << sky;
  EXPECT_FALSE(sky.Dark()) << "the camera clears to its sky, not black: " << sky;
}

TEST_F(RenderTest, ShadingShowsTheShapeOfACube) {
  // Looking at a corner: three faces, each lit differently by the sun.
  Camera* cam = AddCamera({3, 3, -3}, {0, 0, 0});
  AddLight();
  AddShape(PrimitiveType::Cube, {0, 0, 0}, Color::white(), 2.0f);
  Frames(2);
  // At scale 2 the cube reaches 1 from its centre, so these are the middles of the three faces
  // turned towards the camera.
  Vec3 top = cam->WorldToScreenPoint({0, 1, 0});
  Vec3 front = cam->WorldToScreenPoint({0, 0, -1});
  Vec3 side = cam->WorldToScreenPoint({1, 0, 0});
  Pixel a = AtScreen(top.x, top.y), b = AtScreen(front.x, front.y), c = AtScreen(side.x, side.y);
  auto lum = [](Pixel p) { return p.r + p.g + p.b; };
  // Brightness is the sum of three channels, 0 to 765. All three pairs are compared, so no two
  // faces may look alike.
  EXPECT_GT(std::abs(lum(a) - lum(b)), 20) << a << b;
  EXPECT_GT(std::abs(lum(b) - lum(c)), 20) << b << c;
  EXPECT_GT(std::abs(lum(a) - lum(c)), 20) << a << c;
}

TEST_F(RenderTest, MaterialTexturesAreSampled) {
  Camera* cam = AddCamera({0, 0, -3}, {0, 0, 0});
  cam->backgroundColor = {0, 0, 0, 1};
  window->renderer().settings.sky = false;
  window->renderer().settings.grid = false;
  // Left half red, right half green; unlit so the colours come through as they are.
  auto tex = std::make_shared<Texture>(2, 1);
  // Point filtering keeps each half of the quad one solid colour instead of blending the two
  // texels.
  tex->filter = TextureFilter::Point;
  tex->SetPixel(0, 0, Color::red());
  tex->SetPixel(1, 0, Color::green());
  tex->Apply();
  MeshDisplay* quad = AddShape(PrimitiveType::Quad, {0, 0, 0}, Color::white(), 2.0f);
  auto material = std::make_shared<Material>(Color::white());
  material->mainTexture = tex;
  material->shading = Shading::Unlit;
  // Replaces the material AddShape gave the quad, which has neither the texture nor the unlit
  // shading.
  quad->SetSharedMaterial(material);
  Frames(1);
  // The quad is 2 wide, from -1 to 1, so these points are the middles of its left and right
  // halves.
  Vec3 left = cam->WorldToScreenPoint({-0.5f, 0, 0});
  Vec3 right = cam->WorldToScreenPoint({0.5f, 0, 0});
  EXPECT_TRUE(AtScreen(left.x, left.y).Reddish()) << AtScreen(left.x, left.y);
  EXPECT_TRUE(AtScreen(right.x, right.y).Greenish()) << AtScreen(right.x, right.y);

  // Changed pixels show once applied.
  tex->SetPixel(0, 0, Color::blue());
  tex->Apply();
  Frames(1);
  // The camera has not moved, so the earlier screen point still lies on the left half.
  Pixel p = AtScreen(left.x, left.y);
  EXPECT_TRUE(p.b > 150 && p.r < 80) << p;
}

TEST_F(RenderTest, ObjectsCastShadowsOnTheGround) {
  Camera* cam = AddCamera({0, 6, -6}, {0, 0, 0});
  SceneObject* sun = SceneObject::Create("Sun");
  sun->transform().SetRotation(Quat::Euler(90, 0, 0));  // straight down
  sun->AddComponent<Light>();
  window->renderer().settings.grid = false;
  AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1});
  // The cube spans 0.75 either side of the axis and its bottom is at 1.25. With the sun overhead,
  // its shadow covers the same square on the ground.
  AddShape(PrimitiveType::Cube, {0, 2, 0}, Color::white(), 1.5f);
  Frames(1);
  auto lum = [](Pixel p) { return p.r + p.g + p.b; };
  // Under the cube, next to it and behind it (seen past the cube's bottom).
  Vec3 under = cam->WorldToScreenPoint({0, 0, 0.6f});
  // Well outside the shadow. The other point, at z = 0.6, is inside it and still visible: the
  // camera's ray to it is at z = -0.78 when it comes down to the cube's bottom, just in front of
  // the face at -0.75. A point much further back would be hidden by the cube.
  Vec3 open = cam->WorldToScreenPoint({2.5f, 0, 0});
  int shadowed = lum(AtScreen(under.x, under.y)), lit = lum(AtScreen(open.x, open.y));
  EXPECT_LT(shadowed, lit - 90) << AtScreen(under.x, under.y) << " vs " << AtScreen(open.x, open.y);

  // Without shadows the two points must nearly match, which shows that the darkness above came
  // from the shadow and not from the angle of view or light.
  window->renderer().settings.shadows = false;
  Frames(1);
  EXPECT_NEAR(lum(AtScreen(under.x, under.y)), lum(AtScreen(open.x, open.y)), 30);
}

// Culling: what lies outside the camera's view is not drawn, but it still
// casts its shadow into the view, and a shape reaching into the view from
// outside it is drawn.
TEST_F(RenderTest, ShapesOutsideTheViewAreSkippedButStillCastTheirShadows) {
  // The small offset keeps the view direction from being exactly parallel to the up axis, where
  // looking at a point leaves the roll undefined.
  Camera* cam = AddCamera({0, 10, -0.01f}, {0, 0, 0});  // looking down
  SceneObject* sun = SceneObject::Create("Sun");
  sun->transform().SetRotation(Quat::Euler(90, 0, 0));  // straight down
  sun->AddComponent<Light>();
  window->renderer().settings.grid = false;
  AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.8f, 0.8f, 0.8f, 1}, 2.0f);
  // Two metres under the camera the view is about 1.5 m to each side: the
  // caster above the ground's right side is out of it.
  AddShape(PrimitiveType::Cube, {3.5f, 8, 0}, Color::white(), 1.5f);
  // One unit wide, so even a shadow from it would reach only 0.5 from the middle and miss the open
  // sample at x = 1.5.
  AddShape(PrimitiveType::Cube, {0, 14, 0}, Color::white());          // behind the camera
  // Spans x from -13.5 to -5.5. Only its inner side comes into view, so a test of the centre alone
  // would wrongly drop it.
  AddShape(PrimitiveType::Cube, {-9.5f, 0.5f, 0}, Color::red(), 8.0f);  // centre outside, edge inside
  Frames(1);
  // Four shapes exist. The caster off to the side is not counted, although its shadow is checked
  // next.
  EXPECT_EQ(window->renderer().stats().meshes, 2) << "the ground and the red cube";

  auto lum = [](Pixel p) { return p.r + p.g + p.b; };
  // The caster is 1.5 wide around x = 3.5, so its shadow on the ground runs from 2.75 to 4.25.
  Vec3 under = cam->WorldToScreenPoint({3.5f, 0, 0});
  Vec3 open = cam->WorldToScreenPoint({1.5f, 0, 0});
  EXPECT_LT(lum(AtScreen(under.x, under.y)), lum(AtScreen(open.x, open.y)) - 90)
      << AtScreen(under.x, under.y) << " vs " << AtScreen(open.x, open.y);
  Vec3 edge = cam->WorldToScreenPoint({-5.7f, 0, 0});
  // AtScreen clamps to the frame, so a point off the left edge would quietly read a border pixel;
  // this makes that a failure.
  ASSERT_GT(edge.x, 0.0f);
  Pixel side = AtScreen(edge.x, edge.y);  // the cube's side, out of the overhead sun
  // A looser test than Reddish, with no minimum brightness, because this face gets no direct sun.
  EXPECT_TRUE(side.r > side.g + 40 && side.r > side.b + 40) << side;
}

TEST_F(RenderTest, EveryQualityDrawsTheSamePictureAtTheWindowsSize) {
  Camera* cam = AddCamera({0, 3, -6}, {0, 0.5f, 0});
  AddLight();
  window->renderer().settings.grid = false;
  AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.2f, 0.7f, 0.25f, 1});
  AddShape(PrimitiveType::Cube, {0, 0.75f, 0}, {0.9f, 0.15f, 0.1f, 1}, 1.5f);
  // Just in front of the cube's face at z = -0.75. The camera stays put, so both screen points are
  // worked out once and used for every quality.
  Vec3 cube = cam->WorldToScreenPoint({0, 0.75f, -0.76f});
  Vec3 ground = cam->WorldToScreenPoint({2.5f, 0, -1.5f});
  // High comes again at the end to check the way back up from a reduced scene.
  for (RenderQuality q : {RenderQuality::High, RenderQuality::Medium, RenderQuality::Low, RenderQuality::High}) {
    SCOPED_TRACE(RenderQualityName(q));
    window->SetQuality(q);
    // Set again after the change, so the samples do not depend on the setting being carried over.
    window->renderer().settings.grid = false;
    EXPECT_EQ(window->quality(), q);
    Frames(2);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight) << "a reduced scene is enlarged to the window";
    EXPECT_TRUE(AtScreen(cube.x, cube.y).Reddish()) << AtScreen(cube.x, cube.y);
    EXPECT_TRUE(AtScreen(ground.x, ground.y).Greenish()) << AtScreen(ground.x, ground.y);
  }
  // Presented straight into the window, a requested screenshot still holds the frame.
  window.reset();
  app.reset();
  WindowOptions o;
  o.hidden = true;
  o.width = kWidth;
  o.height = kHeight;
  o.audio = false;
  o.quality = RenderQuality::Low;
  // In this mode the frame cannot be read back after it is presented, so the picture is checked
  // through the screenshot file instead.
  o.presentDirect = true;
  window = WindowBackend::Create(o);
  ASSERT_TRUE(window);
  ApplicationOptions ao;
  ao.backend = window.get();
  ao.clock = &clock;
  app = std::make_unique<Application>(ao);
  app->CreateScene("direct");
  // The new application starts with a new scene, so everything is built again. The same camera
  // pose and window size keep the earlier screen point of the cube valid.
  cam = AddCamera({0, 3, -6}, {0, 0.5f, 0});
  AddLight();
  window->renderer().settings.grid = false;
  AddShape(PrimitiveType::Plane, {0, 0, 0}, {0.2f, 0.7f, 0.25f, 1});
  AddShape(PrimitiveType::Cube, {0, 0.75f, 0}, {0.9f, 0.15f, 0.1f, 1}, 1.5f);
  std::string path = (std::filesystem::temp_directory_path() / "solvane-render-low.png").string();
  // Asked for before the frame runs, so that this frame is the one saved.
  window->RequestScreenshot(path);
  // The frame is stepped by hand because Frames() asserts that the last frame can be read back,
  // which must fail here.
  clock.Advance(1.0 / 60.0);
  app->RunFrame();
  EXPECT_EQ(window->lastScreenshot(), path);
  EXPECT_FALSE(window->ReadLastFrame(pixels, width, height)) << "gone with the swap";
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  // Image rows run from the top while the projected y runs from the bottom, hence the flip.
  int x = int(cube.x), y = kHeight - 1 - int(cube.y);
  const unsigned char* p = data + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
  EXPECT_TRUE((Pixel{p[0], p[1], p[2]}).Reddish());
  stbi_image_free(data);
  std::filesystem::remove(path);
}

// Two cameras share the window, one half each, and take turns at being enabled. The samples are in
// row 5, near the top, at a quarter and three quarters of the width, so each falls in one camera's
// half.
TEST_F(RenderTest, OnlyEnabledCamerasDrawInTheirViewports) {
  Camera* left = AddCamera({0, 1, -6}, {0, 0.5f, 0});
  left->rect = {0, 0, 0.5f, 1};
  left->backgroundColor = {0, 0, 1, 1};
  Camera* right = AddCamera({0, 1, -6}, {0, 0.5f, 0}, "Untagged");
  right->rect = {0.5f, 0, 0.5f, 1};
  right->backgroundColor = {0, 1, 0, 1};
  AddShape(PrimitiveType::Cube, {0, 0.5f, 0}, Color::red());
  right->SetEnabled(false);
  Frames(1);
  // The left camera is both enabled and tagged as the main one.
  EXPECT_EQ(Camera::main(), left);
  EXPECT_TRUE(At(width * 3 / 4, 5).Dark()) << "a disabled camera draws nothing: " << At(width * 3 / 4, 5);
  EXPECT_FALSE(At(width / 4, 5).Dark()) << At(width / 4, 5);

  right->SetEnabled(true);
  left->SetEnabled(false);
  Frames(1);
  EXPECT_TRUE(At(width / 4, 5).Dark()) << At(width / 4, 5);
  Pixel p = At(width * 3 / 4, 5);
  // Compares the channels with each other instead of using Greenish, so the exact shade of the sky
  // does not matter.
  EXPECT_TRUE(p.g > p.r && p.g > p.b) << "the right camera's green sky: " << p;
  EXPECT_EQ(Camera::main(), nullptr) << "only the untagged camera is left";
}

TEST_F(RenderTest, LineDisplaysAndDebugLinesAreDrawn) {
  Camera* cam = AddCamera({0, 0, -5}, {0, 0, 0});
  cam->backgroundColor = {0.1f, 0.1f, 0.1f, 1};
  SceneObject* o = SceneObject::Create("Line");
  auto* line = o->AddComponent<LineDisplay>();
  // A level line at y = 1, while the debug line runs at y = -1, so the two samples cannot pick up
  // each other's colour.
  line->SetPositions({{-2, 1, 0}, {2, 1, 0}});
  line->SetWidth(0.3f);
  line->SetColor(Color::yellow());
  // A debug line lives for its frame: draw it from a hook every frame.
  struct Drawer : Component {
    void OnFrame() override { DebugLines::DrawLine({-2, -1, 0}, {2, -1, 0}, Color::red(), 0.0f, false); }
  };
  SceneObject::Create("Drawer")->AddComponent<Drawer>();
  Frames(2);
  Vec3 onLine = cam->WorldToScreenPoint({0, 1, 0});
  Vec3 onDebug = cam->WorldToScreenPoint({0.5f, -1, 0});
  EXPECT_TRUE(AtScreen(onLine.x, onLine.y).Yellowish()) << AtScreen(onLine.x, onLine.y);
  bool red = false;  // a one-pixel line: look one row either side
  for (int dy = -1; dy <= 1; ++dy) red = red || AtScreen(onDebug.x, onDebug.y + float(dy)).Reddish();
  EXPECT_TRUE(red) << AtScreen(onDebug.x, onDebug.y);

  // Checks the same point again, so what made it yellow must have been the line display.
  line->SetEnabled(false);
  Frames(1);
  EXPECT_FALSE(AtScreen(onLine.x, onLine.y).Yellowish()) << "a disabled line display is not drawn";
}

TEST_F(RenderTest, ScreenshotHoldsThePresentedFrame) {
  AddCamera({0, 1, -6}, {0, 0.5f, 0});
  AddShape(PrimitiveType::Cube, {0, 0.5f, 0}, Color::red());
  std::string path = (std::filesystem::temp_directory_path() / "solvane_window_shot.png").string();
  // Removes a file left by an earlier run, which could otherwise pass for the new screenshot.
  std::filesystem::remove(path);
  window->RequestScreenshot(path);
  // Also fills pixels from the frame just presented, the same one the screenshot was asked for.
  Frames(1);
  ASSERT_EQ(window->lastScreenshot(), path);
  int w = 0, h = 0, n = 0;
  // Asks for four channels whatever the file holds, to match the four bytes a pixel of the frame
  // read back.
  unsigned char* png = stbi_load(path.c_str(), &w, &h, &n, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  int differing = 0;
  // Counts every differing byte, alpha included. PNG loses nothing, so the two must match exactly
  // and no tolerance is needed.
  for (std::size_t i = 0; i < pixels.size(); ++i) differing += png[i] != pixels[i];
  stbi_image_free(png);
  EXPECT_EQ(differing, 0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace host::test
