/*
 * Records each ad request in the run log, then passes it to the one provider held for the whole
 * program.
 */
#include "game/packages/ads/Ads.h"

#include "game/RunLog.h"
#include "host/services/Log.h"

namespace game {
namespace {

// Created on first use, so a provider exists whenever a request comes; SetProvider keeps the
// pointer non-null by replacing null with the default.
std::unique_ptr<AdProvider>& current() {
  static std::unique_ptr<AdProvider> p = std::make_unique<NoAdProvider>();
  return p;
}

}  // namespace

void NoAdProvider::ShowInterstitial() { host::Log::Info("ads: interstitial requested"); }

void NoAdProvider::ShowVideo() { host::Log::Info("ads: video requested"); }

void Ads::ShowInterstitial() {
  RunLog::Record("ad:interstitial");
  provider().ShowInterstitial();
}

void Ads::ShowVideo() {
  RunLog::Record("ad:video");
  provider().ShowVideo();
}

void Ads::SetProvider(std::unique_ptr<AdProvider> provider) {
  current() = provider ? std::move(provider) : std::make_unique<NoAdProvider>();
}

AdProvider& Ads::provider() { return *current(); }

}  // namespace game
