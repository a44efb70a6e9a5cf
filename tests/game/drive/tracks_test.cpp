// Every track: the chosen car starts on its start marker, on the road, and an
// autopilot following the centre line drives it through the first corners
// without falling through anything or leaving the road.
#include "GameFixture.h"

#include <cmath>

#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarInput.h"
#include "game/packages/vehicle/CarWheel.h"
#include "game/tracks/TrackBuilder.h"
#include "host/math/Mathf.h"
#include "host/scene/SceneObject.h"

namespace game::test {
namespace {

// Levels count from 1 but the children of Tracks and TrackPositions from 0, hence level - 1. Each
// track is paired with a different car, so one pass over the tracks also drives all eight cars.
TEST_F(GameTest, EveryTrackStartsOnItsMarkerAndDrivesThroughItsFirstCorners) {
  for (int level = 1; level <= 8; ++level) {
    SCOPED_TRACE("track " + std::to_string(level));
    int car = (level - 1) % 8;
    StartDrive(level, car);
    GamePlayScript* game = GamePlayScript::_instance.get();
    ASSERT_NE(game, nullptr);
    host::SceneObject* carObject = game->ActiveCar();
    ASSERT_NE(carObject, nullptr);
    auto* track = game->Tracks->transform().GetChild(level - 1)->sceneObject().GetComponent<TrackBuilder>();
    ASSERT_TRUE(track && track->built());
    ASSERT_TRUE(track->sceneObject().activeSelf());
    host::Vec3 marker = game->TrackPositions->transform().GetChild(level - 1)->position();
    EXPECT_LT((carObject->transform().position() - marker).magnitude(), 0.1f) << "on the start marker";

    auto* controller = carObject->GetComponent<vehicle::CarController>();
    carObject->GetComponent<vehicle::CarInput>()->SetEnabled(false);  // the autopilot drives
    // Half a second lets the car settle on its suspension before its wheels are counted.
    Play(R"([{"wait": 0.5}])");
    int grounded = 0;
    for (vehicle::CarWheel* w : controller->wheels()) grounded += w->grounded ? 1 : 0;
    EXPECT_EQ(grounded, 4) << "standing on the road";

    // Pure pursuit of a point on the centre line ahead, at a moderate pace.
    const auto& samples = track->samples();
    std::size_t nearest = 0;
    float travelled = 0.0f, lowest = 1e9f;
    int airborne = 0, frames = 0;
    host::Vec3 last = carObject->transform().position();
    // 60 * 25 frames are 25 seconds, so covering 320 units takes an average of 12.8 units per
    // second. A stuck car runs out of frames and fails the distance check instead of looping for
    // good.
    for (; frames < 60 * 25 && travelled < 320.0f; ++frames) {
      host::Vec3 p = carObject->transform().position();
      // Steps forward only, at most 20 samples a frame, and stops once the next sample is farther
      // away. Searching the whole track could jump to another stretch that passes close by. The
      // index wraps, as the track is a loop.
      for (std::size_t k = 0; k < 20; ++k) {  // move the nearest sample on
        std::size_t next = (nearest + 1) % samples.size();
        if ((samples[next].position - p).sqrMagnitude() > (samples[nearest].position - p).sqrMagnitude()) break;
        nearest = next;
      }
      // The aim point moves on with speed: at 16 it lies 9 + 8 = 17 samples ahead.
      std::size_t ahead = (nearest + 9 + std::size_t(controller->speed * 0.5f)) % samples.size();
      host::Vec3 to = samples[ahead].position - p;
      host::Vec3 f = carObject->transform().forward();
      // Signed angle in the ground plane from the car's heading to the aim point. Facing +z with
      // the point towards +x it is negative, so the minus sign below turns that into positive
      // steer. An angle of -10 gives 0.4, and 25 degrees or more gives full lock.
      float angle = std::atan2(f.x * to.z - f.z * to.x, f.x * to.x + f.z * to.z) * host::Mathf::Rad2Deg;
      vehicle::DriveInput in;
      in.steer = std::clamp(-angle / 25.0f, -1.0f, 1.0f);
      // Full throttle below 15, a light 0.2 from there on, and half brake on top of it above 19,
      // which holds the speed roughly between the two.
      in.throttle = controller->speed < 15.0f ? 1.0f : 0.2f;
      in.brake = controller->speed > 19.0f ? 0.5f : 0.0f;
      controller->input = in;
      runner->Frame();
      host::Vec3 now = carObject->transform().position();
      // A NaN position would make travelled NaN and end the loop quietly, so it is caught here.
      ASSERT_TRUE(std::isfinite(now.x) && std::isfinite(now.y) && std::isfinite(now.z));
      travelled += (now - last).magnitude();
      last = now;
      // Measured against the road's height at the nearest sample, so hills don't count as sinking.
      lowest = std::min(lowest, now.y - samples[nearest].position.y);
      int down = 0;
      for (vehicle::CarWheel* w : controller->wheels()) down += w->grounded ? 1 : 0;
      // Counts the frames with fewer than two wheels down. A few are tolerated for bumps.
      airborne += down < 2 ? 1 : 0;
    }
    EXPECT_GE(travelled, 320.0f) << "it kept going";
    EXPECT_GT(lowest, -0.5f) << "it never sank below the road";
    EXPECT_LT(airborne, 10) << "its wheels stayed on the road";
    host::Vec3 p = carObject->transform().position();
    EXPECT_LT((samples[nearest].position - p).magnitude(), track->halfWidth()) << "still between the barriers";
  }
}

}  // namespace
}  // namespace game::test
