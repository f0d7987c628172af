// What a player sees of the house ads: banners and rectangles at their positions, the full-screen
// interstitial card with a close button that appears after a delay, and the rewarded clip (a drive
// through a level, drawn with the UI) with its countdown and a close button from its start. Lives in the
// surviving scene, over every scene: banners on a canvas of their own (dimmed, and their call to action
// refused, while a dialog's backdrop dims the screen under them), full-screen ads on a modal canvas that
// takes the back key and the controls while it shows, and may hold the game's clock meanwhile. Counts the
// game's real clock, so a paused race still sees its ad through. Objects are named for automation:
// BannerAd, RectangleAd, InterstitialAd (+ CloseButton), RewardedAd (+ CloseButton), and a card's
// CallToAction. Depends on the engine core and UI widgets.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "packages/ads/ad_client.h"
#include "packages/ads/house_ad_card.h"

namespace mud::ads {

class HouseAdOverlay : public Component {
public:
  std::string_view TypeName() const override { return "HouseAdOverlay"; }
  // "CloseFullScreen", as its close button (scripts: `click HouseAdOverlay.CloseFullScreen`).
  void ListOperations(OperationList& ops) override;

  static constexpr const char* kObjectName = "HouseAds";
  static constexpr const char* kBannerName = "BannerAd";
  static constexpr const char* kRectangleName = "RectangleAd";
  static constexpr const char* kInterstitialName = "InterstitialAd";
  static constexpr const char* kRewardedName = "RewardedAd";
  static constexpr const char* kCloseButtonName = "CloseButton";
  static constexpr const char* kCallToActionName = "CallToAction";
  static constexpr const char* kDimName = "Dim";
  // Above every game canvas and the dialogs' dimmers, under the system toast.
  static constexpr int kBannerSortOrder = 30000;
  static constexpr int kFullScreenSortOrder = 30500;
  // Banner sizes are density-independent pixels on a 1280x720 reference, so a 320x50 banner is 320x50
  // pixels in a 1280x720 window and grows with the rest of the UI.
  static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;

  // Builds the overlay's canvases under a new object in the engine's surviving scene.
  static HouseAdOverlay* Create(Engine& engine);

  // Runs first in each of the overlay's frames (the client's pump).
  std::function<void()> onFrame;
  // Level and car cards carry a call to action only while this is set; pressing it calls onCallToAction
  // with the card (a full-screen ad closes first, as its close button would).
  bool callsToAction = false;
  std::function<void(const HouseAdCard&)> onCallToAction;
  // While a full-screen ad is on the screen the game's clock is held (Time::SetHeld), so the scene under
  // it takes no steps, and so are its sounds (AudioDevice::SetHeld); set from the app's pause-on-background
  // option.
  bool holdsGameWhileShown = false;

  // ---- banners and rectangles (a medium-rectangle size makes a RectangleAd)
  void ShowBanner(uint64_t adId, AdSize size, AdPosition position, const HouseAdCard& card);
  void SetBannerVisible(uint64_t adId, bool visible);
  void RemoveBanner(uint64_t adId);
  // Gives each banner the card `replace` returns for it (nothing: it keeps its own), rebuilt in place.
  void ReplaceBannerCards(const std::function<std::optional<HouseAdCard>(const HouseAdCard&, bool rectangle)>& replace);

  // ---- full-screen ads; one at a time, a new one replaces the one showing
  void ShowInterstitial(uint64_t adId, const HouseAdCard& card, double closeDelaySeconds, std::function<void()> onClosed);
  // onFinished runs when the clip reaches its end (the reward is earned); onClosed when the player closes it.
  // `earnedText` is the end card's line on what the video earned ("+1 coin").
  void ShowRewarded(uint64_t adId, const HouseAdCard& card, double videoSeconds, const std::string& earnedText,
                    std::function<void()> onFinished, std::function<void()> onClosed);
  // Takes the full-screen ad off the screen without reporting anything (its ad object was destroyed).
  void RemoveFullScreen(uint64_t adId);
  // The ad now on the full screen, 0 when none.
  uint64_t fullScreenAdId() const { return fullScreenId_; }

  // The close button of the full-screen ad was pressed (button and back key lead here).
  void CloseFullScreen();
  // What the close button does, only while it is up: nothing before the delay, nor without an ad.
  void CloseIfItCanBeClosed();

protected:
  void Update() override;
  void OnDestroy() override;

private:
  enum class FullScreenKind { None, Interstitial, Rewarded };
  struct Banner {
    uint64_t id;
    AdSize size;
    AdPosition position;
    HouseAdCard card;
    ObjectRef root, dim, callToAction;
  };
  void BuildCanvases();
  // Makes the banner's objects for its card (root, dim, call to action); false without the canvas.
  bool BuildBanner(Banner& banner);
  // Dims the banners with the screen under a dialog's backdrop, and lets their calls to action be pressed
  // only when nothing dims them.
  void DimBanners();
  std::function<void()> PressFor(const HouseAdCard& card, bool fullScreen);
  void HoldGame(bool hold);
  // Puts a built full-screen ad on the modal canvas, its close button answering the back key.
  void Present(FullScreenKind kind, uint64_t adId, Object* root, Object* close, std::function<void()> onFinished,
               std::function<void()> onClosed);
  void ClearFullScreen();
  // Puts the full-screen ad's countdown, close button and clip frame in step with shownSeconds_.
  void Refresh();
  void AnimateClip(double seconds);

  ObjectRef bannerCanvas_;
  ObjectRef fullScreenCanvas_;
  std::vector<Banner> banners_;
  bool holding_ = false;

  FullScreenKind fullScreenKind_ = FullScreenKind::None;
  uint64_t fullScreenId_ = 0;
  ObjectRef fullScreenRoot_;
  double shownSeconds_ = 0;
  double closeDelaySeconds_ = 0;
  double videoSeconds_ = 0;
  bool finished_ = false;
  std::function<void()> onFinished_;
  std::function<void()> onClosed_;

public:
  struct Clip;  // the rewarded drive's moving parts

private:
  std::shared_ptr<Clip> clip_;
};

}  // namespace mud::ads
