// The car on a flat ground: it settles on its springs, accelerates through
// the gears, turns, brakes, and slides into a drift that the counter-steer
// holds.
#include "DriveFixture.h"

namespace vehicle::test {
namespace {

TEST_F(DriveTest, Explore) {
  Build();
  Drive(1.0f, [](float) { return Pedals(0); }, "rest");
  Drive(5.0f, [](float) { return Pedals(1); }, "accel");
  float t0 = elapsed;
  Drive(0.5f, [&](float t) { return Pedals(0.5f, 1.0f, 0, t < t0 + 0.35f); }, "hb");
  Drive(8.0f, [&](float) {
    float beta = -car->driftAngle;
    float steer = std::clamp((30.0f - beta) / 30.0f, -1.0f, 1.0f);
    float throttle = std::clamp(0.9f - (beta - 30.0f) / 30.0f, 0.2f, 1.0f);
    return Pedals(throttle, steer);
  }, "hold");
}

}  // namespace
}  // namespace vehicle::test
