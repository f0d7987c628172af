// A test double of the advertising client: records every configuration, creation, load, show, hide and
// destroy, and lets a test report any event of any ad object when it chooses (from the calling thread or
// from a thread of its own, as a real client would). Nothing loads or shows by itself.
// Depends on the ads interface only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "packages/ads/ad_client.h"

namespace mud::ads {

class FakeAdClient : public AdClient {
public:
  // One LoadAd call, with the global configuration in force when it was made.
  struct Load {
    std::string kind;  // "banner", "rectangle", "interstitial", "rewarded"
    std::string adUnitId;
    AdRequest request;
    RequestConfiguration configuration;
  };

  class Banner : public BannerView {
  public:
    Banner(FakeAdClient& client, std::string adUnitId, AdSize size, AdPosition position)
        : adUnitId(std::move(adUnitId)), size(size), position(position), client_(client) {}
    void LoadAd(const AdRequest& request) override;
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void Destroy() override { ++destroys; }
    std::string adUnitId;
    AdSize size;
    AdPosition position;
    int loads = 0, shows = 0, hides = 0, destroys = 0;

  private:
    FakeAdClient& client_;
  };

  class Interstitial : public InterstitialAd {
  public:
    Interstitial(FakeAdClient& client, std::string adUnitId) : adUnitId(std::move(adUnitId)), client_(client) {}
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded; }
    // Counts the call; a loaded one is used up, as a real one is.
    void Show() override;
    void Destroy() override { ++destroys; }
    std::string adUnitId;
    bool loaded = false;  // a test may set it, or report OnAdLoaded through ReportLoaded
    int loads = 0, shows = 0, destroys = 0;
    void ReportLoaded() {
      loaded = true;
      OnAdLoaded.Invoke();
    }

  private:
    FakeAdClient& client_;
  };

  class Rewarded : public RewardedAd {
  public:
    Rewarded(FakeAdClient& client, std::string adUnitId) : adUnitId(std::move(adUnitId)), client_(client) {}
    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return loaded; }
    void Show() override;
    std::string adUnitId;
    bool loaded = false;
    int loads = 0, shows = 0;
    void ReportLoaded() {
      loaded = true;
      OnAdLoaded.Invoke();
    }

  private:
    FakeAdClient& client_;
  };

  void SetAppPauseOnBackground(bool pause) override {
    pauseOnBackground = pause;
    ++pauseOnBackgroundCalls;
  }
  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override {
    initializeCallbacks.push_back(std::move(onComplete));
  }
  void SetRequestConfiguration(const RequestConfiguration& value) override {
    configuration = value;
    ++configurationCalls;
  }
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

  // Runs every initialisation callback so far with this status.
  void CompleteInitialization(const InitializationStatus& status);

  bool pauseOnBackground = false;
  int pauseOnBackgroundCalls = 0;
  RequestConfiguration configuration;
  int configurationCalls = 0;
  std::vector<std::function<void(const InitializationStatus&)>> initializeCallbacks;
  // Every object made, oldest first (the client keeps them alive, as a real one keeps its own).
  std::vector<std::shared_ptr<Banner>> banners;
  std::vector<std::shared_ptr<Interstitial>> interstitials;
  std::vector<std::shared_ptr<Rewarded>> rewardeds;
  std::vector<Load> loads;

private:
  void Record(std::string kind, const std::string& adUnitId, const AdRequest& request);
};

}  // namespace mud::ads
