#pragma once
// The ad layer: the game asks for an interstitial or a full-screen video ad
// at its fixed moments; whether one is really shown is the provider's
// business. The default provider shows nothing and writes each request to
// the log. Every request is also recorded as "ad:interstitial" / "ad:video".
#include <memory>

namespace game {

class AdProvider {
 public:
  virtual ~AdProvider() = default;
  virtual void Initialize() {}
  virtual void ShowInterstitial() = 0;
  virtual void ShowVideo() = 0;
};

// Shows nothing; logs "ads: interstitial requested" / "ads: video requested".
class NoAdProvider final : public AdProvider {
 public:
  void ShowInterstitial() override;
  void ShowVideo() override;
};

class Ads {
 public:
  static void ShowInterstitial();
  static void ShowVideo();
  // Replaces the provider (null restores the default one).
  static void SetProvider(std::unique_ptr<AdProvider> provider);
  static AdProvider& provider();
};

}  // namespace game
