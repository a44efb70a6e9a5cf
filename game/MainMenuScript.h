#pragma once
// The menu scene's one script: title, garage, track selection, settings and
// exit prompt are panels it shows and hides; coins, unlocks and paint live in
// stored settings; the chosen car travels to the drive in CarNum and the
// chosen track in the stored "Level".
//
// Every button calls BtnArgs with its own name. Stored keys: "Coins",
// "Car2Unlock" ... "Car8Unlock", "Track2Unlock" ... "Track8Unlock",
// "<car index>BodyColor" (paint code 1 ... 10), "Level" (1 ... 8) and
// "LevelSel" (1 opens the menu at the garage once).
#include <array>
#include <string>
#include <vector>

#include "host/audio/AudioSource.h"
#include "host/math/Color.h"
#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Slider.h"
#include "host/ui/Text.h"

namespace game {

// The ten paint colours by code 1 ... 10.
struct PaintColor {
  const char* name;
  host::Color color;
};
const std::array<PaintColor, 10>& PaintPalette();
// The stored keys of the game.
std::string PaintKey(int carIndex);        // "2BodyColor" for car index 2
std::string CarUnlockKey(int carNumber);   // "Car2Unlock" for car 2 (index 1)
std::string TrackUnlockKey(int track);     // "Track2Unlock"
int CarPrice(int carNumber);               // car 2 ... 8; 0 otherwise
int TrackPrice(int track);                 // track 2 ... 8; 0 otherwise

class MainMenuScript : public host::Component {
  HOST_COMPONENT(MainMenuScript)
 public:
  // Settings: the scene's panels, widgets and models.
  host::Ref<host::SceneObject> MainMenuPanel;
  host::Ref<host::SceneObject> CarSelectionPanel;
  host::Ref<host::SceneObject> TrackSelectionPanel;
  host::Ref<host::SceneObject> SettingsPanel;
  host::Ref<host::SceneObject> ExitPanel;
  host::Ref<host::SceneObject> LoadingPanel;
  host::Ref<host::SceneObject> Cars;       // child i is car i
  host::Ref<host::SceneObject> CarLocks;   // child i locks car i + 1
  host::Ref<host::SceneObject> TrackLocks; // child i locks track i + 2
  std::vector<host::Ref<host::SceneObject>> Carbody;       // per car index: the painted part
  std::vector<host::Ref<host::SceneObject>> CarsInGarage;  // per car index: the model on show
  host::Ref<host::Text> Coins;
  host::Ref<host::Text> Coins1;
  host::Ref<host::AudioSource> Click;
  host::Ref<host::AudioSource> Vroom;
  host::Ref<host::SceneObject> ColorPanel;
  host::Ref<host::SceneObject> Tick;
  host::Ref<host::SceneObject> CSBack;
  host::Ref<host::SceneObject> NextBtn;
  host::Ref<host::SceneObject> CustomizeBtn;
  host::Ref<host::SceneObject> CustomizeBlock;
  host::Ref<host::Slider> Music;
  host::Ref<host::Slider> Sound;
  host::Color Black, Yellow, Red, White, Blue, Green, Purple, Pink, Orange, Grey;

  // Shared with every scene for the life of the process.
  static int CarNum;
  static float MusicVolume;
  static float SFXVolume;

  MainMenuScript();
  void BtnArgs(const std::string& BtnName);
  void SceneChange();
  void SoundONOFF(float value);
  void SoundONOFFText(const std::string& value);  // a slider's value as text

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  // The palette field of a paint code 1 ... 10 (null otherwise).
  const host::Color* PaletteColor(int code) const;

 private:
  void Play(const host::Ref<host::AudioSource>& source, const char* name);
  void Browse(int step);
  void BuyCar(int carNumber);
  void BuyTrack(int track);
  void Paint(int code);
  void ApplyPaint(int car);  // the stored paint of a car index; other codes leave it
  static bool CarAvailable(int index);  // the first car, or a bought one
  static void Show(const host::Ref<host::SceneObject>& object, bool on);
  static void ShowChild(const host::Ref<host::SceneObject>& parent, int index, bool on);
};

}  // namespace game
