// The menus' calls on the ad service at the moments the ad placement rules give them: the first Play of a
// run, the garage's rewarded preload and banner, the reward listener, the video button and the privacy
// button. Each skips (with at most a log line) when the service is absent, so the menus never wait for
// an ad. Depends on the engine core and the services rules.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/events.h"

namespace game::menus {

class MenuAds {
public:
  MenuAds() = delete;

  static void ShowInterstitial(std::string_view moment);
  static void CreateAndLoadRewardedAd();
  static void RequestBannerTopRight();
  // Shows a loaded rewarded video whose end card says `earnedText` (what the game counts it for); without a
  // service the player is told none is available.
  static void ShowRewardedAd(mud::Engine& engine, const std::string& earnedText = {});
  static void ShowPrivacyDialog();
  // The service's event raised once per paid-out rewarded video; null without a service.
  static mud::Event<>* RewardedAdComplete();
};

}  // namespace game::menus
