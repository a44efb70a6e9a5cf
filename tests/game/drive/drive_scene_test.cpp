// The drive through the game's headless mode: the countdown and the result,
// banking a drift, the crash, the camera presets and the buttons that leave.
#include "GameFixture.h"

#include <cmath>

#include "game/packages/followcam/FollowCamera.h"
#include "game/packages/vehicle/CarController.h"
#include "host/physics/HostBody.h"
#include "host/scene/SceneObject.h"
#include "host/ui/UiRect.h"

namespace game::test {
namespace {

using vehicle::DriftCounters;

// Drives the two-minute countdown to its end for three totals, and compares the coins shown with
// the coins added to the stored balance. The two can differ: a total of 1110 shows 144 but raises
// the balance from 100 to 245.
TEST_F(GameTest, CountdownRunsOnRealTimeAndPaysTheCoinsAtZero) {
  struct Case {
    int total;
    const char* shown, *coins;
    int paid;
  } cases[] = {{1110, "1,110", "144", 145}, {1234, "1,234", "160", 160}, {0, "0", "0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    // Stored again for each case, so an earlier payment doesn't count in the next one.
    host::StoredSettings::SetInt("Coins", 100);
    StartDrive(1);
    Json start = Print("start");
    EXPECT_EQ(Text(start, "Timet"), "2 Min - 0 Sec");
    // Each second of the countdown resumes on the frame after it has passed.
    auto lines = Play(R"([{"wait": 1.05}, {"print": "one"}, {"press": "Pause"}, {"wait": 2.0}, {"print": "paused"}])");
    // Just over one second has passed, so 120 seconds have become 119. Two more waited out under
    // the pause make 117, which reads as 1 minute 57.
    EXPECT_EQ(Text(lines[0], "Timet"), "1 Min - 59 Sec");
    EXPECT_EQ(Text(lines[1], "Timet"), "1 Min - 57 Sec") << "the countdown runs on while paused";
    EXPECT_EQ(host::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Shows(lines[1], "PauseTitle"));
    // Paused to the end; the total is what the drive banked.
    DriftCounters::totalScore = c.total;
    // 117 seconds are left, and each may resume a frame late, which adds about two seconds at 60
    // frames per second. 124 covers both.
    lines = Play(R"([{"wait": 124.0}, {"print": "end"}])");
    const Json& end = lines[0];
    EXPECT_EQ(Text(end, "Timet"), "0 Min - 0 Sec");
    EXPECT_TRUE(Shows(end, "CompleteTitle"));
    EXPECT_EQ(Text(end, "ScoreCom"), c.shown);
    EXPECT_EQ(Text(end, "Coins"), c.coins);
    EXPECT_EQ(end["settings"]["Coins"], 100 + c.paid) << "the ceiling of the award is paid";
    EXPECT_FALSE(Shows(end, "SteerLeftIcon")) << "the driving controls are hidden";
    // The drive ended paused, at scale 0. The scale is static, so it is put back by hand before
    // the next case loads.
    host::Time::SetTimeScale(1.0f);
  }
  // The coins earned read beside their coin, not over it (gold on gold), and
  // below the score, which grows sideways with its digits.
  auto rect = [](const char* path) {
    return host::SceneObject::Find(std::string("Canvas/CompletePanel/ResultCard/") + path)
        ->GetComponent<host::UiRect>()->screenRect;
  };
  EXPECT_GE(rect("Coins").x, rect("CoinIcon").xMax());
  // Screen y grows upwards here: a top edge no higher than ScoreCom's y lies below the score.
  EXPECT_LE(rect("Coins").y + rect("Coins").height, rect("ScoreCom").y);
  EXPECT_LE(rect("CoinIcon").y + rect("CoinIcon").height, rect("ScoreCom").y);
  // Every car was braked by drag.
  for (host::Transform* car : host::SceneObject::Find("Cars")->transform().children())
    EXPECT_EQ(car->sceneObject().GetComponent<host::HostBody>()->drag, 3.0f);
}

// Sets the drift counters directly instead of driving, then asks for the banking, so that only its
// delay, sum and label are tested.
TEST_F(GameTest, DriftsAreBankedHalfASecondAfterTheyEnd) {
  StartDrive(1);
  // Below the label's threshold the drift is banked silently; above it the
  // banked value shows for 2 s.
  struct Case {
    // The banked value is current times multiplier, as in 700 x 2 = 1400. With 40 silent and 51
    // labelled, the cases sit on either side of the label's threshold.
    int current, multiplier, banked;
    const char* label;
  } cases[] = {{40, 1, 40, "<hidden>"}, {51, 1, 51, "+51"}, {700, 2, 1400, "+1,400"}};
  // Grows over the cases, 40, then 91, then 1491, because the drive is not reloaded between them.
  int total = 0;
  for (const Case& c : cases) {
    DriftCounters::currentScore = c.current;
    DriftCounters::multiplier = c.multiplier;
    DriftCounters::drifting = false;
    GamePlayScript::_instance->AddScoresIfStopDrifting();
    // The prints fall at about 0.45, 0.55 and 2.65 seconds: just before the half second, just
    // after it, and past the 2 seconds the label stays from then on.
    auto lines = Play(R"([{"wait": 0.45}, {"print": "before"}, {"wait": 0.1}, {"print": "banked"}, {"wait": 2.1}, {"print": "later"}])");
    EXPECT_EQ(lines[0]["drift"]["total"], total) << "not before half a second";
    total += c.banked;
    EXPECT_EQ(lines[1]["drift"]["total"], total);
    EXPECT_EQ(lines[1]["drift"]["current"], 0);
    EXPECT_EQ(lines[1]["drift"]["multiplier"], 1);
    EXPECT_EQ(Text(lines[1], "ScoreAdded"), c.label);
    EXPECT_FALSE(Shows(lines[2], "ScoreAdded"));
  }
  // A drift that starts again within the half second goes on unbanked.
  DriftCounters::currentScore = 300;
  GamePlayScript::_instance->AddScoresIfStopDrifting();
  // Set after the banking was asked for but before its half second is over. The pending banking
  // must then leave both the current 300 and the total of 1491 alone.
  DriftCounters::drifting = true;
  auto lines = Play(R"([{"wait": 0.6}, {"print": "on"}])");
  EXPECT_EQ(lines[0]["drift"]["current"], 300);
  EXPECT_EQ(lines[0]["drift"]["total"], total);
}

// Needs the real physics and the first track's shape, as the waits are timed to reach the first
// bend. A change to the car's handling or to that track can move the slide and call for new
// timings.
TEST_F(GameTest, AScriptedDriftOnTrackOneScoresAndBanksWhenItEnds) {
  StartDrive(1);
  // Full throttle down the straight, a flick of the handbrake into the first
  // (left) bend, a dab of counter-steer, then brakes until the car stops.
  auto lines = Play(R"([
    {"key": "up", "down": true}, {"wait": 4.6}, {"print": "straight"},
    {"key": "left", "down": true}, {"key": "space", "down": true}, {"wait": 0.3}, {"key": "space", "down": false},
    {"wait": 0.15}, {"key": "left", "down": false}, {"key": "right", "down": true}, {"wait": 0.25},
    {"key": "right", "down": false}, {"print": "sliding"}, {"wait": 0.4}, {"print": "held"},
    {"key": "up", "down": false}, {"key": "right", "down": true}, {"key": "down", "down": true}, {"wait": 0.8},
    {"key": "right", "down": false}, {"wait": 1.0}, {"key": "down", "down": false}, {"print": "ending"},
    {"wait": 2.5}, {"print": "banked"}])");
  // The printed lines come in script order: 0 straight, 1 sliding, 2 held, 3 ending, 4 banked.
  EXPECT_FALSE(lines[0]["drift"]["drifting"].get<bool>()) << "no drift down the straight";
  EXPECT_GT(lines[0]["speed"].get<double>(), 20.0);
  EXPECT_TRUE(lines[1]["drift"]["drifting"].get<bool>());
  EXPECT_GT(lines[1]["drift"]["current"].get<int>(), 0);
  EXPECT_GT(lines[2]["drift"]["current"].get<int>(), lines[1]["drift"]["current"].get<int>());
  // The angle is signed by the side the car slides to, so only its size is compared.
  EXPECT_GT(std::fabs(lines[2]["car"]["driftAngle"].get<double>()), 20.0) << "sideways";
  int peak = lines[3]["drift"]["current"].get<int>();
  EXPECT_GT(peak, 300);
  // Integer division gives one step for each full 300 points: a peak of 650 makes a multiplier of
  // 2, and 599 still makes 1.
  EXPECT_EQ(lines[3]["drift"]["multiplier"].get<int>(), std::max(1, peak / 300));
  const Json& banked = lines[4];
  EXPECT_FALSE(banked["drift"]["drifting"].get<bool>());
  EXPECT_EQ(banked["drift"]["current"], 0);
  int total = banked["drift"]["total"].get<int>();
  // Not an equality, because the drift may go on scoring after the "ending" print and the
  // multiplier is applied when it is banked.
  EXPECT_GE(total, peak) << "the drift went into the total";
  // This drift is the first one banked in the run, so the label's value and the total are the same
  // number.
  EXPECT_EQ(Text(banked, "ScoreAdded"), "+" + FormatN0(total));
  EXPECT_EQ(Text(banked, "BadLuckTxt"), "<hidden>") << "no crash on the way";
}

TEST_F(GameTest, HittingABarrierDuringADriftLosesIt) {
  StartDrive(1);
  // Into the right-hand barrier of the start straight while sliding.
  auto lines = Play(R"([
    {"key": "up", "down": true}, {"wait": 2.6},
    {"key": "right", "down": true}, {"key": "space", "down": true}, {"wait": 0.3}, {"key": "space", "down": false},
    {"wait": 0.5}, {"print": "sliding"}, {"wait": 1.0}, {"print": "crashed"}])");
  int current = lines[0]["drift"]["current"].get<int>();
  // Without a drift under way, a total of 0 after the crash would prove nothing.
  ASSERT_GT(current, 50);
  const Json& crash = lines[1];
  EXPECT_TRUE(CollisionDetection::isCollided);
  EXPECT_EQ(crash["drift"]["total"], 0) << "the lost drift adds nothing";
  std::string shown = Text(crash, "BadLuckTxt");
  ASSERT_NE(shown, "<hidden>");
  EXPECT_EQ(shown[0], '+');
  // Dropping the plus sign leaves the number. The drift can still grow between the "sliding" print
  // and the impact, so the label may show more than the earlier reading.
  EXPECT_GE(std::stoi(shown.substr(1)), current) << "the crash label shows the drift that was lost";
}

TEST_F(GameTest, AStoredLevelThatIsNoTrackDrivesTheFirstOne) {
  StartDrive(1);
  // The reference run on track 1. The clock is manual, so the same steps must end at exactly the
  // same position, and no tolerance is given below.
  const Json first = Play(R"([{"wait": 1.0}, {"print": "first"}])").at(0);
  // One below the first level, one above the eighth, and a negative one.
  for (int level : {0, 9, -3}) {
    SCOPED_TRACE(level);
    StartDrive(level);
    EXPECT_TRUE(host::SceneObject::Find("Tracks")->transform().GetChild(0)->sceneObject().activeSelf());
    const Json line = Play(R"([{"wait": 1.0}, {"print": "damaged"}])").at(0);
    EXPECT_EQ(line["car"]["wheelsOnGround"], 4) << "the car stands on track 1, it does not fall";
    EXPECT_EQ(line["car"]["position"], first["car"]["position"]);
  }
}

TEST_F(GameTest, CameraPresetsTurnRoundAndTheButtonsLeaveTheDrive) {
  StartDrive(1);
  auto* cam = host::SceneObject::FindObjectOfType<followcam::FollowCamera>();
  ASSERT_NE(cam, nullptr);
  GamePlayScript* game = GamePlayScript::_instance.get();
  EXPECT_FLOAT_EQ(host::Time::fixedDeltaTime(), 1.0f / 60.0f) << "one physics step per frame while driving";
  std::vector<host::Vec3> offsets;
  // The drive starts on preset 1, so the presses give 2, 3, 4 and then 1 again.
  for (int i = 0; i < 4; ++i) {
    Json line = Play(R"([{"press": "CamChange"}, {"print": "cam"}])").at(0);
    offsets.push_back(cam->offset);
    EXPECT_EQ(line["car"]["cam"], i == 3 ? 1 : i + 2);
  }
  EXPECT_EQ(offsets[0], game->Cam2);
  EXPECT_EQ(offsets[2], game->Cam4);
  EXPECT_EQ(offsets[3], game->Cam1) << "four presses come back to the first";

  // Replay is pressed while paused, so the scale of 1 checked below shows that the pause does not
  // outlive the reload. From here on the game and cam pointers belong to the replaced scene, which
  // is why the code further down fetches _instance again.
  auto lines = Play(R"([{"press": "Pause"}, {"press": "Replay"}, {"wait": 0.1}, {"print": "replayed"}])");
  EXPECT_EQ(lines[0]["scene"], "Game");
  // The scene is called "Game" before and after, so its name can't show a reload. The load event
  // can.
  bool reloaded = false;
  for (const auto& e : lines[0]["events"]) reloaded = reloaded || e == "scene:Game";
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(host::Time::timeScale(), 1.0f);

  // At the result panel, "Next" goes to the menu, which opens at the garage once.
  GamePlayScript::_instance->StopTimer();
  lines = Play(R"([{"press": "Next"}, {"wait": 0.2}, {"print": "menu"}])");
  EXPECT_EQ(lines[0]["scene"], "Menu");
  EXPECT_EQ(lines[0]["settings"]["LevelSel"], 0) << "the menu read it and cleared it";
  bool garage = false;
  // Matches part of each entry, so the panel is found wherever it stands in the hierarchy.
  for (const auto& a : lines[0]["active"]) garage = garage || a.get<std::string>().find("CarSelectionPanel") != std::string::npos;
  EXPECT_TRUE(garage);
  EXPECT_FLOAT_EQ(host::Time::fixedDeltaTime(), app->project().fixedDeltaTime) << "the project's step again";
}

}  // namespace
}  // namespace game::test
