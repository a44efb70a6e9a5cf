#pragma once
// Command-line options shared by the windowed programs, and their frame loop.
//
//   --frames N          run N frames, then quit (time advances 1/60 s per frame)
//   --screenshot PATH   write the last frame to a PNG file (with --frames, the Nth)
//   --width W --height H  window size in points
//   --hidden            no visible window
//   --fullscreen        start in full screen
//   --no-vsync, --no-audio
//   --quality low|medium|high   renderer cost (see RenderQuality)
//   --report-frame-times  print the median and 99th-percentile frame time at the end
#include <string>
#include <vector>

#include "host/window/WindowBackend.h"

namespace host {

class Application;
class ManualClock;

struct WindowArgs {
  WindowOptions window;
  int frames = -1;          // < 0: until the window closes
  std::string screenshot;   // empty: none
  float frameTime = 0.0f;   // > 0: each frame advances a manual clock by this much
  bool qualityGiven = false;  // --quality was on the command line (window.quality holds it)
  bool reportFrameTimes = false;

  // Reads the options above out of argv; the rest (program name excluded)
  // goes to rest. False with a message for a bad or incomplete option.
  static bool Parse(int argc, char** argv, WindowArgs& out, std::vector<std::string>& rest, std::string& error);
};

// Runs frames until the window closes, the application quits or args.frames
// have run; with a clock given and args.frameTime > 0 the clock is advanced
// by frameTime before every frame. Writes args.screenshot after the last
// frame (or at exit). Returns 0, or 1 when the screenshot failed.
// With args.reportFrameTimes, prints one line to standard output:
//   frame times: N frames, median X ms, p99 Y ms
// measured in real time over whole frames (hooks, physics, drawing and
// presenting), leaving out the first 30 frames of a run longer than 60 frames
// (shader compilation and first uploads are loading, not drawing).
int RunWindowed(Application& app, WindowBackend& window, const WindowArgs& args, ManualClock* clock = nullptr);

// Median and 99th percentile (nearest rank) of a list of durations.
struct FrameTimeSummary {
  int frames = 0;
  double median = 0.0;
  double p99 = 0.0;
};
FrameTimeSummary SummariseFrameTimes(std::vector<double> seconds);

}  // namespace host
