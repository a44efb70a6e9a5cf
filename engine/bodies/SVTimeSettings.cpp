/*
 * Pushes step lengths and time scales held by a scene component into the host's clock. OnCreate
 * repairs the values, OnStart hands over the fixed step and OnFrame hands over all three settings
 * again, so a field changed at run time takes effect at the next frame. ApplyBeforeFirstPass does
 * part of this early, and writes into the components too, because OnFrame would otherwise put
 * their old values back.
 */
#include "engine/bodies/SVTimeSettings.h"

#include <cmath>

#include <algorithm>
#include <string>

#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/services/Log.h"
#include "host/time/Time.h"

namespace SV {

HOST_DEFINE_COMPONENT(SVTimeSettings, "SV.SVTimeSettings") {
  // The host's own bounds: a step beyond them would hang the frame loop.
  t.Field("fixedDeltaTime", &SVTimeSettings::fixedDeltaTime,
          host::InRange(host::Time::kMinFixedDeltaTime, host::Time::kMaxFixedDeltaTime));
  t.Field("maximumAllowedTimeStep", &SVTimeSettings::maximumAllowedTimeStep,
          host::InRange(host::Time::kMinFixedDeltaTime, host::Time::kMaxMaximumDeltaTime));
  t.Field("timeScale", &SVTimeSettings::timeScale, host::InRange(0, host::Time::kMaxTimeScale));
  t.Field("timeScaleScaler", &SVTimeSettings::timeScaleScaler, host::InRange(0, host::Time::kMaxTimeScale));
}

// Scene values are checked once, so a bad one warns once instead of every frame.
void SVTimeSettings::OnCreate() {
  // Infinity would pass the comparison with zero, so finiteness is tested separately; NaN fails
  // both.
  auto positive = [](float& v, float fallback, const char* name) {
    if (std::isfinite(v) && v > 0.0f) return;
    host::Log::Warning(std::string("SVTimeSettings: ") + name + " must be a positive number; using " +
                       std::to_string(fallback));
    v = fallback;
  };
  positive(fixedDeltaTime, 0.02f, "fixedDeltaTime");
  positive(maximumAllowedTimeStep, 0.02f, "maximumAllowedTimeStep");
  // Zero passes here, unlike above. The replacement 1 is neutral in the product that OnFrame
  // forms.
  auto nonNegative = [](float& v, const char* name) {
    if (std::isfinite(v) && v >= 0.0f) return;
    host::Log::Warning(std::string("SVTimeSettings: ") + name + " must not be negative; using 1");
    v = 1.0f;
  };
  nonNegative(timeScale, "timeScale");
  nonNegative(timeScaleScaler, "timeScaleScaler");
}

// The host refuses invalid values (zero or negative steps, negative scales) with a warning.
void SVTimeSettings::OnStart() { host::Time::SetFixedDeltaTime(fixedDeltaTime); }

void SVTimeSettings::OnFrame() {
  host::Time::SetFixedDeltaTime(fixedDeltaTime);
  host::Time::SetMaximumDeltaTime(maximumAllowedTimeStep);
  // Scales of 0.5 and 0.5 give 0.25; a zero in either gives 0.
  host::Time::SetTimeScale(timeScale * timeScaleScaler);
}

void SVTimeSettings::ApplyBeforeFirstPass(float dt) {
  for (SVTimeSettings* ts : host::SceneObject::FindObjectsOfType<SVTimeSettings>(true)) {
    if (dt > 0.0f) ts->fixedDeltaTime = dt;
    // With dt 0.05 and a maximum of 0.02, the maximum rises to 0.05.
    ts->maximumAllowedTimeStep = std::max(ts->maximumAllowedTimeStep, ts->fixedDeltaTime);
    host::Time::SetFixedDeltaTime(ts->fixedDeltaTime);
  }
  // Covers a scene without such a component, where the loop sets nothing.
  if (dt > 0.0f) host::Time::SetFixedDeltaTime(dt);
  host::Time::SetMaximumDeltaTime(std::max(host::Time::maximumDeltaTime(), host::Time::fixedDeltaTime()));
}

}  // namespace SV
