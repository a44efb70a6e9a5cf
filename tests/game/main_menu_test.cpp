// The menu scene as shipped: panels, purchases with their sounds, browsing,
// painting, starting a drive, the garage shortcut after a drive and the
// volume sliders, driven through the menu's button handler.
#include <string>
#include <vector>

#include <algorithm>

#include "MenuFixture.h"
#include "game/CarModels.h"
#include "game/packages/store/StorePage.h"
#include "host/audio/AudioSource.h"
#include "host/media/Color32.h"
#include "host/media/MeshDisplay.h"
#include "host/services/Log.h"
#include "host/input/Input.h"
#include "host/render/Screen.h"
#include "host/ui/Button.h"
#include "host/ui/Canvas.h"
#include "host/ui/Slider.h"

namespace game::test {
namespace {

using Events = std::vector<std::string>;

// The tests open the shipped menu scene, act on it through Press, which hands back the sounds, ads
// and pages that the button caused, and then compare panels, stored settings and materials.
// Settings that start-up must see, such as paint or the return from a drive, are stored before
// OpenMenu. Tables that need a clean start reopen the in-memory settings for each row. Car indices
// count from 0 while object names and unlock keys count from 1, so car 3 is index 2. BodyColor
// turns the material's colour into bytes so that paints compare exactly.
host::Color32 BodyColor(const MainMenuScript& m, int car) {
  return host::Color32::From(m.Carbody[car]->GetComponent<host::MeshDisplay>()->sharedMaterial()->color);
}

TEST_F(MenuTest, ANewInstallOpensOnTheTitleWithNothingBought) {
  MainMenuScript& m = OpenMenu();
  EXPECT_TRUE(Active("Canvas/MainMenuPanel"));
  for (const char* p : {"CarSelectionPanel", "TrackSelectionPanel", "SettingsPanel", "ExitPanel", "LoadingPanel"})
    EXPECT_FALSE(Active(std::string("Canvas/") + p)) << p;
  EXPECT_EQ(m.Coins->text, "0");
  EXPECT_EQ(MainMenuScript::CarNum, 0);
  EXPECT_TRUE(Active("Cars/Car1"));
  // The first car and track have no lock overlay, so number n uses child n - 2: car 2 is child 0
  // and car 8 is child 6. Track locks all show at once, but a car's lock shows only while that car
  // is on show, and here it is car 1.
  for (int n = 2; n <= 8; ++n) {
    EXPECT_FALSE(Active("Cars/Car" + std::to_string(n)));
    EXPECT_TRUE(m.TrackLocks->transform().GetChild(n - 2)->sceneObject().activeSelf()) << "track " << n;
    EXPECT_FALSE(m.CarLocks->transform().GetChild(n - 2)->sceneObject().activeSelf()) << "car " << n;
  }
  // Merely opening the menu must not write a setting, or a new install could no longer be told
  // from a used one.
  EXPECT_TRUE(host::StoredSettings::store().values().empty());
  EXPECT_EQ(BodyColor(m, 0), host::Color32::From(GetCarInfo(0).paint)) << "unpainted";
}

TEST_F(MenuTest, PurchasesAtThePriceAndOneCoinBelow) {
  struct Case {
    const char* button;
    int coins;
    int coinsAfter;
    const char* key;
    Events events;
  };
  // A null key marks a refused purchase: the coins stay as they were and no rev is heard. The
  // price itself is enough, so 50000 buys car 2 and 49999 does not, while 350001 for car 8 leaves
  // 1. The sounds differ between cars on purpose in this table and are compared exactly.
  const Case cases[] = {
      {"UnlockCar2", 50000, 0, "Car2Unlock", {"sound:Click", "sound:Vroom"}},
      {"UnlockCar2", 49999, 49999, nullptr, {"sound:Click"}},
      {"UnlockCar5", 200000, 0, "Car5Unlock", {"sound:Click", "sound:Vroom"}},
      {"UnlockCar7", 300000, 0, "Car7Unlock", {"sound:Vroom"}},  // no click
      {"UnlockCar7", 299999, 299999, nullptr, {}},
      {"UnlockCar8", 350001, 1, "Car8Unlock", {"sound:Click"}},  // no rev
      {"UnlockTrack2", 35000, 0, "Track2Unlock", {"sound:Click"}},
      {"UnlockTrack3", 69999, 69999, nullptr, {"sound:Click"}},
      {"UnlockTrack8", 245000, 0, "Track8Unlock", {"sound:Click"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " with " + std::to_string(c.coins));
    // A fresh store for every row keeps an earlier unlock or balance from deciding the next
    // purchase.
    host::StoredSettings::OpenInMemory();
    Set("Coins", c.coins);
    MainMenuScript& m = OpenMenu();
    EXPECT_EQ(Press(c.button), c.events);
    EXPECT_EQ(Get("Coins"), c.coinsAfter);
    const std::string name = c.button;
    // The button name gives both the kind and the number: UnlockTrack8 has no "Car" in it and ends
    // in 8, so it is looked up with TrackUnlockKey(8) and its overlay is child 6.
    const bool car = name.find("Car") != std::string::npos;
    const int k = name.back() - '0';
    EXPECT_EQ(Get(car ? CarUnlockKey(k) : TrackUnlockKey(k)), c.key ? 1 : 0);
    if (c.key) {
      auto& locks = car ? m.CarLocks : m.TrackLocks;
      EXPECT_FALSE(locks->transform().GetChild(k - 2)->sceneObject().activeSelf()) << "the lock overlay goes";
    }
  }
}

TEST_F(MenuTest, BrowsingStopsAtTheFirstAndTheSixthCarAndShowsTheLock) {
  MainMenuScript& m = OpenMenu();
  Press("Play");
  // Seven presses are more than the five steps from index 0 to index 5, so the last two push
  // against the end. They still click but leave the car alone.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Press("Right"), Events{"sound:Click"});
  EXPECT_EQ(MainMenuScript::CarNum, 5);
  EXPECT_TRUE(Active("Cars/Car6"));
  EXPECT_FALSE(Active("Cars/Car5"));
  // Car 6 is on show, and its overlay is child 6 - 2 = 4.
  EXPECT_TRUE(m.CarLocks->transform().GetChild(4)->sceneObject().activeSelf());
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel/Customize")) << "a locked car cannot be painted";
  for (int i = 0; i < 7; ++i) Press("Left");
  EXPECT_EQ(MainMenuScript::CarNum, 0);
  EXPECT_TRUE(Active("Cars/Car1"));
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(m.CarLocks->transform().GetChild(i)->sceneObject().activeSelf());
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Customize"));

  // A bought car's lock is hidden again by the next frame and it can be painted.
  Set("Car3Unlock", 1);
  // Two steps from car 1 reach car 3, whose overlay is child 1.
  Press("Right");
  Press("Right");
  EXPECT_FALSE(m.CarLocks->transform().GetChild(1)->sceneObject().activeSelf());
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Customize"));
}

TEST_F(MenuTest, ALockedCarOnShowCannotBeTakenToATrack) {
  OpenMenu();
  Press("Play");
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Next"));
  Press("Right");
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel/Next")) << "car 2 is locked";
  // The coins arrive while the menu is open, so the purchase has to read the stored balance and
  // not one remembered from start-up.
  Set("Coins", 50000);
  Press("UnlockCar2");
  // Car 2 is owned by now, so painting alone hides Next here. Tick ends the painting, and only
  // then does Next show that the purchase counted.
  Press("Customize");
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel/Next")) << "hidden while painting";
  Press("Tick");
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Next")) << "bought";
  Press("Right");
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel/Next"));
  // The first press returns to the bought car 2 and the second to car 1, which needs no purchase.
  Press("Left");
  Press("Left");
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Next"));
}

TEST_F(MenuTest, PaintingStoresTheCodeOfTheCarOnShowAndColoursItsBody) {
  Set("Car3Unlock", 1);
  MainMenuScript& m = OpenMenu();
  Press("Play");
  Press("Right");
  Press("Right");
  EXPECT_EQ(Press("Customize"), Events{});
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/ColorPanel"));
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel/Tick"));
  for (const char* hidden : {"GARAGEBar/CSBack", "Next", "CarLocks"})
    EXPECT_FALSE(Active(std::string("Canvas/CarSelectionPanel/") + hidden)) << hidden;
  EXPECT_EQ(Press("Red"), Events{});
  // The key starts with the car's index, so "2BodyColor" belongs to car 3. The value is the
  // paint's code, counted from 1.
  EXPECT_EQ(Get("2BodyColor"), 3);
  EXPECT_EQ(BodyColor(m, 2), host::Color32(218, 0, 0, 255));
  // Every palette colour by its code, exactly.
  const std::vector<host::Color32> rgba = {{13, 13, 13, 255},  {255, 195, 0, 255}, {218, 0, 0, 255}, {255, 255, 255, 255},
                                           {0, 97, 255, 255},  {60, 184, 0, 255},  {167, 0, 255, 255}, {255, 0, 100, 255},
                                           {255, 171, 0, 255}, {133, 133, 133, 255}};
  // Codes run from 1 to 10 and the palette from 0, so code 3 is entry 2, the red checked above.
  // The expected bytes are written out here so that a changed palette entry is noticed.
  for (int code = 1; code <= 10; ++code) {
    Press(PaintPalette()[code - 1].name);
    EXPECT_EQ(Get("2BodyColor"), code);
    EXPECT_EQ(BodyColor(m, 2), rgba[code - 1]) << PaintPalette()[code - 1].name;
  }
  EXPECT_EQ(Get("0BodyColor"), 0) << "only the car on show is painted";
  Press("Tick");
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel/ColorPanel"));
  for (const char* shown : {"GARAGEBar/CSBack", "Next", "Customize", "CarLocks"})
    EXPECT_TRUE(Active(std::string("Canvas/CarSelectionPanel/") + shown)) << shown;
}

TEST_F(MenuTest, StoredPaintAppliesOnStartAndUnknownCodesLeaveTheCar) {
  struct Case {
    int code;
    bool painted;
  };
  // Codes 1 to 10 are paints. 0 is what an unpainted car reads as, while 11 and -3 lie just past
  // the palette and below it; all three must leave the car's own paint.
  for (Case c : {Case{5, true}, Case{10, true}, Case{0, false}, Case{11, false}, Case{-3, false}}) {
    SCOPED_TRACE(c.code);
    host::StoredSettings::OpenInMemory();
    Set("0BodyColor", c.code);
    MainMenuScript& m = OpenMenu();
    // The palette is indexed only for painted rows, so code 5 reads entry 4 and the codes outside
    // the range never reach it.
    host::Color32 expected = c.painted ? host::Color32::From(PaintPalette()[c.code - 1].color)
                                       : host::Color32::From(GetCarInfo(0).paint);
    EXPECT_EQ(BodyColor(m, 0), expected);
  }
  // Cars not selected at start show their paint too, once browsed to.
  host::StoredSettings::OpenInMemory();
  Set("Car2Unlock", 1);
  Set("1BodyColor", 6);
  MainMenuScript& m = OpenMenu();
  Press("Play");
  Press("Right");
  EXPECT_EQ(BodyColor(m, 1), host::Color32(60, 184, 0, 255));
}

TEST_F(MenuTest, ALevelButtonStoresTheTrackAndStartsTheDriveFiveSecondsLater) {
  OpenMenu();
  EXPECT_EQ(Press("Level4"), (Events{"sound:Click", "ad:interstitial"}));
  EXPECT_EQ(Get("Level"), 4);
  EXPECT_TRUE(Active("Canvas/LoadingPanel"));
  // The checks stand on both sides of the five-second mark: still in the menu after 48 steps of
  // 0.1 s, in the game after three more. The gap leaves room for rounding in the summed steps.
  host.StepFrames(48, 0.1);  // 4.8 s more
  EXPECT_EQ(host.app().activeScene().name(), "Menu");
  host.StepFrames(3, 0.1);
  EXPECT_EQ(host.app().activeScene().name(), "Game");
}

TEST_F(MenuTest, ComingBackFromADriveOpensTheGarageOnce) {
  std::vector<std::string> log;
  // The subscription must exist before the menu opens, because the message is logged during
  // start-up.
  host::ScopedLogSubscription listen([&](const std::string& m, const std::string&, host::LogType) { log.push_back(m); });
  Set("LevelSel", 1);
  OpenMenu();
  EXPECT_TRUE(Active("Canvas/CarSelectionPanel"));
  EXPECT_FALSE(Active("Canvas/MainMenuPanel"));
  EXPECT_EQ(Get("LevelSel"), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "LevelSel"), log.end());
  // The first opening set LevelSel back to 0, so the second one lands on the title.
  OpenMenu();
  EXPECT_TRUE(Active("Canvas/MainMenuPanel"));
  EXPECT_FALSE(Active("Canvas/CarSelectionPanel"));
}

TEST_F(MenuTest, PanelButtonsSwitchScreensWithClicksAndAds) {
  struct Step {
    const char* button;
    const char* shows;   // panel under Canvas, or null
    const char* hides;
    Events events;
  };
  // The rows form one walk through the menu, each starting from the screen the row before left
  // behind, so their order matters. A null panel means that nothing is checked on that side.
  const Step steps[] = {
      {"Play", "CarSelectionPanel", "MainMenuPanel", {"sound:Click", "ad:interstitial"}},
      {"Next", "TrackSelectionPanel", "CarSelectionPanel", {"sound:Click"}},
      {"TSBack", "CarSelectionPanel", "TrackSelectionPanel", {"sound:Click"}},
      {"CSBack", "MainMenuPanel", "CarSelectionPanel", {"sound:Click"}},
      {"Settings", "SettingsPanel", nullptr, {"sound:Click", "ad:interstitial"}},
      {"SettingsBack", nullptr, "SettingsPanel", {"sound:Click"}},
      {"Exit", "ExitPanel", nullptr, {"sound:Click", "ad:interstitial"}},
      {"No", nullptr, "ExitPanel", {"sound:Click"}},
  };
  OpenMenu();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    EXPECT_EQ(Press(s.button), s.events);
    if (s.shows) {
      EXPECT_TRUE(Active(std::string("Canvas/") + s.shows));
    }
    if (s.hides) {
      EXPECT_FALSE(Active(std::string("Canvas/") + s.hides));
    }
  }
  EXPECT_FALSE(host.app().quitRequested());
  // Yes goes straight to the handler instead of through Press, so its click is collected from
  // RunLog afterwards.
  menu->BtnArgs("Yes");
  EXPECT_TRUE(host.app().quitRequested());
  EXPECT_EQ(RunLog::Take(), Events{"sound:Click"});
}

TEST_F(MenuTest, RateUsAndMoreAppsOpenThisAppsStorePageWithoutAClick) {
  OpenMenu();
  const std::string page = "open:" + StorePage::settings().storeAddress +
                           "/store/apps/details?id=" + StorePage::settings().packageId;
  // Both buttons lead to the same page, and the page opens before the ad is requested.
  for (const char* b : {"RateUs", "MoreApps"}) EXPECT_EQ(Press(b), (Events{page, "ad:interstitial"})) << b;
}

TEST_F(MenuTest, TheSoundSliderSetsTheEffectsVolumeAndTheMusicSliderTheMusic) {
  MainMenuScript& m = OpenMenu();
  auto* music = host::SceneObject::Find("Audio/MusicPlayer")->GetComponent<host::AudioSource>();
  auto* vroom = host::SceneObject::Find("Audio/VroomSound")->GetComponent<host::AudioSource>();
  EXPECT_TRUE(music->isPlaying()) << "the menu music plays from the start";
  // One slider must reach the click sound, the shared SFXVolume and the separate engine source
  // alike.
  m.Sound->SetValue(0.25f);
  EXPECT_FLOAT_EQ(m.Click->volume, 0.25f);
  EXPECT_FLOAT_EQ(MainMenuScript::SFXVolume, 0.25f);
  EXPECT_FLOAT_EQ(vroom->volume, 0.25f);
  m.Music->SetValue(0.5f);
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_FLOAT_EQ(m.Click->volume, 0.25f);
  // SFXVolume belongs to the class and not to this menu, so the test does not end on the quarter
  // volume set above.
  m.SoundONOFF(1.0f);
}

TEST_F(MenuTest, ButtonsGrowUnderThePointerAndSinkWhilePressed) {
  OpenMenu();
  auto* play = host::SceneObject::Find("Canvas/MainMenuPanel/Play")->GetComponent<host::Button>();
  // The resting width and centre are taken before the pointer arrives, since the button's
  // rectangle itself changes with hover and press.
  const float base = play->screenRect().width;
  const host::Vec2 centre = play->screenRect().center();
  host::Input::SetMousePosition(centre);
  // Thirty frames let the size settle before it is measured to within one percent of the resting
  // width.
  host.Step(30);
  EXPECT_NEAR(play->screenRect().width, base * 1.05f, base * 0.01f) << "hovered";
  host::Input::SetMousePosition({1, 1});
  host.Step(30);
  EXPECT_NEAR(play->screenRect().width, base, base * 0.01f) << "back at rest";
  host::Input::SetMousePosition(centre);
  host::Input::SetMouseButton(0, true);
  host.Step(30);
  EXPECT_NEAR(play->screenRect().width, base * 0.95f, base * 0.01f) << "pressed";
  host::Input::SetMouseButton(0, false);
  host.Step();
  EXPECT_EQ(RunLog::Take(), (Events{"sound:Click", "ad:interstitial"})) << "the press still clicks";
  // Pointer state is shared by the whole program, so it is cleared for the tests that follow.
  host::Input::Reset();
}

TEST_F(MenuTest, EveryButtonStaysOnScreenAtOtherWindowShapes) {
  OpenMenu();
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1280, 720}, Size{1024, 768}, Size{2560, 1080}, Size{720, 1280}, Size{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    host::Screen::SetSize(size.w, size.h);
    for (const char* panel : {"CarSelectionPanel", "TrackSelectionPanel", "SettingsPanel", "ExitPanel"}) {
      host::SceneObject::Find("Canvas")->transform().Find(panel)->sceneObject().SetActive(true);
      // A frame has to run after the resize and the panel switch before the rectangles are read.
      host.Step();
      host::Rect area = host::SceneObject::Find("Canvas")->GetComponent<host::Canvas>()->canvasRect();
      // The canvas never offers less than 1280 by 720 units, with half a unit for rounding. In a
      // 720 by 1280 window that puts 1280 units across 720 pixels, so the layout shrinks instead
      // of running off the side.
      EXPECT_GE(area.width, 1279.5f);
      EXPECT_GE(area.height, 719.5f);
      for (host::Button* b : host::SceneObject::FindObjectsOfType<host::Button>()) {
        host::Rect r = b->screenRect();
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.xMax() <= size.w + 0.5f && r.yMax() <= size.h + 0.5f)
            << b->sceneObject().name << " at " << r.x << ", " << r.y << " size " << r.width << " x " << r.height;
      }
      // The panel is closed again so that the next one is measured without it.
      host::SceneObject::Find("Canvas")->transform().Find(panel)->sceneObject().SetActive(false);
    }
  }
  // The screen size outlives the test, so later ones get 1280 by 720 back.
  host::Screen::SetSize(1280, 720);
}

}  // namespace
}  // namespace game::test
