/*
 * Turns world and profiler state into text lines that are posted again each frame. OnFixedStep
 * opens the step block and the EndStepBlock routine closes it once the step's hooks have run.
 * OnFrame posts its lines with zero duration, so each lasts one frame, and rebuilds the profiler
 * text only when a window closes, repeating the kept lines in between. Without a world the
 * profiler lines still appear, but no body counts or sleep events.
 */
#include "engine/debug/SVDebugOverlay.h"

#include <algorithm>
#include <cstdio>

#include "engine/bodies/SVRigidbody.h"
#include "engine/core/SVEngine.h"
#include "engine/debug/SVGUI.h"
#include "engine/debug/SVProfiler.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVDebugOverlay, "SV.SVDebugOverlay") {
  t.Field("showBodies", &SVDebugOverlay::showBodies);
  t.Field("showProfiler", &SVDebugOverlay::showProfiler);
  t.Field("reportSleep", &SVDebugOverlay::reportSleep);
  t.Field("profileWindow", &SVDebugOverlay::profileWindow);
  t.Field("eventDuration", &SVDebugOverlay::eventDuration);
  t.Field("textColor", &SVDebugOverlay::textColor);
  t.Field("eventColor", &SVDebugOverlay::eventColor);
  // Before the world, so that the step block spans its pass.
  t.Order(-2000);
}

bool SVDebugOverlay::FindServices() {
  // Looked up after every OnCreate of the scene has run, so that the scene's
  // own instances are found rather than doubled.
  if (!gui_ || gui_->IsDestroying()) gui_ = SVGUI::Instance();
  if (!gui_) gui_ = sceneObject().AddComponent<SVGUI>();
  if (!profiler_ || profiler_->IsDestroying()) profiler_ = SVProfiler::Instance();
  if (!profiler_) profiler_ = sceneObject().AddComponent<SVProfiler>();
  return gui_ && profiler_;
}

void SVDebugOverlay::OnStart() {
  FindServices();
  windowStart_ = host::Time::realtimeSinceStartupAsDouble();
  StartRoutine(EndStepBlock());
}

void SVDebugOverlay::OnFixedStep() {
  if (profiler_) profiler_->Begin(STEP_BLOCK);
}

// Resumes after the fixed-step hooks of every step.
host::Routine SVDebugOverlay::EndStepBlock() {
  for (;;) {
    co_await host::NextFixedStep{};
    // End measures from the latest Begin, so closing a step that opened no block would add the
    // time since an older step and count a call.
    if (profiler_ && enabled()) profiler_->End(STEP_BLOCK);
  }
}

void SVDebugOverlay::OnFrame() {
  if (!FindServices()) return;
  const SVEngine* world = SVEngine::Instance();
  if (showBodies && world) {
    int awake = 0, asleep = 0;
    for (const SVRigidbody* b : world->Bodies()) (b->autoEnabled() ? awake : asleep) += 1;
    char buf[128];
    std::snprintf(buf, sizeof buf, "tick %d: %d bodies awake, %d asleep, %d contacts", world->PassCount(), awake,
                  asleep, world->ContactCount());
    line_.assign(buf);
    gui_->AddTextU(line_, textColor, 0.0f);
  }
  if (reportSleep && world) ReportSleepChanges();

  const double now = host::Time::realtimeSinceStartupAsDouble();
  if (now - windowStart_ >= double(profileWindow)) {
    // Update moves the running totals into the last-window values that BuildString reads, so it
    // must come first.
    profiler_->Update();
    windowStart_ = now;
    std::size_t n = 0;
    for (const auto& [name, block] : profiler_->blocks) {
      block->BuildString(scratch_);
      // Strings from the last window are overwritten in place: with one kept line and two blocks,
      // the first is reused and one is appended.
      if (n == profilerLines_.size()) profilerLines_.emplace_back();
      profilerLines_[n++].assign(scratch_);
    }
    profilerLines_.resize(n);
  }
  if (showProfiler)
    for (const std::string& l : profilerLines_) gui_->AddTextU(l, textColor, 0.0f);
}

// Compares each body's flag with the one stored for its id at the previous call. A body with no
// stored entry is only recorded, so the first call reports nothing.
void SVDebugOverlay::ReportSleepChanges() {
  awakeScratch_.clear();
  for (const SVRigidbody* b : SVEngine::Instance()->Bodies()) {
    const host::InstanceId id = b->GetInstanceID();
    const bool awake = b->autoEnabled();
    auto it = std::lower_bound(awake_.begin(), awake_.end(), id,
                               [](const auto& entry, host::InstanceId key) { return entry.first < key; });
    if (it != awake_.end() && it->first == id && it->second != awake)
      gui_->AddTextE(b->sceneObject().name + (awake ? " woke up" : " went to sleep"), eventColor, eventDuration);
    awakeScratch_.emplace_back(id, awake);
  }
  // The binary search in the next call needs id order, which the world's body list need not have.
  std::sort(awakeScratch_.begin(), awakeScratch_.end());
  std::swap(awake_, awakeScratch_);
}

}  // namespace SV
