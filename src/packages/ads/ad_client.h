// The advertising client as the ad service sees it: initialisation with adapter statuses, the global
// request configuration, request building, and the banner, interstitial and rewarded-video objects with
// their load, show and event reports; plus the one call the mediated network takes. The offline house-ad
// client (house_ad_client.h) and the test double (fake_ad_client.h) implement it.
// Events may be raised on the client's own thread: subscribe before LoadAd and hand each report to the
// game loop before acting on it. Depends on the engine's event type and the standard library only.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/events.h"

namespace mud::ads {

// The child-directed-treatment tag, with the values the network uses on the wire.
enum class TagForChildDirectedTreatment : int { Unspecified = -1, False = 0, True = 1 };

struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
};

// One ad request: network extras (the "npa" non-personalised-ads flag among them) and test devices.
class AdRequest {
public:
  class Builder;

  const std::map<std::string, std::string>& extras() const { return extras_; }
  // The extra's value, or "" when the request has none.
  std::string Extra(std::string_view key) const;
  const std::vector<std::string>& testDevices() const { return testDevices_; }

private:
  std::map<std::string, std::string> extras_;
  std::vector<std::string> testDevices_;
};

class AdRequest::Builder {
public:
  Builder& AddExtra(std::string key, std::string value);
  Builder& AddTestDevice(std::string deviceId);
  AdRequest Build() const { return request_; }

private:
  AdRequest request_;
};

// Banner sizes in density-independent pixels.
struct AdSize {
  int width = 0;
  int height = 0;
  bool operator==(const AdSize&) const = default;
};
inline constexpr AdSize kBannerSize{320, 50};
inline constexpr AdSize kMediumRectangleSize{300, 250};

// Where a banner sits, numbered by the client's position codes.
enum class AdPosition : int { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
// A position code from a caller; anything outside 0..6 is the centre, the one spot that fits every size.
AdPosition AdPositionFromCode(int code);

enum class AdapterState { NotReady, Ready };
struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMillis = 0;
};
// Adapter class name to its status, as the client reports it when initialisation completes.
struct InitializationStatus {
  std::map<std::string, AdapterStatus> adapterStatusMap;
};

struct Reward {
  std::string type;
  double amount = 0;
};
// An amount in its shortest decimal form: 10 reads "10", 1.5 reads "1.5".
std::string AmountText(double amount);
// What a player reads for a reward: "1 coin", "3 coins" (a type named in the plural loses its "s" for one).
std::string RewardText(const Reward& reward);

// A standard banner or a medium rectangle. Shown as soon as it has loaded; Hide keeps it for a later Show.
class BannerView {
public:
  virtual ~BannerView() = default;
  Event<> OnAdLoaded;
  Event<const std::string&> OnAdFailedToLoad;  // the client's failure message
  Event<> OnAdOpening;
  Event<> OnAdClosed;
  Event<> OnAdLeavingApplication;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Takes it off the screen for good; no event is raised for it afterwards.
  virtual void Destroy() = 0;
};

// A full-screen ad, shown once per load.
class InterstitialAd {
public:
  virtual ~InterstitialAd() = default;
  Event<> OnAdLoaded;
  Event<const std::string&> OnAdFailedToLoad;
  Event<> OnAdOpening;
  Event<> OnAdClosed;
  Event<> OnAdLeavingApplication;

  virtual void LoadAd(const AdRequest& request) = 0;
  // True from the load's success until it is shown.
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

// A rewarded video. The client offers no destroy for it: a replaced one may still report its load.
class RewardedAd {
public:
  virtual ~RewardedAd() = default;
  Event<> OnAdLoaded;
  Event<const std::string&> OnAdFailedToLoad;
  Event<> OnAdOpening;
  Event<const std::string&> OnAdFailedToShow;
  Event<const Reward&> OnUserEarnedReward;
  Event<> OnAdClosed;

  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;

  // What the player is told the video earns them, on the clip's end card, for the next Show: the game knows
  // what it counts a video for ("VIDEO 3 / 3 — CAR UNLOCKED"). Empty (the default) names the reward the ad
  // pays ("+1 coin").
  void SetEarnedText(std::string text) { earnedText_ = std::move(text); }
  const std::string& earnedText() const { return earnedText_; }

private:
  std::string earnedText_;
};

class AdClient {
public:
  virtual ~AdClient() = default;
  // Whether the app is paused while a full-screen ad is up. Some phone clients honour it; a desktop client
  // keeps the game running, so callers must not rely on it.
  virtual void SetAppPauseOnBackground(bool pause) = 0;
  // Starts the client; onComplete gets the adapters' statuses once, possibly on the client's thread.
  virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
  // The global configuration every later load is made under.
  virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
};

// The second network the client mediates to; the game passes it the player's consent and nothing else.
class MediatedNetwork {
public:
  virtual ~MediatedNetwork() = default;
  virtual void SetConsentFlag(bool consent) = 0;
};

// The mediated network of an offline build: there is no partner to talk to, so it keeps the flag (and
// logs it), which is everything the game can observe of it.
class RecordingMediatedNetwork : public MediatedNetwork {
public:
  void SetConsentFlag(bool consent) override;
  // Unset until the first call.
  bool hasConsentFlag() const { return calls_ > 0; }
  bool consent() const { return consent_; }
  int calls() const { return calls_; }

private:
  bool consent_ = false;
  int calls_ = 0;
};

// The "npa" extra's name: "1" asks the network for non-personalised ads.
inline constexpr std::string_view kNonPersonalizedAdsExtra = "npa";

}  // namespace mud::ads
