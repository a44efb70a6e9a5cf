#pragma once
// The drive ("Game" scene): the chosen car at the start of the chosen track,
// a two-minute countdown on real time, drifts banked half a second after
// they end, the crash on a road-side barrier, pause, home, replay, next and
// the camera presets, and at zero the result panel with the coins earned.
// One per scene; every button calls BtnArgs with its own name.
//
// The drift counters belong to the car-controller package
// (vehicle::DriftCounters); this component banks them.
#include <string>
#include <vector>

#include "game/packages/vehicle/DriftCounters.h"
#include "host/audio/AudioSource.h"
#include "host/math/Color.h"
#include "host/math/Vec3.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Text.h"

namespace followcam {
class FollowCamera;
}

namespace game {

// The host's "n0" number format: nearest integer (halves away from zero),
// thousands grouped with commas.
std::string FormatN0(double value);

class GamePlayScript : public host::Component, public vehicle::DriftListener {
  HOST_COMPONENT(GamePlayScript)

 public:
  // --- settings: scene references and values
  static host::Ref<GamePlayScript> _instance;
  host::Ref<host::SceneObject> MultiplyBy;
  host::Ref<host::SceneObject> DriftFactor;
  host::Ref<host::SceneObject> Cars;            // child i is car index i
  host::Ref<host::SceneObject> Tracks;          // child k - 1 is track k
  host::Ref<host::SceneObject> TrackPositions;  // child k - 1 is the start of track k
  host::Ref<host::SceneObject> PausePanel;
  host::Ref<host::SceneObject> CompletePanel;
  host::Ref<host::SceneObject> LoadingPanel;
  host::Ref<host::SceneObject> ControlsCanvas;
  host::Ref<host::Text> Score;
  host::Ref<host::Text> TotalScore;
  host::Ref<host::Text> MultiplyingFactor;
  host::Ref<host::Text> BadLuckTxt;
  host::Ref<host::Text> ScoreAdded;
  static int DriftScore;
  static int BadLuckScore;
  host::Ref<host::Text> Coins;
  host::Ref<host::Text> ScoreCom;
  static int TotalScoreCom;
  bool isPlaying = true;
  static int Timert;
  host::Ref<host::Text> Timet;
  host::Ref<host::AudioSource> Click;
  host::Ref<host::SceneObject> camAudioListener;
  host::Ref<followcam::FollowCamera> FollowCamera;  // the scene's follow camera
  host::Vec3 Cam1{0.0f, 2.3f, -5.6f};
  host::Vec3 Cam2{0.0f, 3.4f, -8.5f};
  host::Vec3 Cam3{0.0f, 1.5f, -3.9f};
  host::Vec3 Cam4{0.0f, 9.0f, -11.0f};
  std::vector<host::Ref<host::SceneObject>> CarBody;  // per car index: the painted part
  host::Color Black, Yellow, Red, White, Blue, Green, Purple, Pink, Orange, Grey;

  // --- run-time state
  host::RoutineHandle timerCoroutine;
  host::RoutineHandle DriftCoroutine;
  int CamNum = 1;

  GamePlayScript();
  void BtnArgs(const std::string& BtnName);
  void AddScoresIfStopDrifting() override;
  void BadLuck();
  void BadLuckOff();
  void ScoreAddedOff();
  void SceneChange();
  host::Routine StartTimer(int timeGiven);
  void StartTimerCoroutine(int timeGiven1);
  void StopTimer();
  host::Routine CheckForDrift();

  // The car on show (null when CarNum names none).
  host::SceneObject* ActiveCar() const;
  // The camera offset of a preset 1 ... 4.
  host::Vec3 CamOffset(int camNum) const;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  void PlayClick();
  void VideoOrAd();
  static void Show(const host::Ref<host::SceneObject>& object, bool on);
  static void ShowText(const host::Ref<host::Text>& label, bool on, const std::string& text = {});
};

// On each car: a crash into a "RoadSide" object loses the drift in progress.
class CollisionDetection : public host::Component {
  HOST_COMPONENT(CollisionDetection)

 public:
  static bool isCollided;
  void OnHostCollision(const host::HostCollision& collision) override;
};

}  // namespace game
