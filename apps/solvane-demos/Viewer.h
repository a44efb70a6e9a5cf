#pragma once
// The viewer's own objects: the free camera, the controller that pauses and
// single-steps the world, picks objects and shows bodies without a display
// mesh from their collision shapes, and the ImGui overlay and inspector.
#include <string>

#include "FreeCamera.h"
#include "Inspector.h"
#include "host/render/Camera.h"
#include "host/scene/Component.h"

namespace host {
class Application;
class WindowBackend;
}  // namespace host

namespace viewer {

struct ViewerOptions {
  std::string scenePath;
  bool paused = false;
  bool drawPhysics = false;
  bool inspector = false;
  std::string select;       // object to select at start (name or path)
  bool sceneCamera = false;  // look through the scene's own main camera
};

class Viewer : public host::Component {
 public:
  ViewerOptions options;
  host::WindowBackend* window = nullptr;
  FreeCamera* freeCamera = nullptr;
  host::Camera* camera = nullptr;
  host::Component* mouseHand = nullptr;  // the viewer's own, idle while the scene brings one
  Inspector inspector;

  bool paused = false;
  bool showInspector = false;
  bool showHelp = true;
  // The scene has a demo controller of its own (a car to drive, ...): its
  // cameras show it and Space and Tab are its keys.
  bool playable = false;
  // The scene's main camera has a camera controller of its own: it shows the scene.
  bool sceneCameraControl = false;

  void OnStart() override;
  void OnFrame() override;
  void OnAfterFrame() override;
  // ImGui windows, called by the window backend inside the GUI pass.
  void DrawUi(host::Application& app);

  // Loads options.scenePath; false (and logged) when the file is refused.
  bool LoadScene();

 private:
  void AfterSceneLoad();
  void ApplyTime();
  void DrawShapes();
  void Pick();
  // Frames the selection, or with nothing selected (or whole set) what moves.
  void FrameSelection(bool whole = false);
  host::Scene* scene_ = nullptr;
  bool sceneHand_ = false;     // the scene has a mouse hand of its own
  bool sceneCameras_ = false;  // the scene's cameras show it
  bool stepRequested_ = false;
  bool stepping_ = false;
  float savedTimeScale_ = 1.0f;
  float savedMaxDelta_ = 0.3333333f;
  bool timeSaved_ = false;
  bool framedOnce_ = false;
  double fpsTime_ = 0.0;
  int fpsFrames_ = 0;
  float fps_ = 0.0f;
  // Milliseconds per world pass and per pass of pair tests, averaged over
  // the last half second of passes.
  double passMs_ = 0.0, pairTestMs_ = 0.0;
  double lastPass_ = 0.0, lastPairTests_ = 0.0;
  int lastPasses_ = 0;
  std::string loadError_;
};

}  // namespace viewer
