/*
 * Moves the game through its opening scenes and holds a few scene helpers. Each step leaves its
 * scene by a different trigger: a fixed delay, a delay set in the scene, or a progress bar that
 * reaches its threshold. The bar is driven by time alone and does not measure real loading.
 */
#include "game/SceneFlow.h"

#include <algorithm>
#include <cmath>

#include "host/app/Application.h"
#include "host/audio/AudioClip.h"
#include "host/math/Mathf.h"
#include "host/render/Screen.h"
#include "host/scene/ComponentType.h"
#include "host/scene/SceneObject.h"
#include "host/scene/Transform.h"
#include "host/time/Time.h"

namespace game {
namespace {

// Goes by position in the build order, so moving a scene in that order changes where these steps
// lead.
void LoadNextInBuildOrder() {
  host::Application& app = host::Application::Current();
  app.LoadScene(app.activeScene().buildIndex() + 1);
}

}  // namespace

HOST_DEFINE_COMPONENT(GoingToSplash, "game.GoingToSplash") { t.Method("sceneChange", &GoingToSplash::sceneChange); }

void GoingToSplash::OnStart() { Invoke("sceneChange", 4.0f); }

void GoingToSplash::sceneChange() { host::Application::Current().LoadScene("Splash"); }

HOST_DEFINE_COMPONENT(AdInitialization, "game.AdInitialization") {
  t.Field("appId", &AdInitialization::appId);
  t.Field("bannerId", &AdInitialization::bannerId);
  t.Field("interstitialId", &AdInitialization::interstitialId);
  t.Field("videoId", &AdInitialization::videoId);
  t.Field("rewardedId", &AdInitialization::rewardedId);
  t.Field("nativeId", &AdInitialization::nativeId);
  t.Field("appIdIos", &AdInitialization::appIdIos);
  t.Field("bannerIdIos", &AdInitialization::bannerIdIos);
  t.Field("interstitialIdIos", &AdInitialization::interstitialIdIos);
  t.Field("videoIdIos", &AdInitialization::videoIdIos);
  t.Field("rewardedIdIos", &AdInitialization::rewardedIdIos);
  t.Field("nativeIdIos", &AdInitialization::nativeIdIos);
  t.Field("loadingtime", &AdInitialization::loadingtime);
  t.Field("isLaunched", &AdInitialization::isLaunched);
  t.Field("AdsManagerObj", &AdInitialization::AdsManagerObj);
  t.Method("ShowNextLevel", &AdInitialization::ShowNextLevel);
  t.Method("ShowInterstitial", &AdInitialization::ShowInterstitial);
  t.Method("ShowBanner", &AdInitialization::ShowBanner);
}

void AdInitialization::OnCreate() {
  host::Screen::sleepTimeout = host::Screen::NeverSleep;
  // Cached clips no object holds any more are let go.
  host::AudioClip::ClearCache();
}

// The wait comes from the scene's loadingtime, and the string is the method's registered name.
void AdInitialization::OnStart() { Invoke("ShowNextLevel", loadingtime); }

void AdInitialization::ShowNextLevel() { LoadNextInBuildOrder(); }

HOST_DEFINE_COMPONENT(Loading, "game.Loading") {
  t.Field("loading", &Loading::loading);
  t.Field("loadTxt", &Loading::loadTxt);
  t.Field("speed", &Loading::speed);
}

int Loading::Percent(float fill) {
  // A fill read from a scene may be anything; only finite, representable ones convert.
  if (!std::isfinite(fill)) return 0;
  // The limits keep the result within int, where converting a larger value would be undefined. A
  // fill of 0.125 becomes 12.5 and then 12.
  const double percent = std::clamp(double(fill) * 100.0, -1e9, 1e9);
  // nearbyint under the default rounding mode sends halves to the even neighbour.
  return int(std::nearbyint(percent));
}

void Loading::OnFrame() {
  if (!loading) return;
  // Closes a share of the gap to 1 each frame: at fill 0.5, speed 1 and a 0.02 s frame it reaches
  // 0.51. The steps shrink as the bar fills, which is why the scene is left at 0.8 instead of
  // waiting for 1.
  float fill = host::Mathf::Lerp(loading->fillAmount, 1.0f, host::Mathf::Clamp01(speed * host::Time::deltaTime()));
  loading->fillAmount = fill;
  if (loadTxt) loadTxt->text = std::to_string(Percent(fill)) + "%";
  // From here on this replaces the speed set in the scene, so the slowing last stretch passes at a
  // fixed rate.
  if (fill >= 0.53f) speed = 2.0f;
  if (fill >= 0.8f && !leaving_) {
    // The bar shows full for the frame the next scene takes to come in.
    loading->fillAmount = 1.0f;
    // The fill stays at 1 from now on and would pass the test every frame; the flag keeps the next
    // scene from being requested again.
    leaving_ = true;
    LoadNextInBuildOrder();
  }
}

HOST_DEFINE_COMPONENT(SCS, "game.SCS") {
  t.Field("Player", &SCS::Player);
  t.Field("CloudsSpeed", &SCS::CloudsSpeed);
}

// Follows the player's position but not its rotation, and adds its own slow turn about the
// vertical axis at CloudsSpeed degrees per second.
void SCS::OnFrame() {
  if (!Player) return;
  transform().SetPosition(Player->transform().position());
  transform().Rotate(host::Vec3{0.0f, CloudsSpeed * host::Time::deltaTime(), 0.0f});
}

HOST_DEFINE_COMPONENT(newDataController, "game.newDataController") {
  t.Field("ID", &newDataController::ID);
  t.Field("Name", &newDataController::Name);
  t.Field("Package", &newDataController::Package);
  t.Field("Icon", &newDataController::Icon);
}

}  // namespace game
