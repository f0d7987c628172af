/*
 * Hands out ad objects that count their calls and record each load with the client. Each object
 * refers back to the client that made it, so the client must outlive any LoadAd on it. The typed
 * lists share ownership with the caller, which lets a test reach the very object the game is
 * using.
 */
#include "packages/ads/fake_ad_client.h"

namespace mud::ads {

void FakeAdClient::Record(std::string kind, const std::string& adUnitId, const AdRequest& request) {
  // Request and configuration are copied here, so a later SetRequestConfiguration leaves earlier
  // records unchanged.
  loads.push_back({std::move(kind), adUnitId, request, configuration});
}

void FakeAdClient::Banner::LoadAd(const AdRequest& request) {
  ++loads;
  client_.Record(size == kMediumRectangleSize ? "rectangle" : "banner", adUnitId, request);
}

void FakeAdClient::Interstitial::LoadAd(const AdRequest& request) {
  ++loads;
  client_.Record("interstitial", adUnitId, request);
}

void FakeAdClient::Interstitial::Show() {
  ++shows;
  loaded = false;
}

void FakeAdClient::Rewarded::LoadAd(const AdRequest& request) {
  ++loads;
  client_.Record("rewarded", adUnitId, request);
}

void FakeAdClient::Rewarded::Show() {
  ++shows;
  loaded = false;
}

std::shared_ptr<BannerView> FakeAdClient::CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) {
  banners.push_back(std::make_shared<Banner>(*this, adUnitId, size, position));
  return banners.back();
}

std::shared_ptr<InterstitialAd> FakeAdClient::CreateInterstitialAd(const std::string& adUnitId) {
  interstitials.push_back(std::make_shared<Interstitial>(*this, adUnitId));
  return interstitials.back();
}

std::shared_ptr<RewardedAd> FakeAdClient::CreateRewardedAd(const std::string& adUnitId) {
  rewardeds.push_back(std::make_shared<Rewarded>(*this, adUnitId));
  return rewardeds.back();
}

void FakeAdClient::CompleteInitialization(const InitializationStatus& status) {
  // The list is kept, so a second call runs the same callbacks again.
  for (auto& callback : initializeCallbacks)
    if (callback) callback(status);
}

}  // namespace mud::ads
