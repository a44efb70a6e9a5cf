/*
 * Holds one process-wide display state that backends write and the rest of the program reads.
 * Full-screen requests are kept apart from the actual state until the backend reports back.
 */
#include "host/render/Screen.h"

#include <algorithm>

namespace host {
namespace {
struct State {
  int width = 1280;
  int height = 720;
  float ratio = 1.0f;
  float dpi = 96.0f;
  bool full = false;
  bool requested = false;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::sleepTimeout = Screen::SystemSetting;

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
float Screen::dpi() { return S().dpi; }
float Screen::pixelRatio() { return S().ratio; }
bool Screen::fullScreen() { return S().full; }
void Screen::SetFullScreen(bool on) { S().requested = on; }
bool Screen::fullScreenRequested() { return S().requested; }

void Screen::SetSize(int width, int height, float pixelRatio, float dpi) {
  State& s = S();
  // At least one pixel each way, so a window of size 0 cannot cause a division by zero in viewport
  // maths.
  s.width = std::max(1, width);
  s.height = std::max(1, height);
  s.ratio = pixelRatio > 0.0f ? pixelRatio : 1.0f;
  s.dpi = dpi > 0.0f ? dpi : 96.0f;
}

void Screen::SetFullScreenState(bool on) {
  S().full = on;
  // Brings the request in line with the real state, so no stale request remains.
  S().requested = on;
}

}  // namespace host
