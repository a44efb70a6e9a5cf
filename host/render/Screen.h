#pragma once
// Size of the drawing surface in pixels, and the window's display state. The
// windowed backend keeps it up to date; the headless host reports the size it
// was given (1280 x 720 unless set).
#include "host/math/Vec3.h"

namespace host {

class Screen {
 public:
  static int width();
  static int height();
  // Pixels per inch of the display (96 when unknown).
  static float dpi();
  // Ratio of drawable pixels to window points (2 on a typical high-density display).
  static float pixelRatio();
  static bool fullScreen();
  // Requests full screen or a window; the backend applies it on the next frame.
  static void SetFullScreen(bool on);
  // Screen sleep time-out of mobile platforms; kept, has no effect on desktops.
  static int sleepTimeout;
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;

  // Backends only.
  static void SetSize(int width, int height, float pixelRatio = 1.0f, float dpi = 96.0f);
  static void SetFullScreenState(bool on);  // what the window really is
  static bool fullScreenRequested();
};

}  // namespace host
