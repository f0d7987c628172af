#include "game/menus/menu_ads.h"

#include "engine/core/log.h"
#include "game/services/ad_seam.h"
#include "packages/toast/toast.h"

namespace game::menus {

void MenuAds::ShowInterstitial(std::string_view moment) { AdSeam::ShowInterstitial(moment); }

void MenuAds::CreateAndLoadRewardedAd() {}

void MenuAds::RequestBannerTopRight() {}

void MenuAds::ShowRewardedAd(mud::Engine& engine) {
  mud::toast::Toast::Show(engine, "Sorry! no Video is available Right Now Try again Later");
}

void MenuAds::ShowPrivacyDialog() { mud::Log::Line("No ad service: privacy dialog not shown"); }

mud::Event<>* MenuAds::RewardedAdComplete() { return nullptr; }

}  // namespace game::menus
