/*
 * Runs one drive from spawn to payout. OnCreate publishes the component as the drift listener,
 * OnStart places the track, car and camera and starts the countdown routine, and OnFrame copies
 * the shared drift counters into the labels. Points move from the current score to the total in
 * CheckForDrift, or are wiped by CollisionDetection on a barrier hit. When the countdown reaches
 * zero, StopTimer turns the total into stored coins. The counters and several scores are static,
 * so they are not tied to one instance, and OnDestroy must undo what OnCreate registered.
 */
#include "game/GamePlayScript.h"

#include <cmath>

#include "game/MainMenuScript.h"
#include "game/RunLog.h"
#include "game/packages/ads/Ads.h"
#include "game/packages/followcam/FollowCamera.h"
#include "game/packages/vehicle/CarController.h"
#include "game/packages/vehicle/CarWheel.h"
#include "host/app/Application.h"
#include "host/media/MeshDisplay.h"
#include "host/physics/HostBody.h"
#include "host/physics/HostCollision.h"
#include "host/scene/ComponentType.h"
#include "host/services/Log.h"
#include "host/services/StoredSettings.h"
#include "host/time/Time.h"

namespace game {

using host::StoredSettings;
using vehicle::DriftCounters;

host::Ref<GamePlayScript> GamePlayScript::_instance;
int GamePlayScript::DriftScore = 0;
int GamePlayScript::BadLuckScore = 0;
int GamePlayScript::TotalScoreCom = 0;
int GamePlayScript::Timert = 0;
bool CollisionDetection::isCollided = false;

HOST_DEFINE_COMPONENT(GamePlayScript, "game.GamePlayScript") {
  t.Field("MultiplyBy", &GamePlayScript::MultiplyBy);
  t.Field("DriftFactor", &GamePlayScript::DriftFactor);
  t.Field("Cars", &GamePlayScript::Cars);
  t.Field("Tracks", &GamePlayScript::Tracks);
  t.Field("TrackPositions", &GamePlayScript::TrackPositions);
  t.Field("PausePanel", &GamePlayScript::PausePanel);
  t.Field("CompletePanel", &GamePlayScript::CompletePanel);
  t.Field("LoadingPanel", &GamePlayScript::LoadingPanel);
  t.Field("ControlsCanvas", &GamePlayScript::ControlsCanvas);
  t.Field("Score", &GamePlayScript::Score);
  t.Field("TotalScore", &GamePlayScript::TotalScore);
  t.Field("MultiplyingFactor", &GamePlayScript::MultiplyingFactor);
  t.Field("BadLuckTxt", &GamePlayScript::BadLuckTxt);
  t.Field("ScoreAdded", &GamePlayScript::ScoreAdded);
  t.Field("Coins", &GamePlayScript::Coins);
  t.Field("ScoreCom", &GamePlayScript::ScoreCom);
  t.Field("isPlaying", &GamePlayScript::isPlaying);
  t.Field("Timet", &GamePlayScript::Timet);
  t.Field("Click", &GamePlayScript::Click);
  t.Field("camAudioListener", &GamePlayScript::camAudioListener);
  t.Field("FollowCamera", &GamePlayScript::FollowCamera);
  t.Field("Cam1", &GamePlayScript::Cam1);
  t.Field("Cam2", &GamePlayScript::Cam2);
  t.Field("Cam3", &GamePlayScript::Cam3);
  t.Field("Cam4", &GamePlayScript::Cam4);
  t.Field("CarBody", &GamePlayScript::CarBody);
  t.Field("Black", &GamePlayScript::Black);
  t.Field("Yellow", &GamePlayScript::Yellow);
  t.Field("Red", &GamePlayScript::Red);
  t.Field("White", &GamePlayScript::White);
  t.Field("Blue", &GamePlayScript::Blue);
  t.Field("Green", &GamePlayScript::Green);
  t.Field("Purple", &GamePlayScript::Purple);
  t.Field("Pink", &GamePlayScript::Pink);
  t.Field("Orange", &GamePlayScript::Orange);
  t.Field("Grey", &GamePlayScript::Grey);
  // BadLuckOff, ScoreAddedOff and SceneChange are reached through Invoke by string, so the names
  // here and in those calls have to change together.
  t.Method("BtnArgs", &GamePlayScript::BtnArgs);
  t.Method("BadLuckOff", &GamePlayScript::BadLuckOff);
  t.Method("ScoreAddedOff", &GamePlayScript::ScoreAddedOff);
  t.Method("SceneChange", &GamePlayScript::SceneChange);
}

HOST_DEFINE_COMPONENT(CollisionDetection, "game.CollisionDetection") {}

std::string FormatN0(double value) {
  // Infinity and NaN cannot be converted to an integer, so they print as "0".
  if (!std::isfinite(value)) return "0";
  double r = std::round(value);  // halves away from zero
  bool negative = r < 0;
  auto n = static_cast<unsigned long long>(std::fabs(r));
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: for 1234567 that is before
    // index 1 (six left) and index 4 (three left), giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative && n != 0 ? "-" + out : out;
}

GamePlayScript::GamePlayScript() {
  const auto& p = PaintPalette();
  // The order must match the palette, and the palette may hold at most these ten entries, because
  // the loop below indexes this array by palette position.
  host::Color* fields[] = {&Black, &Yellow, &Red, &White, &Blue, &Green, &Purple, &Pink, &Orange, &Grey};
  for (std::size_t i = 0; i < p.size(); ++i) *fields[i] = p[i].color;
}

void GamePlayScript::Show(const host::Ref<host::SceneObject>& object, bool on) {
  if (object) object->SetActive(on);
}

void GamePlayScript::ShowText(const host::Ref<host::Text>& label, bool on, const std::string& text) {
  host::Text* t = label.get();
  if (!t) return;
  // The text is written only when showing; hiding leaves the last string in the label.
  if (on) t->text = text;
  t->sceneObject().SetActive(on);
}

host::SceneObject* GamePlayScript::ActiveCar() const {
  host::SceneObject* cars = Cars.get();
  int n = MainMenuScript::CarNum;
  // CarNum comes from the menu, so it is checked against the children before GetChild; callers
  // have to handle the null.
  if (!cars || n < 0 || n >= cars->transform().childCount()) return nullptr;
  return &cars->transform().GetChild(n)->sceneObject();
}

host::Vec3 GamePlayScript::CamOffset(int camNum) const {
  switch (camNum) {
    case 2: return Cam2;
    case 3: return Cam3;
    case 4: return Cam4;
    default: return Cam1;
  }
}

void GamePlayScript::OnCreate() {
  _instance.reset(this);
  // From here the drift counters can call AddScoresIfStopDrifting on this object.
  DriftCounters::listener.reset(this);
  // The headless print line carries the drift counters and the car's speed.
  PrintFields::Add("drift", [] {
    return Json{{"current", DriftCounters::currentScore},
                {"total", DriftCounters::totalScore},
                {"multiplier", DriftCounters::multiplier},
                {"drifting", DriftCounters::drifting}};
  });
  // This function and the "car" one below capture this, so they must be removed before the
  // component goes away; OnDestroy does that.
  PrintFields::Add("speed", [this]() -> Json {
    host::SceneObject* car = ActiveCar();
    auto* body = car ? car->GetComponent<host::HostBody>() : nullptr;
    // Without a car or a body the field is printed as JSON null rather than as a speed of zero.
    if (!body) return nullptr;
    return std::round(body->velocity().magnitude() * 100.0f) / 100.0f;
  });
  PrintFields::Add("car", [this]() -> Json {
    host::SceneObject* car = ActiveCar();
    auto* controller = car ? car->GetComponent<vehicle::CarController>() : nullptr;
    if (!controller) return nullptr;
    host::Vec3 p = car->transform().position();
    // Keeps two decimals, so 12.3456 prints as 12.35.
    auto round2 = [](float v) { return std::round(v * 100.0f) / 100.0f; };
    int grounded = 0;
    for (vehicle::CarWheel* w : controller->wheels()) grounded += w->grounded ? 1 : 0;
    return Json{{"index", MainMenuScript::CarNum},
                {"position", {round2(p.x), round2(p.y), round2(p.z)}},
                {"yaw", round2(car->transform().eulerAngles().y)},
                {"gear", controller->gear},
                {"driftAngle", round2(controller->driftAngle)},
                {"wheelsOnGround", grounded},
                {"cam", CamNum}};
  });
}

void GamePlayScript::OnDestroy() {
  PrintFields::Remove("drift");
  PrintFields::Remove("speed");
  PrintFields::Remove("car");
  // Each reference is cleared only if it still points here, so another instance that has taken
  // over keeps its registration.
  if (_instance == this) _instance.reset();
  if (DriftCounters::listener == this) DriftCounters::listener.reset();
}

void GamePlayScript::OnStart() {
  // 1. The countdown.
  timerCoroutine = StartRoutine(StartTimer(2));
  // Matches the two minutes given to StartTimer, so the clock label reads "2 Min - 0 Sec" until
  // the first tick. Timert is static and would otherwise still hold the value of an earlier drive.
  Timert = 120;
  // 2. The first camera preset.
  CamNum = 1;
  followcam::FollowCamera* cam = FollowCamera.get();
  if (!cam) cam = host::SceneObject::FindObjectOfType<followcam::FollowCamera>();
  // Stores the camera that was found, because the CamChange button reads this field and does not
  // search again.
  FollowCamera.reset(cam);
  if (cam) cam->offset = Cam1;
  // 3. The paint of the chosen car, as the menu applies it.
  const int carNum = MainMenuScript::CarNum;
  // Paint codes run from 1 to 10 and index the palette at code - 1, so code 3 is Red. Any other
  // value leaves the model's own paint.
  int code = StoredSettings::GetInt(PaintKey(carNum));
  const host::Color* palette[] = {&Black, &Yellow, &Red, &White, &Blue, &Green, &Purple, &Pink, &Orange, &Grey};
  if (code >= 1 && code <= 10 && carNum >= 0 && carNum < int(CarBody.size()) && CarBody[std::size_t(carNum)])
    if (auto* d = CarBody[std::size_t(carNum)]->GetComponent<host::MeshDisplay>()) d->material()->color = *palette[code - 1];
  // 4. The track and its start.
  int k = StoredSettings::GetInt("Level", 1);
  // Only the track buttons write it, so another value is a damaged settings
  // file: without a track the car would fall for the whole drive.
  if (k < 1 || k > 8) {
    host::Log::Warning("stored setting Level is " + std::to_string(k) + ", not a track (1 to 8): driving track 1");
    k = 1;
  }
  if (k >= 1 && k <= 8 && Tracks && TrackPositions && Cars) {
    // Track numbers start at 1 and children at 0, so track 3 is child 2. A scene with too few
    // children skips the step instead of reading past the end.
    if (k - 1 < Tracks->transform().childCount()) Tracks->transform().GetChild(k - 1)->sceneObject().SetActive(true);
    if (k - 1 < TrackPositions->transform().childCount()) {
      host::Transform* start = TrackPositions->transform().GetChild(k - 1);
      // Moves the parent of all the cars, so the chosen one is at the start before it is activated
      // and before the camera snaps to it below.
      Cars->transform().SetPositionAndRotation(start->position(), start->rotation());
    }
  }
  // 5. The car.
  if (host::SceneObject* car = ActiveCar()) {
    car->SetActive(true);
    if (cam) {
      cam->target.reset(car);
      cam->targetBody.reset(car->GetComponent<host::HostBody>());
      cam->Snap();
    }
  }
}

void GamePlayScript::OnFrame() {
  const int current = DriftCounters::currentScore;
  // A score of 0 or 1 counts as no drift and hides the label.
  if (current < 2) ShowText(Score, false);
  else ShowText(Score, true, "+" + FormatN0(current));
  if (TotalScore) TotalScore->text = FormatN0(DriftCounters::totalScore);
  // A factor of 1 changes nothing, so the multiplier widgets appear from 2 upwards.
  const bool multiplied = DriftCounters::multiplier >= 2;
  Show(MultiplyBy, multiplied);
  Show(DriftFactor, multiplied);
  ShowText(MultiplyingFactor, multiplied, std::to_string(DriftCounters::multiplier));
  // Splits the seconds left: 95 shows as "1 Min - 35 Sec".
  if (Timet) Timet->text = std::to_string(Timert / 60) + " Min - " + std::to_string(Timert % 60) + " Sec";
}

host::Routine GamePlayScript::StartTimer(int timeGiven) {
  // The parameter is in minutes, the counter in seconds.
  int t = timeGiven * 60;
  for (;;) {
    // Tested before each wait, so the result panel follows directly after the tick that brings t
    // to 0, with no extra second.
    if (t <= 0) {
      StopTimer();
      co_return;
    }
    // Real time: the countdown runs on while the game is paused.
    co_await host::WaitRealSeconds(1.0f);
    if (isPlaying) {
      t = t - 1;
      Timert = t;
    } else {
      // While isPlaying is false t keeps its value, and the loop goes on polling until play
      // resumes.
      co_await host::NextFrame{};
      Timert = t;
    }
  }
}

void GamePlayScript::StartTimerCoroutine(int timeGiven1) { timerCoroutine = StartRoutine(StartTimer(timeGiven1)); }

void GamePlayScript::StopTimer() {
  StopRoutine(timerCoroutine);
  // The raised drag goes on every car body under Cars, so the driven car slows down behind the
  // result panel.
  if (host::SceneObject* cars = Cars.get())
    for (host::Transform* child : cars->transform().children())
      if (auto* body = child->sceneObject().GetComponent<host::HostBody>()) body->drag = 3.0f;
  // Takes the banked total only; points of a drift not yet banked are not part of it.
  TotalScoreCom = DriftCounters::totalScore;
  Show(CompletePanel, true);
  Show(ControlsCanvas, false);
  if (ScoreCom) ScoreCom->text = FormatN0(TotalScoreCom);
  // The integer division drops the last digit before the factor applies: 1234 points give 123 *
  // 1.3 = 159.9, shown and stored as 160 coins.
  const float award = float(TotalScoreCom / 10) * 1.3f;
  if (Coins) Coins->text = FormatN0(award);
  StoredSettings::SetInt("Coins", StoredSettings::GetInt("Coins") + int(std::ceil(award)));
  VideoOrAd();
}

void GamePlayScript::AddScoresIfStopDrifting() {
  DriftCoroutine = StartRoutine(CheckForDrift());
  StopRoutine(DriftCoroutine);
  (void)StartRoutine(CheckForDrift());
}

host::Routine GamePlayScript::CheckForDrift() {
  // The delay gives the driver half a second to pick the drift up again; if so, the score and
  // multiplier stay and keep growing.
  co_await host::WaitSeconds(0.5f);
  if (DriftCounters::drifting) co_return;  // the drift goes on
  DriftScore = DriftCounters::currentScore * DriftCounters::multiplier;
  // Small drifts are banked without a message: 40 points at factor 2 make 80 and show "+80", while
  // 20 at factor 2 make 40 and show nothing.
  if (DriftScore > 50) {
    ShowText(ScoreAdded, true, "+" + FormatN0(DriftScore));
    Invoke("ScoreAddedOff", 2.0f);
  }
  DriftCounters::totalScore += DriftScore;
  // Clearing the score after banking means that a second check finishing later adds 0 instead of
  // counting the same drift twice.
  DriftCounters::currentScore = 0;
  DriftCounters::multiplier = 1;
}

void GamePlayScript::BadLuck() {
  // Only reports the loss and changes no counter. It has to run while the counters still hold the
  // lost drift, so the caller clears them afterwards.
  int a = DriftCounters::currentScore * DriftCounters::multiplier;
  if (a > 50) {
    ShowText(BadLuckTxt, true, "+" + FormatN0(a));
    Invoke("BadLuckOff", 2.0f);
  }
}

void GamePlayScript::BadLuckOff() { ShowText(BadLuckTxt, false); }
void GamePlayScript::ScoreAddedOff() { ShowText(ScoreAdded, false); }

void GamePlayScript::SceneChange() { host::Application::Current().LoadScene("Menu"); }

void GamePlayScript::PlayClick() {
  // Without a sound source nothing is logged either, so a log entry means that Play was called.
  if (!Click) return;
  Click->Play();
  RunLog::Record("sound:Click");
}

void GamePlayScript::VideoOrAd() {
  // The ad layer shows its video when it has one ready and falls back to
  // the interstitial itself.
  Ads::ShowVideo();
}

void GamePlayScript::BtnArgs(const std::string& BtnName) {
  PlayClick();
  if (BtnName == "Pause") {
    // Stops scaled time for the whole game. Resume, Home, Replay and Next each set it back to 1,
    // since a new scene would otherwise start frozen.
    host::Time::SetTimeScale(0.0f);
    Show(ControlsCanvas, false);
    Show(PausePanel, true);
    VideoOrAd();
  }
  if (BtnName == "Resume") {
    host::Time::SetTimeScale(1.0f);
    Show(ControlsCanvas, true);
    Show(PausePanel, false);
    Ads::ShowInterstitial();
  }
  if (BtnName == "Home") {
    host::Time::SetTimeScale(1.0f);
    Show(LoadingPanel, true);
    // The loading panel stays up for five seconds before SceneChange opens the menu.
    Invoke("SceneChange", 5.0f);
    Ads::ShowInterstitial();
  }
  if (BtnName == "Replay") {
    host::Time::SetTimeScale(1.0f);
    host::Application::Current().LoadScene("Game");
    Ads::ShowInterstitial();
  }
  if (BtnName == "Next") {
    host::Time::SetTimeScale(1.0f);
    // Stored before the menu loads, so the value is already there when that scene starts; this is
    // what sets Next apart from Home.
    StoredSettings::SetInt("LevelSel", 1);
    Ads::ShowInterstitial();
    host::Application::Current().LoadScene("Menu");
  }
  if (BtnName == "CamChange") {
    CamNum = CamNum + 1;
    // Presets cycle 1, 2, 3, 4 and back to 1.
    if (CamNum > 4) CamNum = 1;
    if (auto* cam = FollowCamera.get()) cam->offset = CamOffset(CamNum);
  }
}

void CollisionDetection::OnHostCollision(const host::HostCollision& collision) {
  // Contacts with anything not tagged "RoadSide", such as the ground, leave the drift alone.
  if (!collision.sceneObject || collision.sceneObject->tag != "RoadSide") return;
  isCollided = true;
  // Must come before the two resets below, because BadLuck reads the counters to show what was
  // lost.
  if (GamePlayScript* game = GamePlayScript::_instance.get()) game->BadLuck();
  DriftCounters::currentScore = 0;
  // The idle value is 1, not 0, because the multiplier is a factor in the banked score.
  DriftCounters::multiplier = 1;
}

}  // namespace game
