/*
 * Keeps debug lines in one static store shared by all callers: drawing appends to it, and EndFrame
 * ages the entries and drops the expired ones.
 */
#include "host/services/DebugLines.h"

#include <cmath>

#include "host/services/Log.h"

namespace host {

namespace {

struct LineStore {
  std::vector<DebugLine> lines;
  bool warnedFull = false;
};

LineStore& Store() {
  static LineStore store;
  return store;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void DebugLines::DrawLine(const Vec3& start, const Vec3& end, const Color& color, float duration, bool depthTest) {
  LineStore& s = Store();
  // A NaN or infinite end point has no place on screen.
  if (!Finite(start) || !Finite(end)) return;
  if (s.lines.size() >= MaxLines) {
    if (!s.warnedFull) {
      s.warnedFull = true;
      Log::Warning("DebugLines: too many lines without an end of frame; further lines are dropped");
    }
    return;
  }
  // A negative, NaN or infinite duration counts as 0, so the line lasts one frame.
  float d = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
  s.lines.push_back({start, end, color, d, depthTest});
}

void DebugLines::DrawRay(const Vec3& start, const Vec3& dir, const Color& color, float duration, bool depthTest) {
  DrawLine(start, start + dir, color, duration, depthTest);
}

const std::vector<DebugLine>& DebugLines::lines() { return Store().lines; }

void DebugLines::EndFrame(float frameDeltaSeconds) {
  LineStore& s = Store();
  float dt = std::isfinite(frameDeltaSeconds) && frameDeltaSeconds > 0.0f ? frameDeltaSeconds : 0.0f;
  std::size_t out = 0;
  for (std::size_t i = 0; i < s.lines.size(); ++i) {
    DebugLine& l = s.lines[i];
    // With 0.05 s left and frames of 0.02 s, a line goes to 0.03, 0.01 and then below zero, where
    // it is dropped. Survivors are moved forward in place and keep their order.
    l.remaining -= dt;
    if (l.remaining > 0.0f) s.lines[out++] = l;
  }
  s.lines.resize(out);
  // Allows one new warning per frame in which the store fills up.
  s.warnedFull = false;
}

void DebugLines::Clear() {
  Store().lines.clear();
  Store().warnedFull = false;
}

}  // namespace host
