// The offline house-ad client: the advertising client of a desktop game with no network. It never opens
// a socket; it serves the game's own cards (house_ad_card.h) on the screen through HouseAdOverlay, as
// banners, rectangles, a full-screen interstitial and a rewarded clip. Loads are served on the client's
// own thread after a latency drawn from the profile; every event it reports is raised on that thread.
// After an interstitial has been shown the next one fills only once the profile's pacing of play time
// has passed. Which card an ad shows is chosen as it goes on the screen, among those the game's card
// rules offer then, and a card's call to action hands the card back to the game. With the app's
// pause-on-background option set, the game's clock stands still while a full-screen ad is up.
// The thread runs in lockstep with the game loop (the overlay pumps it once per frame with the engine's
// unscaled clock), so headless runs on a virtual clock, and runs under --seed, behave the same every time.
// Depends on the engine core, the UI widgets and the ads interface.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packages/ads/ad_client.h"
#include "packages/ads/house_ad_card.h"
#include "packages/ads/house_ad_profile.h"

namespace mud {
class Engine;
}

namespace mud::ads {

class HouseAdClient : public AdClient {
public:
  // Reads the cards to serve; run once on the client's own thread as it starts, so reading the game's files
  // costs the start-up nothing. The first load served waits for it.
  using CardSource = std::function<std::vector<HouseAdCard>()>;

  // Puts the overlay into the engine's surviving scene at once. `seed` fixes the fill and latency draws.
  HouseAdClient(Engine& engine, HouseAdProfile profile, uint64_t seed, CardSource cards = {});
  ~HouseAdClient() override;
  HouseAdClient(const HouseAdClient&) = delete;
  HouseAdClient& operator=(const HouseAdClient&) = delete;

  // The cards to serve (instead of the source's); an empty list serves FallbackHouseAdCard().
  void SetInventory(std::vector<HouseAdCard> cards);
  const HouseAdProfile& profile() const;

  // What the game says about its cards; both run on the game loop.
  struct CardRules {
    // Whether the card may be shown now (the game leaves out what the player has or cannot reach yet).
    // A banner whose card stops being offered gets another one. Unset: every card.
    std::function<bool(const HouseAdCard&)> offers;
    // The player pressed the card's call to action (a full-screen ad closes first). Unset: level and car
    // cards show no call to action, as a card must not offer what does nothing.
    std::function<void(const HouseAdCard&)> open;
  };
  void SetCardRules(CardRules rules);

  // Seconds of play so far: the engine's unscaled clock while no full-screen ad is up.
  double playSeconds() const;

  // Hands the work that is due by the engine's unscaled clock to the client's thread and waits until
  // it is reported. The overlay calls this once per frame; tests may call it between frames.
  void Pump();

  // What the client was asked, for tools and tests. Pause-on-background also holds the game's clock
  // (Time::SetHeld) while a full-screen ad is on the screen: the scene under it takes no steps.
  RequestConfiguration configuration() const;
  bool pauseOnBackground() const;

  void SetAppPauseOnBackground(bool pause) override;
  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  void SetRequestConfiguration(const RequestConfiguration& configuration) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

  // Adapter names the initialisation reports.
  static constexpr const char* kHouseAdapterName = "HouseAdsAdapter";
  static constexpr const char* kPartnerAdapterName = "PartnerNetworkAdapter";

  struct Core;  // shared with the ad objects and the client's thread

private:
  std::shared_ptr<Core> core_;
};

}  // namespace mud::ads
