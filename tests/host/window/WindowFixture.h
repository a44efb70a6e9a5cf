#pragma once
// A hidden window with an application on a hand-driven clock, and pixel
// look-ups in the last presented frame. Without a display (no DISPLAY) the
// tests are skipped; with one, a window that cannot open is a failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/input/Input.h"
#include "host/ui/UiSystem.h"
#include "host/window/WindowBackend.h"

namespace host::test {

struct Pixel {
  int r = 0, g = 0, b = 0;
  bool Reddish() const { return r > 120 && r > g + 60 && r > b + 60; }
  bool Greenish() const { return g > 100 && g > r + 40 && g > b + 40; }
  bool Yellowish() const { return r > 150 && g > 150 && b < 110; }
  bool Dark() const { return r < 40 && g < 40 && b < 40; }
};

inline std::ostream& operator<<(std::ostream& o, const Pixel& p) {
  return o << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

class WindowTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  void SetUp() override {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    Input::Reset();
    UiSystem::Instance().Reset();
    WindowOptions o;
    o.hidden = true;
    o.width = kWidth;
    o.height = kHeight;
    o.audio = false;
    o.vsync = false;
    std::string error;
    window = WindowBackend::Create(o, &error);
    if (!window) {
      if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display: " << error;
      FAIL() << "window: " << error;
    }
    ApplicationOptions ao;
    ao.backend = window.get();
    ao.clock = &clock;
    app = std::make_unique<Application>(ao);
    app->CreateScene("window test");
  }

  void TearDown() override {
    app.reset();
    window.reset();
    Input::Reset();
    UiSystem::Instance().Reset();
  }

  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1.0 / 60.0);
      app->RunFrame();
    }
    ASSERT_TRUE(window->ReadLastFrame(pixels, width, height));
  }

  // Pixel of the last frame, x from the left, y from the top.
  Pixel At(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const std::uint8_t* p = &pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The same with y from the bottom (screen points as cameras and Input give them).
  Pixel AtScreen(float x, float y) const { return At(int(x), height - 1 - int(y)); }

  ManualClock clock;
  std::unique_ptr<WindowBackend> window;
  std::unique_ptr<Application> app;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
};

}  // namespace host::test
