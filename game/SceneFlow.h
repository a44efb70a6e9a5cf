#pragma once
// The start-up chain of scenes and the small scene scripts: a first scene
// that waits and opens "Splash", the splash that prepares the device and
// moves on, the loading bar, a sky that follows the player and a display row
// of one promotion record.
#include <string>
#include <vector>

#include "host/scene/Component.h"
#include "host/scene/SceneObject.h"
#include "host/ui/Image.h"
#include "host/ui/Text.h"

namespace game {

class GoingToSplash : public host::Component {
  HOST_COMPONENT(GoingToSplash)
 public:
  void OnStart() override;
  void OnFrame() override {}
  void sceneChange();
};

class AdInitialization : public host::Component {
  HOST_COMPONENT(AdInitialization)
 public:
  // Settings. The identifiers belong to the ad provider's set-up; the code reads none of them.
  std::string appId;
  std::string bannerId;
  std::string interstitialId;
  std::string videoId;
  std::string rewardedId;
  std::string nativeId;
  std::string appIdIos;
  std::string bannerIdIos;
  std::string interstitialIdIos;
  std::string videoIdIos;
  std::string rewardedIdIos;
  std::string nativeIdIos;
  float loadingtime = 5.0f;  // seconds before moving on
  bool isLaunched = false;
  host::Ref<host::SceneObject> AdsManagerObj;

  void OnCreate() override;
  void OnStart() override;
  // Loads the scene after this one in the build order.
  void ShowNextLevel();
  void ShowInterstitial() {}
  void ShowBanner() {}
};

class Loading : public host::Component {
  HOST_COMPONENT(Loading)
 public:
  // Settings.
  host::Ref<host::Image> loading;  // its fill amount is the bar
  host::Ref<host::Text> loadTxt;
  float speed = 0.0f;              // the bar's approach rate

  // Whole percent of a fill, halves to the even neighbour (0.125 -> 12).
  static int Percent(float fill);
  void OnFrame() override;

 private:
  bool leaving_ = false;
};

class SCS : public host::Component {
  HOST_COMPONENT(SCS)
 public:
  // Settings.
  host::Ref<host::SceneObject> Player;  // the object whose transform it follows
  float CloudsSpeed = 0.0f;  // degrees per second
  void OnFrame() override;
};

// One row of the promotion list; a display holder without behaviour.
class newDataController : public host::Component {
  HOST_COMPONENT(newDataController)
 public:
  host::Ref<host::Text> ID;
  host::Ref<host::Text> Name;
  host::Ref<host::Text> Package;
  host::Ref<host::Image> Icon;
};

}  // namespace game
