/*
 * Turns button names into panel switches, purchases and paint jobs, and keeps the outcome in
 * stored settings. OnStart restores locks, paint and the car on show from them; after that BtnArgs
 * changes settings and panels, while OnFrame reads the settings back each frame to refresh the
 * coin texts, the car locks and the buttons that depend on ownership. CarNum ties browsing,
 * painting and the car on show together. It counts from 0 while car numbers in unlock keys and
 * prices count from 1, so index 2 is car 3.
 */
#include "game/MainMenuScript.h"

#include <cstdlib>

#include "game/RunLog.h"
#include "game/packages/ads/Ads.h"
#include "game/packages/store/StorePage.h"
#include "host/app/Application.h"
#include "host/media/Color32.h"
#include "host/media/MeshDisplay.h"
#include "host/scene/ComponentType.h"
#include "host/scene/Transform.h"
#include "host/services/Log.h"
#include "host/services/StoredSettings.h"

namespace game {

using host::StoredSettings;

// Static, so the choice outlives this component: when the menu is loaded again, OnStart shows the
// same car.
int MainMenuScript::CarNum = 0;
float MainMenuScript::MusicVolume = 1.0f;
float MainMenuScript::SFXVolume = 1.0f;

// The position in this list is the paint code minus one, and codes are stored per car, so
// reordering entries would change the colour of cars already painted. The names are also the
// button names BtnArgs matches. The list is built on the first call and shared afterwards.
const std::array<PaintColor, 10>& PaintPalette() {
  auto c = [](int r, int g, int b) { return host::Color32(r, g, b, 255).ToColor(); };
  static const std::array<PaintColor, 10> palette{{{"Black", c(13, 13, 13)},
                                                   {"Yellow", c(255, 195, 0)},
                                                   {"Red", c(218, 0, 0)},
                                                   {"White", c(255, 255, 255)},
                                                   {"Blue", c(0, 97, 255)},
                                                   {"Green", c(60, 184, 0)},
                                                   {"Purple", c(167, 0, 255)},
                                                   {"Pink", c(255, 0, 100)},
                                                   {"Orange", c(255, 171, 0)},
                                                   {"Grey", c(133, 133, 133)}}};
  return palette;
}

// Takes a car index, unlike CarUnlockKey below, which takes a car number. The second car therefore
// has "1BodyColor" and "Car2Unlock".
std::string PaintKey(int carIndex) { return std::to_string(carIndex) + "BodyColor"; }
std::string CarUnlockKey(int carNumber) { return "Car" + std::to_string(carNumber) + "Unlock"; }
std::string TrackUnlockKey(int track) { return "Track" + std::to_string(track) + "Unlock"; }
// Each car costs 50000 more than the one before: car 2 is 50000, car 4 is 150000 and car 8 is
// 350000. Car 1 and numbers out of range give 0.
int CarPrice(int carNumber) { return carNumber >= 2 && carNumber <= 8 ? (carNumber - 1) * 50000 : 0; }
// The same ladder in steps of 35000: track 2 is 35000 and track 3 is 70000.
int TrackPrice(int track) { return track >= 2 && track <= 8 ? (track - 1) * 35000 : 0; }

HOST_DEFINE_COMPONENT(MainMenuScript, "game.MainMenuScript") {
  t.Field("MainMenuPanel", &MainMenuScript::MainMenuPanel);
  t.Field("CarSelectionPanel", &MainMenuScript::CarSelectionPanel);
  t.Field("TrackSelectionPanel", &MainMenuScript::TrackSelectionPanel);
  t.Field("SettingsPanel", &MainMenuScript::SettingsPanel);
  t.Field("ExitPanel", &MainMenuScript::ExitPanel);
  t.Field("LoadingPanel", &MainMenuScript::LoadingPanel);
  t.Field("Cars", &MainMenuScript::Cars);
  t.Field("CarLocks", &MainMenuScript::CarLocks);
  t.Field("TrackLocks", &MainMenuScript::TrackLocks);
  t.Field("Carbody", &MainMenuScript::Carbody);
  t.Field("CarsInGarage", &MainMenuScript::CarsInGarage);
  t.Field("Coins", &MainMenuScript::Coins);
  t.Field("Coins1", &MainMenuScript::Coins1);
  t.Field("Click", &MainMenuScript::Click);
  t.Field("Vroom", &MainMenuScript::Vroom);
  t.Field("ColorPanel", &MainMenuScript::ColorPanel);
  t.Field("Tick", &MainMenuScript::Tick);
  t.Field("CSBack", &MainMenuScript::CSBack);
  t.Field("NextBtn", &MainMenuScript::NextBtn);
  t.Field("CustomizeBtn", &MainMenuScript::CustomizeBtn);
  t.Field("CustomizeBlock", &MainMenuScript::CustomizeBlock);
  t.Field("Music", &MainMenuScript::Music);
  t.Field("Sound", &MainMenuScript::Sound);
  t.Field("Black", &MainMenuScript::Black);
  t.Field("Yellow", &MainMenuScript::Yellow);
  t.Field("Red", &MainMenuScript::Red);
  t.Field("White", &MainMenuScript::White);
  t.Field("Blue", &MainMenuScript::Blue);
  t.Field("Green", &MainMenuScript::Green);
  t.Field("Purple", &MainMenuScript::Purple);
  t.Field("Pink", &MainMenuScript::Pink);
  t.Field("Orange", &MainMenuScript::Orange);
  t.Field("Grey", &MainMenuScript::Grey);
  t.Method("BtnArgs", &MainMenuScript::BtnArgs);
  t.Method("SceneChange", &MainMenuScript::SceneChange);
  // Sliders hand their value over as text.
  t.Method("SoundONOFF", &MainMenuScript::SoundONOFFText);
}

// Gives the colour fields the palette's values as defaults. The pointer list must keep the
// palette's order, because entry i receives colour i.
MainMenuScript::MainMenuScript() {
  const auto& p = PaintPalette();
  host::Color* fields[] = {&Black, &Yellow, &Red, &White, &Blue, &Green, &Purple, &Pink, &Orange, &Grey};
  for (std::size_t i = 0; i < p.size(); ++i) *fields[i] = p[i].color;
}

// Reads the component's fields rather than the palette, so a colour set on the component is the
// one painted. The order here must match the constructor's: code 3 picks fields[2], Red.
const host::Color* MainMenuScript::PaletteColor(int code) const {
  const host::Color* fields[] = {&Black, &Yellow, &Red, &White, &Blue, &Green, &Purple, &Pink, &Orange, &Grey};
  return code >= 1 && code <= 10 ? fields[code - 1] : nullptr;
}

// The provider captures this and is called later, at a print, so OnDestroy has to remove it before
// the component is gone.
void MainMenuScript::OnCreate() {
  // What the headless print line shows of the garage: the car on show and its paint.
  PrintFields::Add("garage", [this]() -> Json {
    Json g{{"CarNum", CarNum}};
    // The paint is reported only when the index, the object, its display and its material are all
    // there. Otherwise the line still carries CarNum, without "carbody".
    if (CarNum >= 0 && CarNum < int(Carbody.size()) && Carbody[CarNum]) {
      if (auto* display = Carbody[CarNum]->GetComponent<host::MeshDisplay>()) {
        if (auto material = display->sharedMaterial()) {
          host::Color32 c = host::Color32::From(material->color);
          g["carbody"] = {c.r, c.g, c.b, c.a};
        }
      }
    }
    return g;
  });
}

void MainMenuScript::OnDestroy() { PrintFields::Remove("garage"); }

void MainMenuScript::Show(const host::Ref<host::SceneObject>& object, bool on) {
  if (object) object->SetActive(on);
}

// A missing parent or child is passed over, so callers can use an index without checking that the
// scene has that many children.
void MainMenuScript::ShowChild(const host::Ref<host::SceneObject>& parent, int index, bool on) {
  if (!parent) return;
  if (host::Transform* child = parent->transform().GetChild(index)) child->sceneObject().SetActive(on);
}

// The name serves only the run log. Without a source nothing is played and nothing is recorded.
void MainMenuScript::Play(const host::Ref<host::AudioSource>& source, const char* name) {
  if (!source) return;
  source->Play();
  RunLog::Record(std::string("sound:") + name);
}

void MainMenuScript::OnStart() {
  // Track 2 is the first one with a lock, hence child k - 2: track 5 uses child 3.
  for (int k = 2; k <= 8; ++k)
    if (StoredSettings::GetInt(TrackUnlockKey(k)) == 1) ShowChild(TrackLocks, k - 2, false);
  // Every car shows its stored paint, not only the one selected: a car
  // painted earlier keeps its colour when the arrows bring it on show.
  for (int car = 0; car < int(Carbody.size()); ++car) ApplyPaint(car);
  ShowChild(Cars, CarNum, true);
  if (StoredSettings::GetInt("LevelSel") == 1) {
    host::Log::Info("LevelSel");
    Show(MainMenuPanel, false);
    Show(CarSelectionPanel, true);
    StoredSettings::SetInt("LevelSel", 0);
  }
}

// Polls the stored settings instead of being told of changes, so a purchase only has to write its
// new balance and flag for the labels and buttons to follow.
void MainMenuScript::OnFrame() {
  const std::string coins = std::to_string(StoredSettings::GetInt("Coins"));
  if (Coins) Coins->text = coins;
  if (Coins1) Coins1->text = coins;
  // Repeated every frame because Browse switches on the lock of the car it arrives at without
  // looking at its flag. Without this loop a bought car would show its lock again after browsing.
  for (int k = 2; k <= 8; ++k)
    if (StoredSettings::GetInt(CarUnlockKey(k)) == 1) ShowChild(CarLocks, k - 2, false);
  if (!CarsInGarage.empty() && CarsInGarage[0] && CarsInGarage[0]->activeSelf()) Show(CustomizeBtn, true);
  // Only the active model decides the button. Index i is car i + 1, so with CarsInGarage[3] on
  // show the flag read is "Car4Unlock".
  for (int i = 1; i <= 7 && i < int(CarsInGarage.size()); ++i) {
    if (!CarsInGarage[i] || !CarsInGarage[i]->activeSelf()) continue;
    Show(CustomizeBtn, StoredSettings::GetInt(CarUnlockKey(i + 1)) == 1);
  }
  // The drive takes the car on show: a locked one must be bought before a
  // track can be chosen for it (painting hides the button on its own).
  if (!(Tick && Tick->activeSelf())) Show(NextBtn, CarAvailable(CarNum));
}

// Index 0 needs no flag, since the first car is never sold. Indices 1 to 7 look up cars 2 to 8,
// and anything else counts as not available.
bool MainMenuScript::CarAvailable(int index) {
  return index == 0 || (index >= 1 && index <= 7 && StoredSettings::GetInt(CarUnlockKey(index + 1)) == 1);
}

// The tests are separate ifs over distinct names, so a press runs the one block that matches, and
// an unknown name does nothing. Names with a number or a colour are matched by the loops at the
// end.
void MainMenuScript::BtnArgs(const std::string& BtnName) {
  const std::string& n = BtnName;
  if (n == "Play") {
    Play(Click, "Click");
    Show(MainMenuPanel, false);
    Show(CarSelectionPanel, true);
    Ads::ShowInterstitial();
  }
  if (n == "Settings") {
    Play(Click, "Click");
    Show(SettingsPanel, true);
    Ads::ShowInterstitial();
  }
  if (n == "SettingsBack") {
    Play(Click, "Click");
    Show(SettingsPanel, false);
  }
  if (n == "Exit") {
    Play(Click, "Click");
    Show(ExitPanel, true);
    Ads::ShowInterstitial();
  }
  if (n == "Yes") {
    Play(Click, "Click");
    host::Application::Current().Quit();
  }
  if (n == "No") {
    Play(Click, "Click");
    Show(ExitPanel, false);
  }
  if (n == "RateUs" || n == "MoreApps") {
    StorePage::OpenOwnPage();
    Ads::ShowInterstitial();
  }
  if (n == "Left") Browse(-1);
  if (n == "Right") Browse(+1);
  if (n == "Next") {
    Play(Click, "Click");
    Show(CarSelectionPanel, false);
    Show(TrackSelectionPanel, true);
  }
  if (n == "CSBack") {
    Play(Click, "Click");
    Show(MainMenuPanel, true);
    Show(CarSelectionPanel, false);
  }
  if (n == "TSBack") {
    Play(Click, "Click");
    Show(TrackSelectionPanel, false);
    Show(CarSelectionPanel, true);
  }
  // One block serves both directions: "Customize" swaps the navigation for the colour panel and
  // "Tick" swaps it back. The Tick object's active state doubles as the painting flag, which
  // OnFrame checks before it touches NextBtn.
  if (n == "Customize" || n == "Tick") {
    bool painting = n == "Customize";
    Show(ColorPanel, painting);
    Show(Tick, painting);
    Show(CSBack, !painting);
    Show(NextBtn, !painting);
    Show(CustomizeBtn, !painting);
    Show(CarLocks, !painting);
  }
  const auto& palette = PaintPalette();
  // The index of the matching name gives the code: "Red" is the third entry and paints code 3.
  for (int code = 1; code <= int(palette.size()); ++code)
    if (n == palette[code - 1].name) Paint(code);
  for (int k = 2; k <= 8; ++k) {
    if (n == "UnlockCar" + std::to_string(k)) BuyCar(k);
    if (n == "UnlockTrack" + std::to_string(k)) BuyTrack(k);
  }
  for (int level = 1; level <= 8; ++level) {
    if (n != "Level" + std::to_string(level)) continue;
    Play(Click, "Click");
    StoredSettings::SetInt("Level", level);
    Show(LoadingPanel, true);
    // Keeps the loading panel up for five seconds before the scene changes. The string is the name
    // SceneChange is registered under above, so the two have to be renamed together.
    Invoke("SceneChange", 5.0f);
    Ads::ShowInterstitial();
  }
}

// The old car is hidden before CarNum moves, while its index is still known. The index stops at 0
// and 5 instead of wrapping: a step left from 0 gives -1, is put back to 0, and the same car is
// shown again.
void MainMenuScript::Browse(int step) {
  Play(Click, "Click");
  ShowChild(Cars, CarNum, false);
  CarNum += step;
  if (CarNum < 0) CarNum = 0;
  if (CarNum >= 5) CarNum = 5;
  ShowChild(Cars, CarNum, true);
  // Clears all seven locks, then shows the one of the car on show: index 3 is car 4, whose lock is
  // child 2. If that car is bought, OnFrame hides the lock again.
  for (int i = 0; i < 7; ++i) ShowChild(CarLocks, i, false);
  if (CarNum >= 1 && CarNum <= 5) ShowChild(CarLocks, CarNum - 1, true);
}

void MainMenuScript::BuyCar(int k) {
  if (k != 7) Play(Click, "Click");
  const int price = CarPrice(k);
  const int coins = StoredSettings::GetInt("Coins");
  // A balance equal to the price is enough and leaves 0. With 120000 coins, car 3 at 100000 leaves
  // 20000; with 99999 nothing is changed.
  if (coins < price) return;
  if (k != 8) Play(Vroom, "Vroom");
  ShowChild(CarLocks, k - 2, false);
  StoredSettings::SetInt("Coins", coins - price);
  StoredSettings::SetInt(CarUnlockKey(k), 1);
}

void MainMenuScript::BuyTrack(int k) {
  Play(Click, "Click");
  const int price = TrackPrice(k);
  const int coins = StoredSettings::GetInt("Coins");
  if (coins < price) return;
  // OnFrame looks after the car locks only, so a bought track's lock has to be hidden here. On
  // later visits OnStart does it from the stored flag.
  ShowChild(TrackLocks, k - 2, false);
  StoredSettings::SetInt("Coins", coins - price);
  StoredSettings::SetInt(TrackUnlockKey(k), 1);
}

// The code is stored first because ApplyPaint takes it from the settings, not from an argument.
void MainMenuScript::Paint(int code) {
  StoredSettings::SetInt(PaintKey(CarNum), code);
  ApplyPaint(CarNum);
}

// A stored code outside 1 to 10 yields no colour and leaves the model as it is. The range tests on
// car come before Carbody[car] and guard that access.
void MainMenuScript::ApplyPaint(int car) {
  const host::Color* color = PaletteColor(StoredSettings::GetInt(PaintKey(car)));
  if (!color || car < 0 || car >= int(Carbody.size()) || !Carbody[car]) return;
  if (auto* display = Carbody[car]->GetComponent<host::MeshDisplay>()) display->material()->color = *color;
}

void MainMenuScript::SceneChange() { host::Application::Current().LoadScene("Game"); }

// Text that does not start with a number parses as 0, which silences the sound.
void MainMenuScript::SoundONOFFText(const std::string& value) { SoundONOFF(std::strtof(value.c_str(), nullptr)); }

// Applies the level to Click at once and keeps it in the static SFXVolume, where it outlasts this
// menu.
void MainMenuScript::SoundONOFF(float value) {
  if (Click) Click->volume = value;
  SFXVolume = value;
}

}  // namespace game
