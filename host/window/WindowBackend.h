#pragma once
// The windowed backend: an SDL2 window with an OpenGL 3.3 core context, the
// scene renderer, Dear ImGui for the GUI pass and tools, keyboard, mouse,
// touch and game-controller input, SDL audio, full-screen toggling and
// screenshots.
//
//   std::string error;
//   auto window = WindowBackend::Create({.title = "Demo"}, &error);
//   ApplicationOptions options;
//   options.backend = window.get();
//   Application app(options);
//
// Keys the backend handles itself (they still reach Input): F12 writes a
// screenshot to screenshotFolder, F11 and Alt+Enter toggle full screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Backend.h"
#include "host/window/Renderer.h"

struct SDL_Window;

namespace host {

struct WindowOptions {
  std::string title = "Solvane";
  int width = 1280;   // window size in points
  int height = 720;
  bool hidden = false;     // no visible window (tests, screenshots)
  bool fullScreen = false;
  bool resizable = true;
  bool vsync = true;
  int msaa = 4;            // samples for anti-aliasing at high quality, 0 for none
  RenderQuality quality = RenderQuality::High;  // see RenderQuality; lower levels draw without anti-aliasing
  // At a reduced render scale, put each frame together in the window itself
  // (a full-size copy less); the last frame can then be captured only with
  // RequestScreenshot, and ReadLastFrame reports none.
  bool presentDirect = false;
  bool audio = true;       // open an audio device (falls back to silent mixing)
  bool imguiCapturesInput = true;  // clicks on ImGui windows do not reach Input
};

class WindowBackend final : public Backend {
 public:
  // Null with a reason when there is no display or no OpenGL 3.3.
  static std::unique_ptr<WindowBackend> Create(const WindowOptions& options, std::string* error = nullptr);
  ~WindowBackend() override;

  void BeginFrame(Application& app) override;
  void Render(Application& app) override;
  void BeginGui(Application& app) override;
  void EndGui(Application& app) override;
  void EndFrame(Application& app) override;
  bool ShouldQuit() const override { return quit_; }
  void RequestQuit() { quit_ = true; }

  Renderer& renderer();
  SDL_Window* window() const;

  // Writes the next presented frame (scene and GUI) to a PNG file.
  void RequestScreenshot(std::string path);
  // Pixels of the last presented frame, rows from the top; false before the
  // first frame (and for frames presented directly, see WindowOptions).
  bool ReadLastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  // Writes the last presented frame at once.
  bool SaveScreenshot(const std::string& path, std::string* error = nullptr) const;
  std::string screenshotFolder = "screenshots";
  // Path of the last screenshot written (F12 or requested).
  const std::string& lastScreenshot() const { return lastScreenshot_; }

  // Shading, shadows and anti-aliasing of a quality level (targets are
  // remade at the next frame when the sample count changes).
  void SetQuality(RenderQuality quality);
  RenderQuality quality() const;

  void SetFullScreen(bool on);
  bool fullScreen() const;

  // Called inside the GUI pass after the OnGui hooks, for tools drawn with ImGui.
  std::function<void(Application&)> onImGui;

  // True while ImGui uses the mouse or keyboard (a tool window under the pointer, a text field).
  bool imguiWantsMouse() const;
  bool imguiWantsKeyboard() const;
  bool audioOpen() const;
  int presentedFrames() const { return presented_; }

 private:
  WindowBackend();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool quit_ = false;
  int presented_ = 0;
  std::string lastScreenshot_;
};

}  // namespace host
