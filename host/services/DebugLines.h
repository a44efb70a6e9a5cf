#pragma once
// Debug lines recorded during a frame and shown by whichever backend draws.
// A line with duration 0 lives for the frame it was drawn in; a positive
// duration keeps it for that many seconds of frame time.
//
// Frame loop: the backend reads lines() when it renders, then the loop calls
// EndFrame(frameDeltaSeconds) to age the lines and drop the expired ones.
#include <cstddef>
#include <vector>

#include "host/math/Color.h"
#include "host/math/Vec3.h"

namespace host {

struct DebugLine {
  Vec3 start;
  Vec3 end;
  Color color;
  float remaining = 0.0f;  // seconds left after the current frame
  bool depthTest = true;
};

class DebugLines {
 public:
  // Bound on the stored lines, so a loop that never ends its frames cannot
  // grow without limit; further lines are dropped with one warning.
  static constexpr std::size_t MaxLines = 1u << 20;

  static void DrawLine(const Vec3& start, const Vec3& end, const Color& color = Color::white(),
                       float duration = 0.0f, bool depthTest = true);
  // A line from start to start + dir.
  static void DrawRay(const Vec3& start, const Vec3& dir, const Color& color = Color::white(),
                      float duration = 0.0f, bool depthTest = true);

  static const std::vector<DebugLine>& lines();
  // Ages every line by the frame's duration and removes those whose time ran
  // out (all zero-duration lines).
  static void EndFrame(float frameDeltaSeconds);
  static void Clear();
};

}  // namespace host
