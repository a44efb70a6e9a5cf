/*
 * Exercises the static store of debug lines: drawing calls append to it, lines() exposes it, and
 * EndFrame takes frame time off each line and drops those that have expired. The tests also cover
 * input that must not be stored and the limit on how many lines are held.
 */
#include "host/services/DebugLines.h"

#include <gtest/gtest.h>

#include <limits>

#include "host/services/Log.h"

namespace host {
namespace {

// The store is static and shared by all tests, so it is emptied on both sides of each one; the
// exact sizes expected below depend on that.
class DebugLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { DebugLines::Clear(); }
  void TearDown() override { DebugLines::Clear(); }
};

TEST_F(DebugLinesTest, RecordsLinesAndRays) {
  DebugLines::DrawLine({1, 2, 3}, {4, 5, 6}, Color::red(), 0.0f, false);
  // The second argument is an offset from the start, not an end point: {1, 0, 0} plus {0, 2, 0}
  // gives the end (1, 2, 0).
  DebugLines::DrawRay({1, 0, 0}, {0, 2, 0}, Color::blue());
  const auto& lines = DebugLines::lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start, Vec3(1, 2, 3));
  EXPECT_EQ(lines[0].end, Vec3(4, 5, 6));
  EXPECT_EQ(lines[0].color, Color::red());
  EXPECT_FALSE(lines[0].depthTest);
  EXPECT_EQ(lines[1].end, Vec3(1, 2, 0));
  EXPECT_EQ(lines[1].color, Color::blue());
}

TEST_F(DebugLinesTest, LinesLiveForTheirDurationInFrameTime) {
  DebugLines::DrawLine({}, {1, 0, 0}, Color::white(), 0.0f);   // this frame only
  DebugLines::DrawLine({}, {0, 1, 0}, Color::white(), 0.5f);   // half a second
  DebugLines::DrawLine({}, {0, 0, 1}, Color::white(), -1.0f);  // negative: this frame only
  // NaN compares false with everything, so a naive expiry test could keep this line forever; it
  // must go after one frame like the zero and negative ones.
  DebugLines::DrawLine({}, {0, 0, 2}, Color::white(), std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(DebugLines::lines().size(), 4u);

  // The 0.5 s line has 0.3 s left after this call, 0.1 s after the next 0.2 s frame, and is gone
  // after the third.
  DebugLines::EndFrame(0.2f);
  ASSERT_EQ(DebugLines::lines().size(), 1u);
  EXPECT_EQ(DebugLines::lines()[0].end, Vec3(0, 1, 0));
  DebugLines::EndFrame(0.0f);  // a paused frame does not age it
  DebugLines::EndFrame(0.2f);
  EXPECT_EQ(DebugLines::lines().size(), 1u);
  DebugLines::EndFrame(0.2f);  // 0.6 s have passed
  EXPECT_TRUE(DebugLines::lines().empty());
}

TEST_F(DebugLinesTest, NonFiniteEndPointsAreNotRecorded) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  DebugLines::DrawLine({nan, 0, 0}, {1, 1, 1});
  DebugLines::DrawLine({0, 0, 0}, {0, inf, 0});
  // The start is finite here; it is the computed end that becomes NaN, so rays need the check as
  // well.
  DebugLines::DrawRay({0, 0, 0}, {0, 0, nan});
  EXPECT_TRUE(DebugLines::lines().empty());
}

TEST_F(DebugLinesTest, StopsGrowingWhenFramesNeverEnd) {
  Log::SetEchoToStderr(false);
  int warnings = 0;
  ScopedLogSubscription s([&](const std::string&, const std::string&, LogType t) { warnings += t == LogType::Warning; });
  // Ten lines more than fit: the surplus is dropped and the warning comes once, not ten times.
  for (std::size_t i = 0; i < DebugLines::MaxLines + 10; ++i) DebugLines::DrawLine({}, {1, 0, 0});
  EXPECT_EQ(DebugLines::lines().size(), DebugLines::MaxLines);
  EXPECT_EQ(warnings, 1);
  // The default duration is a single frame, so one EndFrame empties even a full store.
  DebugLines::EndFrame(0.016f);
  EXPECT_TRUE(DebugLines::lines().empty());
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace host
