/*
 * Passes each menu call on to the ad service's instance, looked up afresh every time, so no
 * pointer to it is kept between calls. Without an instance a call logs, shows a toast, returns
 * null or does nothing.
 */
#include "game/menus/menu_ads.h"

#include <string>

#include "engine/core/log.h"
#include "game/services/ads_plugin_script.h"
#include "packages/toast/toast.h"

namespace game::menus {

void MenuAds::ShowInterstitial(std::string_view moment) {
  // Returning here keeps the log line for the case without a service; `moment` is used only in
  // that line.
  if (auto* ads = AdsPluginScript::Instance()) return ads->ShowInterstitial();
  mud::Log::Line("No ad service: interstitial for " + std::string(moment) + " skipped");
}

void MenuAds::CreateAndLoadRewardedAd() {
  if (auto* ads = AdsPluginScript::Instance()) ads->CreateAndLoadRewardedAd();
}

void MenuAds::RequestBannerTopRight() {
  if (auto* ads = AdsPluginScript::Instance()) ads->RequestBannerTopRight();
}

void MenuAds::ShowRewardedAd(mud::Engine& engine, const std::string& earnedText) {
  if (auto* ads = AdsPluginScript::Instance()) return ads->ShowRewardedAd(earnedText);
  // Without the service no video can ever come: the player hears so, as when none is loaded.
  mud::toast::Toast::Show(engine, std::string(AdsPluginScript::kNoVideoToast));
}

void MenuAds::ShowPrivacyDialog() {
  if (auto* ads = AdsPluginScript::Instance()) return ads->ShowPrivacyDialog();
  mud::Log::Line("No ad service: privacy dialog not shown");
}

mud::Event<>* MenuAds::RewardedAdComplete() {
  // The event is a member of the service, so the pointer is good only while the service lives.
  auto* ads = AdsPluginScript::Instance();
  return ads ? &ads->onRewardedAdComplete : nullptr;
}

}  // namespace game::menus
