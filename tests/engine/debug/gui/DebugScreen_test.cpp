// On a real window: after a world is created its logo sits in the bottom-right
// corner, and the gizmo lines show while the world's drawPhysics is on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/EngineTypes.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/Logo.h"
#include "engine/debug/SVDrawDirection.h"
#include "engine/debug/SVDrawPosition.h"
#include "engine/math/MathTypes.h"
#include "host/render/Camera.h"
#include "host/scene/SceneObject.h"
#include "host/window/WindowFixture.h"
#include "host/window/Renderer.h"

namespace SV {
namespace {

using host::test::Pixel;

class DebugScreenTest : public host::test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterEngineTypes();
    window->renderer().settings.grid = false;
    window->renderer().settings.sky = false;
    host::SceneObject* cam = host::SceneObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 1, -6});
    cam->transform().LookAt({0, 1, 0});
    camera = cam->AddComponent<host::Camera>();
    camera->backgroundColor = {0.3f, 0.3f, 0.3f, 1};
  }
  // Saves the last frame next to the test program for a look by eye.
  void Keep(const std::string& name) {
    window->SaveScreenshot(name + ".png");
  }
  host::Camera* camera = nullptr;
};

// Mean colour of the logo picture over a small square around a point given in
// fractions of its width and height from the top-left corner.
Pixel LogoColour(float u, float v) {
  auto image = Logo::Image();
  int cx = int(u * 1024), cy = 644 - int(v * 645), n = 0;
  int r = 0, g = 0, b = 0;
  for (int y = cy - 6; y <= cy + 6; ++y)
    for (int x = cx - 6; x <= cx + 6; ++x, ++n) {
      host::Color32 c = image->GetPixel32(x, y);
      r += c.r, g += c.g, b += c.b;
    }
  return {r / n, g / n, b / n};
}

bool Near(const Pixel& a, const Pixel& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST_F(DebugScreenTest, LogoSitsInTheCornerOnceAWorldIsCreated) {
  Frames(2);
  const Pixel empty = At(width - 60, height - 70);
  EXPECT_FALSE(Near(empty, LogoColour(0.5f, 0.5f), 20)) << "no world, no logo: " << empty;

  host::SceneObject::Create("World")->AddComponent<SVEngine>();
  Frames(2);
  Keep("debug-screen-logo");
  // Drawn 50 high and 79.4 wide, its top-left corner 100 pixels from the right and bottom edges.
  const float left = float(width) - 100.0f, top = float(height) - 100.0f, w = 50.0f * 1024.0f / 645.0f, h = 50.0f;
  const struct {
    float u, v;
    const char* what;
  } spots[] = {{0.05f, 0.08f, "navy corner"}, {648.0f / 1024, 279.0f / 645, "orange ball"},
               {402.0f / 1024, 285.0f / 645, "teal box"}, {0.95f, 0.95f, "lower corner"}};
  for (const auto& s : spots) {
    const Pixel shown = At(int(left + s.u * w), int(top + s.v * h));
    EXPECT_TRUE(Near(shown, LogoColour(s.u, s.v), 45)) << s.what << ": " << shown << " vs " << LogoColour(s.u, s.v);
  }
  // Just outside the picture, the scene's background.
  EXPECT_TRUE(Near(At(int(left) - 3, int(top + h / 2)), {77, 77, 77}, 12)) << At(int(left) - 3, int(top + h / 2));
  EXPECT_TRUE(Near(At(int(left + w / 2), int(top + h) + 3), {77, 77, 77}, 12));
}

TEST_F(DebugScreenTest, GizmoLinesShowWhileDrawPhysicsIsOn) {
  auto* world = host::SceneObject::Create("World")->AddComponent<SVEngine>();
  world->drawPhysics = true;
  host::SceneObject* arrow = host::SceneObject::Create("Arrow");
  arrow->transform().SetPosition({-1.5f, 1.5f, 0});
  auto* direction = arrow->AddComponent<SVDrawDirection>();
  direction->axis = Axis::X;
  direction->size = 3.0f;
  host::SceneObject* marker = host::SceneObject::Create("Marker");
  marker->transform().SetPosition({0, 0.5f, 0});
  auto* position = marker->AddComponent<SVDrawPosition>();
  position->size = 0.6f;
  position->color = Color::green();

  // Somewhere along each line, one pixel either side for rounding.
  auto redOnLine = [&] {
    for (float x : {-1.0f, -0.3f, 0.4f, 1.1f}) {
      Vec3 p = camera->WorldToScreenPoint({x, 1.5f, 0});
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy) found = AtScreen(p.x, p.y + float(dy)).Reddish();
      if (!found) return false;
    }
    return true;
  };
  auto greenOnCross = [&] {
    Vec3 p = camera->WorldToScreenPoint({0.4f, 0.5f, 0});
    for (int dy = -1; dy <= 1; ++dy)
      if (AtScreen(p.x, p.y + float(dy)).Greenish()) return true;
    return false;
  };
  Frames(2);
  Keep("debug-screen-gizmos");
  EXPECT_TRUE(redOnLine());
  EXPECT_TRUE(greenOnCross());

  world->drawPhysics = false;
  Frames(1);
  EXPECT_FALSE(redOnLine());
  EXPECT_FALSE(greenOnCross());
}

}  // namespace
}  // namespace SV
