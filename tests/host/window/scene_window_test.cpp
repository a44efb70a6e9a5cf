// A scene file shown in the window: its camera, light and mesh displays
// come from JSON and the presented frame shows the objects; keys pressed in
// the window reach Input for exactly one frame.
#include <SDL2/SDL.h>

#include "WindowFixture.h"
#include "host/app/HostTypes.h"
#include "host/render/Camera.h"
#include "host/scene/SceneFile.h"
#include "host/scene/SceneObject.h"

namespace host::test {
namespace {

// Two tests drive the app through the window fixture. The first parses the JSON below into a
// scene, hands it to the app, runs frames, then projects object positions through the main camera
// and checks the colours of the pixels there. The second queues SDL key events between frames
// while a component records what Input reports. In both, nothing is checked until Frames has run,
// since rendering and input advance with it.
const char* kScene = R"({"objects": [
  {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -7], "euler": [12, 0, 0],
   "components": [{"type": "host.Camera", "fields": {"fieldOfView": 50, "backgroundColor": [0.2, 0.3, 0.5, 1]}}]},
  {"name": "Sun", "euler": [50, 30, 0], "components": [{"type": "host.Light"}]},
  {"name": "Floor", "scale": [3, 1, 3], "components": [{"type": "host.MeshDisplay", "fields": {
     "mesh": "Plane", "materials": [{"name": "Floor", "color": [0.5, 0.5, 0.5, 1]}]}}]},
  {"name": "Crate", "position": [-1.2, 0.5, 0], "components": [{"type": "host.MeshDisplay", "fields": {
     "mesh": "Cube", "materials": [{"name": "Red", "color": [0.9, 0.1, 0.1, 1]}]}}]},
  {"name": "Ball", "position": [1.2, 0.6, 0], "scale": [1.2, 1.2, 1.2], "components": [{"type": "host.MeshDisplay", "fields": {
     "mesh": "Sphere", "materials": [{"name": "Green", "color": [0.1, 0.8, 0.1, 1]}]}}]}]})";

class SceneWindowTest : public WindowTest {};

TEST_F(SceneWindowTest, SceneFileRendersItsObjects) {
  RegisterHostTypes();
  std::string error;
  std::unique_ptr<Scene> scene = ReadSceneJson(kScene, "shown.scene.json", "shown", -1, error);
  ASSERT_TRUE(scene) << error;
  app->LoadScene(std::move(scene));
  Frames(3);
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  // These points repeat the Crate and Ball positions in kScene, so change both together.
  Vec3 crate = cam->WorldToScreenPoint({-1.2f, 0.5f, 0});
  Vec3 ball = cam->WorldToScreenPoint({1.2f, 0.6f, 0});
  Vec3 floor = cam->WorldToScreenPoint({0.5f, 0, -2.5f});  // off the grid's axis lines
  EXPECT_TRUE(AtScreen(crate.x, crate.y).Reddish()) << AtScreen(crate.x, crate.y);
  EXPECT_TRUE(AtScreen(ball.x, ball.y).Greenish()) << AtScreen(ball.x, ball.y);
  Pixel f = AtScreen(floor.x, floor.y);
  // Grey means neighbouring channels differ by less than 30; the red minimum of 60 keeps a black
  // pixel from passing.
  EXPECT_TRUE(std::abs(f.r - f.g) < 30 && std::abs(f.g - f.b) < 30 && f.r > 60) << "grey floor: " << f;
  Pixel sky = At(width / 2, 2);
  EXPECT_GT(sky.b, sky.r) << "bluish sky: " << sky;

  // Moving an object moves it on screen.
  SceneObject::Find("Crate")->transform().SetPosition({-1.2f, 0.5f, 30});
  Frames(1);
  // The crate point was projected before the move, so this samples the spot the Crate has left.
  EXPECT_FALSE(AtScreen(crate.x, crate.y).Reddish()) << AtScreen(crate.x, crate.y);
}

TEST_F(SceneWindowTest, KeysPressedInTheWindowLastOneFrame) {
  // Numbers frames by its own OnFrame calls, starting at 1, and lists those in which Space was
  // down or held.
  struct Watcher : Component {
    std::vector<int> downFrames, heldFrames;
    int frame = 0;
    void OnFrame() override {
      ++frame;
      if (Input::GetKeyDown(KeyCode::Space)) downFrames.push_back(frame);
      if (Input::GetKey(KeyCode::Space)) heldFrames.push_back(frame);
    }
  };
  auto* w = SceneObject::Create("Watcher")->AddComponent<Watcher>();
  // A failed ASSERT here returns only from the lambda, not from the test.
  auto push = [&](Uint32 type) {
    // Zeroing the event leaves unset fields, such as the key repeat flag, at 0.
    SDL_Event e{};
    e.type = type;
    e.key.windowID = SDL_GetWindowID(window->window());
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_SPACE;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  Frames(1);  // frame 1
  push(SDL_KEYDOWN);
  Frames(2);  // frames 2, 3
  push(SDL_KEYUP);
  Frames(1);  // frame 4
  // The press is queued after frame 1, so frame 2 sees it as new and frame 3 only as held; the
  // release leaves frame 4 out of both lists.
  EXPECT_EQ(w->downFrames, std::vector<int>{2});
  EXPECT_EQ(w->heldFrames, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace host::test
