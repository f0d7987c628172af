// The game's one advertising service, `AdsPluginScript`: made in the boot scene, it survives every scene
// change and is reached through Instance(). It owns the banner, rectangle, interstitial and rewarded ad
// objects, builds every request ("npa" from userConsent, the child-directed tag, the test device), loads,
// shows, hides and reloads them, writes the fixed log line of every event the client reports, and raises
// onRewardedAdComplete when a rewarded video pays out. It also runs the consent flow: the boot gate, the
// terms dialog on the first start and the privacy dialog. Client events are queued and handled in this
// component's Update on the game loop, in the order they were reported.
// Reaches the advertising client, the mediated network, the consent dialogs, the store and the toast
// through engine services; a missing one is skipped with a log line. `MedaitionSetting` holds the ad
// network's account identifiers, read from assets/mediation.json at start.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "packages/ads/ad_client.h"

namespace game {

// The publisher's account identifiers on the ad network, fixed for the run. They are account data, so
// they live in a configuration file, not in the code.
class MedaitionSetting {
public:
  MedaitionSetting() = delete;
  static inline std::string appId;
  static inline std::string bannerAdId;        // banners and the medium rectangle
  static inline std::string interstitialAdId;
  static inline std::string rewardedAdId;
  static inline std::string testAdDeviceId;    // 32 upper-case hexadecimal characters

  // Reads `assetsDir`/mediation.json. A missing file or field logs a line naming it and leaves that
  // identifier empty (the client then serves nothing for it). Returns whether every field was read.
  static bool Load(const std::string& assetsDir);
  static constexpr std::string_view kFileName = "mediation.json";
};

class AdsPluginScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "AdsPluginScript"; }
  void ListOperations(mud::OperationList& ops) override;

  // The live service, or null (none made yet, or it was destroyed).
  static AdsPluginScript* Instance() { return instance; }
  static inline thread_local AdsPluginScript* instance = nullptr;

  // Personalised ads allowed. False when the process starts; written only by the consent flow.
  static inline bool userConsent = false;
  static constexpr std::string_view ADS_PERSONALIZATION_CONSENT = "Ads";

  // ---- scene settings: the game's own addresses, and the privacy dialog's other policies
  std::string privacyPolicyLink;
  std::string termAndServicesLink;
  std::string advertisingNetworkPrivacyLink;
  std::string mediatedNetworkPrivacyLink;
  std::string furtherAdNetworkPrivacyLink;
  std::string analyticsPrivacyLink;

  // Raised for every reward a rewarded video pays out, whoever listens.
  mud::Event<> onRewardedAdComplete;

  // The service's four ad objects; each request replaces its kind.
  std::shared_ptr<mud::ads::BannerView> bannerView;
  std::shared_ptr<mud::ads::BannerView> rectangleAdBannerView;
  std::shared_ptr<mud::ads::InterstitialAd> interstitial;
  std::shared_ptr<mud::ads::RewardedAd> rewardedAd;
  // The time scale when the last interstitial opened; put back when that interstitial closes.
  float currentTimeScale = 1.0f;

  // ---- initialisation and requests
  void InitializeMobileAds();
  // Sets the client's global configuration (child-directed) and builds a request with "npa" and the test device.
  mud::ads::AdRequest CreateAdRequest();
  void RequestBannerTop();
  void RequestBannerBottom();
  void RequestBannerTopLeft();
  void RequestBannerTopRight();
  void RequestBannerBottomLeft();
  void RequestBannerBottomRight();
  // Position codes 0..5 as the banners, 6 the centre.
  void RequestRectangle(int pos);
  void ShowBanner();
  void HideBanner();
  void ShowRectangleAd();
  void HideRectangleAd();

  // ---- interstitial
  void RequestInterstitial();
  void ShowInterstitial();
  bool isinterstitailaAvailable() const;
  void DestroyInterstitial();

  // ---- rewarded video
  void CreateAndLoadRewardedAd();
  void ShowRewardedAd();
  // The same, with what the game counts this video for on the clip's end card ("VIDEO 1 / 3 ...").
  void ShowRewardedAd(const std::string& earnedText);

  // ---- event handlers, each with its log line; the game loop calls them as the client's reports arrive
  void HandleAdLoaded();
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  void HandleRectangleAdLoaded();
  void HandleRectangleAdFailedToLoad(const std::string& message);
  void HandleRectangleAdOpened();
  void HandleRectangleAdClosed();
  void HandleRectangleAdLeftApplication();
  // `sender` numbers the interstitial that reported (1 for the first one requested in the run, and so on):
  // a close puts the time scale back only after the open of that same interstitial was handled.
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened(uint64_t sender);
  void HandleInterstitialClosed(uint64_t sender);
  void HandleInterstitialLeftApplication();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& message);
  void HandleUserEarnedReward(const mud::ads::Reward& reward);
  void HandleRewardedAdClosed();
  // The number of the current interstitial (0 before the first request).
  uint64_t interstitialNumber() const { return interstitialNumber_; }

  // ---- consent flow
  void ShowStartUpGDPRComplince();
  void TermsOfServiceDialogClosed();
  // Starts the privacy-dialog routine on the service (so it outlives the menu) and returns at once.
  void ShowPrivacyDialog();
  mud::Routine ShowGDPRConsentDialogAndWait();

  // Fixed texts, as the player and the log see them.
  static constexpr std::string_view kNoVideoToast = "Sorry! no Video is available Right Now Try again Later";
  static constexpr std::string_view kAdsSectionTitle = "Ads Personalization";
  static constexpr std::string_view kAdsSectionDescription =
      "When enabled, you'll see ads that are more relevant to you. Otherwise, you will still receive ads, but they "
      "will no longer be tailored toward you.";

  // Reports from the client waiting for the game loop (tests: "handled on the loop, not on arrival").
  size_t pendingEvents() const;

protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  struct EventQueue;
  void RequestBanner(mud::ads::AdPosition position, std::shared_ptr<mud::ads::BannerView>& field, bool rectangle);
  void RunQueuedEvents();
  mud::ads::AdClient* Client();

  std::shared_ptr<EventQueue> events_;
  uint64_t interstitialNumber_ = 0;
  uint64_t openedInterstitial_ = 0;  // the interstitial whose open was handled and not yet its close
  bool duplicate_ = false;
  bool warnedNoClient_ = false;
  std::shared_ptr<std::function<void(const mud::ads::InitializationStatus&)>> initializationCallback_;
};

}  // namespace game
