#pragma once
// The world's state as on-screen text: every frame an update line with the
// body and contact counts and the profiler's lines, and an event line
// whenever a body goes to sleep or wakes. It times the fixed-step hooks (the
// world's pass among them) as the profiler block "Fixed step" and closes a
// profiler window every `profileWindow` seconds of real time. It uses the
// scene's SVGUI and SVProfiler, adding them to its own object when the scene
// has none.
#include <string>
#include <utility>
#include <vector>

#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/Object.h"

namespace SV {

class SVGUI;
class SVProfiler;

class SVDebugOverlay : public host::Component {
  HOST_COMPONENT(SVDebugOverlay)

 public:
  static constexpr const char* STEP_BLOCK = "Fixed step";

  // Settings
  bool showBodies = true;
  bool showProfiler = true;
  bool reportSleep = true;
  float profileWindow = 1.0f;  // seconds of real time per profiler window
  float eventDuration = 3.0f;  // seconds a sleep or wake line stays
  host::Color textColor = host::Color::white();
  host::Color eventColor{1.0f, 0.85f, 0.3f, 1.0f};

  void OnStart() override;
  void OnFixedStep() override;
  void OnFrame() override;

 private:
  host::Routine EndStepBlock();
  bool FindServices();
  void ReportSleepChanges();

  SVGUI* gui_ = nullptr;
  SVProfiler* profiler_ = nullptr;
  double windowStart_ = 0.0;
  std::vector<std::string> profilerLines_;
  std::string line_, scratch_;
  // Awake state of each body seen last frame, sorted by instance id.
  std::vector<std::pair<host::InstanceId, bool>> awake_, awakeScratch_;
};

}  // namespace SV
