#pragma once
// What the frame loop needs from the platform: events and input at the start
// of a frame, drawing, the immediate-mode GUI pass, and a close request. The
// windowed backend (host/window) and the headless one (host/headless) implement it.
namespace host {

class Application;

class Backend {
 public:
  virtual ~Backend() = default;
  // Start of a frame, before any hook: reads window and device events into the
  // input state. Focus changes are reported with app.NotifyFocusChanged.
  virtual void BeginFrame(Application& app) = 0;
  // Draws the loaded scenes (after the OnAfterFrame hooks).
  virtual void Render(Application& app) = 0;
  // Whether the backend has an immediate-mode GUI pass. Without one the
  // application runs no OnGui hooks (nothing would clear what they record).
  virtual bool HasGui() const { return true; }
  // Opens the GUI pass; the application then runs every OnGui hook.
  virtual void BeginGui(Application& app) = 0;
  // Closes the GUI pass and presents the frame.
  virtual void EndGui(Application& app) = 0;
  // After deferred destruction and scene switches.
  virtual void EndFrame(Application& /*app*/) {}
  // True once the user asked to close the program.
  virtual bool ShouldQuit() const { return false; }
};

}  // namespace host
