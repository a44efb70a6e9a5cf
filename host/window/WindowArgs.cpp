/*
 * Turns command-line options into window and run settings, drives the frame loop with them and
 * condenses measured frame times. Parse fills a WindowArgs and passes on what it does not know;
 * RunWindowed then calls RunFrame until the application, the window or the frame limit ends the
 * loop. A screenshot takes one of two ways: requested just before the last counted frame, or saved
 * after the loop when no request was made.
 */
#include "host/window/WindowArgs.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/app/Application.h"
#include "host/app/Clock.h"
#include "host/services/Log.h"

namespace host {
namespace {

// The whole string must be a number: from_chars skips no leading spaces, and p != end refuses
// trailing text such as "60fps". Overflow shows up in ec, and out keeps its value on failure.
bool ParseInt(const char* s, int lo, int hi, int& out) {
  int v = 0;
  const char* end = s + std::strlen(s);
  auto [p, ec] = std::from_chars(s, end, v);
  if (ec != std::errc() || p != end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

// Stops at the first bad option, so out and rest may be partly filled when this returns false. A
// repeated option overwrites its earlier value.
bool WindowArgs::Parse(int argc, char** argv, WindowArgs& out, std::vector<std::string>& rest, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances i past the value so the loop does not read it again as an option. The next argument
    // is taken whatever it looks like, even with leading dashes.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--frames") {
      const char* v = value("a frame count");
      if (!v) return false;
      if (!ParseInt(v, 1, 10000000, out.frames)) return error = "--frames: expected a count of 1 or more", false;
      // With a clock, a counted run covers the same simulated time however fast it draws: 120
      // frames are 2 seconds. A step already set in out is kept.
      if (out.frameTime <= 0.0f) out.frameTime = 1.0f / 60.0f;
    } else if (a == "--screenshot") {
      const char* v = value("a file path");
      if (!v) return false;
      out.screenshot = v;
    } else if (a == "--width" || a == "--height") {
      const char* v = value("a size in points");
      if (!v) return false;
      int n = 0;
      if (!ParseInt(v, 64, 16384, n)) return error = a + ": expected 64 to 16384", false;
      (a == "--width" ? out.window.width : out.window.height) = n;
    } else if (a == "--hidden") {
      out.window.hidden = true;
    } else if (a == "--fullscreen") {
      out.window.fullScreen = true;
    } else if (a == "--no-vsync") {
      out.window.vsync = false;
    } else if (a == "--no-audio") {
      out.window.audio = false;
    } else if (a == "--quality") {
      const char* v = value("low, medium or high");
      if (!v) return false;
      if (!ParseRenderQuality(v, out.window.quality)) return error = "--quality: expected low, medium or high", false;
      out.qualityGiven = true;
    } else if (a == "--report-frame-times") {
      out.reportFrameTimes = true;
    } else {
      rest.push_back(a);
    }
  }
  return true;
}

// Takes the list by value because it sorts it; an empty list gives zeros.
FrameTimeSummary SummariseFrameTimes(std::vector<double> seconds) {
  FrameTimeSummary s;
  s.frames = int(seconds.size());
  if (seconds.empty()) return s;
  std::sort(seconds.begin(), seconds.end());
  const std::size_t n = seconds.size();
  s.median = n % 2 ? seconds[n / 2] : 0.5 * (seconds[n / 2 - 1] + seconds[n / 2]);
  // Ranks count from 1, hence the minus one below: 150 values give ceil(148.5) = 149, so index
  // 148.
  std::size_t rank = std::size_t(std::ceil(0.99 * double(n)));
  s.p99 = seconds[std::clamp<std::size_t>(rank, 1, n) - 1];
  return s;
}

int RunWindowed(Application& app, WindowBackend& window, const WindowArgs& args, ManualClock* clock) {
  int frame = 0;
  bool shot = false;
  std::vector<double> times;
  if (args.reportFrameTimes) times.reserve(std::size_t(std::max(args.frames, 0)) + 1);
  while (!app.quitRequested() && !window.ShouldQuit()) {
    // Asked for before RunFrame because WindowBackend serves requests while finishing a frame;
    // with 10 frames this is true at frame 9.
    if (args.frames > 0 && frame == args.frames - 1 && !args.screenshot.empty()) {
      window.RequestScreenshot(args.screenshot);
      shot = true;
    }
    if (clock && args.frameTime > 0.0f) clock->Advance(args.frameTime);
    auto start = std::chrono::steady_clock::now();
    app.RunFrame();
    if (args.reportFrameTimes)
      times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ++frame;
    if (args.frames > 0 && frame >= args.frames) break;
  }
  if (args.reportFrameTimes) {
    constexpr std::size_t kWarmUp = 30;
    // 61 samples leave 31, while 60 stay whole, so a short run still has something to summarise.
    if (times.size() > 2 * kWarmUp) times.erase(times.begin(), times.begin() + kWarmUp);
    FrameTimeSummary s = SummariseFrameTimes(std::move(times));
    std::printf("frame times: %d frames, median %.2f ms, p99 %.2f ms\n", s.frames, s.median * 1000.0, s.p99 * 1000.0);
    std::fflush(stdout);
  }
  // Reached without a frame limit, or when the run ended before its last counted frame.
  if (!args.screenshot.empty() && !shot) {
    std::string error;
    if (!window.SaveScreenshot(args.screenshot, &error)) {
      Log::Error("screenshot: " + error);
      return 1;
    }
    Log::Info("screenshot written to " + args.screenshot);
    return 0;
  }
  // The backend records a path only once its file is written, so a different one here counts as a
  // failure.
  if (shot && window.lastScreenshot() != args.screenshot) return 1;
  return 0;
}

}  // namespace host
