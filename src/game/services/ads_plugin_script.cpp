/*
 * Requests and shows the game's banner, rectangle, interstitial and rewarded ads through an ad
 * client, and runs the consent dialogs that decide how they are requested. Start leads, through
 * the terms dialog or directly, to TermsOfServiceDialogClosed, which settles userConsent,
 * initialises the client and moves on to the splash. Client reports are not handled where they
 * arrive: each callback posts a closure to a shared queue, and Update runs the queue on the game
 * loop. One instance serves the whole run and is kept across scenes, while a second copy removes
 * itself. With no client the requests end early, after one log line for the run.
 */
#include "game/services/ads_plugin_script.h"

#include <charconv>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "engine/data/json_reader.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/consent/consent_dialogs.h"
#include "packages/toast/toast.h"

namespace game {

using mud::Log;
namespace ads = mud::ads;

// ---------------------------------------------------------------- MedaitionSetting

bool MedaitionSetting::Load(const std::string& assetsDir) {
  // A handful of identifiers; a file near this size is not ours (and a FIFO or device is never read).
  constexpr size_t kMaxFileBytes = 64u << 10;
  constexpr size_t kMaxIdCharacters = 256;
  const std::string path = assetsDir + "/" + std::string(kFileName);
  nlohmann::json doc;
  if (mud::data::ParseFailure failure; !mud::data::LoadJsonFile(path, kMaxFileBytes, doc, failure)) {
    // "(file)" marks a failure of the file as a whole, so it is left out of the message; a real
    // field is named before its problem.
    const std::string where = failure.field == "(file)" ? "" : failure.field + ": ";
    Log::Line(path + ": " + where + failure.problem + "; ads are requested without identifiers");
    return false;
  }
  // Valid JSON can still be an array or a bare number, which has no named fields to read.
  if (!doc.is_object()) {
    Log::Line(path + ": expected an object of ad identifiers; ads are requested without them");
    return false;
  }
  // Each identifier on its own: a bad or missing one stays empty (the client serves nothing for it), and a
  // field nobody reads, a typo most likely, is named.
  std::vector<std::string> errors;
  mud::data::FieldErrors fieldErrors(path, mud::data::Policy::kLenient, errors);
  {
    mud::data::JsonObject ids(&doc, "", fieldErrors);
    const std::pair<const char*, std::string*> fields[] = {{"appId", &appId},
                                                            {"bannerAdId", &bannerAdId},
                                                            {"interstitialAdId", &interstitialAdId},
                                                            {"rewardedAdId", &rewardedAdId},
                                                            {"testAdDeviceId", &testAdDeviceId}};
    for (const auto& [name, target] : fields) *target = ids.String(name, "", true, kMaxIdCharacters, true);
  }
  // True only when all five identifiers are there, the test device's included. A false here still
  // leaves in place those that were read, so a file lacking only bannerAdId keeps its interstitial
  // and rewarded ads.
  return !appId.empty() && !bannerAdId.empty() && !interstitialAdId.empty() && !rewardedAdId.empty() &&
         !testAdDeviceId.empty();
}

// ---------------------------------------------------------------- the event queue

// Client reports, as closures to run on the game loop. The client may post from its own thread.
struct AdsPluginScript::EventQueue {
  // Mutable so that Size, which is const, can lock it.
  mutable std::mutex mutex;
  std::vector<std::function<void()>> pending;

  // May be called from whichever thread the client reports on. Only the push happens under the
  // lock; the closure itself runs later, from RunQueuedEvents.
  void Post(std::function<void()> handle) {
    std::lock_guard lock(mutex);
    pending.push_back(std::move(handle));
  }
  // Swaps the whole list out and leaves an empty one, so the closures run with the lock released.
  // A handler that posts again would otherwise deadlock on this mutex, which the same thread
  // cannot lock twice.
  std::vector<std::function<void()>> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(pending, {});
  }
  size_t Size() const {
    std::lock_guard lock(mutex);
    return pending.size();
  }
};

// ---------------------------------------------------------------- lifecycle

void AdsPluginScript::ListOperations(mud::OperationList& ops) {
  ops.Add("InitializeMobileAds", [this] { InitializeMobileAds(); });
  ops.Add("RequestBannerTop", [this] { RequestBannerTop(); });
  ops.Add("RequestBannerBottom", [this] { RequestBannerBottom(); });
  ops.Add("RequestBannerTopLeft", [this] { RequestBannerTopLeft(); });
  ops.Add("RequestBannerTopRight", [this] { RequestBannerTopRight(); });
  ops.Add("RequestBannerBottomLeft", [this] { RequestBannerBottomLeft(); });
  ops.Add("RequestBannerBottomRight", [this] { RequestBannerBottomRight(); });
  ops.AddWithArgument("RequestRectangle", [this](const std::string& arg) {
    int pos = 0;
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), pos);
    // from_chars stops at the first character it cannot use, so "3x" parses as 3 and is caught
    // only by the check on `end`. An empty argument or a number too large for an int is caught by
    // `ec`.
    if (ec != std::errc() || end != arg.data() + arg.size()) {
      Log::Line("AdsPluginScript.RequestRectangle: '" + arg + "' is not a position code (0 to 6); nothing requested");
      return;
    }
    RequestRectangle(pos);
  }, mud::WholeNumberFrom(0, 6));
  ops.Add("ShowBanner", [this] { ShowBanner(); });
  ops.Add("HideBanner", [this] { HideBanner(); });
  ops.Add("ShowRectangleAd", [this] { ShowRectangleAd(); });
  ops.Add("HideRectangleAd", [this] { HideRectangleAd(); });
  ops.Add("RequestInterstitial", [this] { RequestInterstitial(); });
  ops.Add("ShowInterstitial", [this] { ShowInterstitial(); });
  ops.Add("DestroyInterstitial", [this] { DestroyInterstitial(); });
  ops.Add("CreateAndLoadRewardedAd", [this] { CreateAndLoadRewardedAd(); });
  ops.Add("ShowRewardedAd", [this] { ShowRewardedAd(); });
  ops.Add("ShowPrivacyDialog", [this] { ShowPrivacyDialog(); });
}

void AdsPluginScript::Awake() {
  if (instance && instance != this) {
    // Only the first service lives: a second boot scene (or a stray copy) must not double every ad.
    duplicate_ = true;
    Log::Line("AdsPluginScript: a service is already running; this copy removes itself");
    // Start and Update check duplicate_ as well, so this copy does nothing should they still be
    // called before it is gone.
    engine().Destroy(&object());
    return;
  }
  mud::ClaimInstance(instance, *this);
  // Made only for the service that stays. The client's callbacks share its ownership, so a late
  // report still has a queue to post to after the service is gone.
  events_ = std::make_shared<EventQueue>();
  // The splash load replaces the boot scene, and the service with the ads it holds has to outlive
  // that.
  engine().KeepAcrossScenes(&object());
}

void AdsPluginScript::Start() {
  if (duplicate_) return;
  // The boot gate: the terms dialog once per device, then (now or when it closes) the start sequence.
  if (Prefs::GetInt(engine(), keys::kGDPRShown) == 0)
    ShowStartUpGDPRComplince();
  else
    TermsOfServiceDialogClosed();
}

void AdsPluginScript::Update() {
  if (!duplicate_) RunQueuedEvents();
}

void AdsPluginScript::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

void AdsPluginScript::RunQueuedEvents() {
  // A duplicate has no queue, since it leaves Awake before one is made.
  if (!events_) return;
  // Reports that arrive while these run (a handler's own request) wait for the next frame.
  for (auto& handle : events_->Take()) handle();
}

size_t AdsPluginScript::pendingEvents() const { return events_ ? events_->Size() : 0; }

// Looked up afresh on each call and not kept. Null is an ordinary answer that the callers check,
// and the flag keeps a run without ads from filling the log.
ads::AdClient* AdsPluginScript::Client() {
  ads::AdClient* client = engine().service<ads::AdClient>();
  if (!client && !warnedNoClient_) {
    warnedNoClient_ = true;
    Log::Line("AdsPluginScript: no advertising client; no ad is requested in this run");
  }
  return client;
}

// ---------------------------------------------------------------- initialisation and requests

void AdsPluginScript::InitializeMobileAds() {
  ads::AdClient* client = Client();
  if (client) {
    client->SetAppPauseOnBackground(true);
    // Made once and reused by later calls. It captures the queue and not `this`, because the log
    // lines need nothing from the service.
    if (!initializationCallback_) {
      initializationCallback_ = std::make_shared<std::function<void(const ads::InitializationStatus&)>>(
          [queue = events_](const ads::InitializationStatus& status) {
            // The status is copied into the closure, which runs after the client's callback has
            // returned and its reference can no longer be relied on.
            queue->Post([status] {
              for (const auto& [name, adapter] : status.adapterStatusMap) {
                if (adapter.state == ads::AdapterState::NotReady) Log::Line("Adapter: " + name + " not ready.");
                if (adapter.state == ads::AdapterState::Ready) Log::Line("Adapter: " + name + " is initialized.");
              }
            });
          });
    }
    client->Initialize(*initializationCallback_);
  }
  // Does not wait for the initialisation report. It is reached without a client too, and
  // CreateAndLoadRewardedAd then returns at its own check.
  CreateAndLoadRewardedAd();
}

ads::AdRequest AdsPluginScript::CreateAdRequest() {
  // The configuration is set again before every load, so no request goes out under another one.
  if (ads::AdClient* client = Client()) {
    ads::RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = ads::TagForChildDirectedTreatment::True;
    client->SetRequestConfiguration(configuration);
  }
  // The extra is a negative flag: "1" asks for non-personalised ads, so consent gives "0".
  // userConsent is read as the request is built, so a later change reaches only the ads requested
  // after it.
  return ads::AdRequest::Builder()
      .AddExtra(std::string(ads::kNonPersonalizedAdsExtra), userConsent ? "0" : "1")
      .AddTestDevice(MedaitionSetting::testAdDeviceId)
      .Build();
}

// Serves the six banner positions and the rectangle alike. `field` refers to the member that holds
// the view, so the old view is replaced in place. It is destroyed before the client is looked for,
// so with no client the member ends up empty.
void AdsPluginScript::RequestBanner(ads::AdPosition position, std::shared_ptr<ads::BannerView>& field, bool rectangle) {
  // The rectangle has no identifier of its own and is requested under the banner's.
  const std::string& adUnitId = MedaitionSetting::bannerAdId;
  if (field) {
    field->Destroy();
    field.reset();
  }
  ads::AdClient* client = Client();
  if (!client) return;
  field = client->CreateBannerView(adUnitId, rectangle ? ads::kMediumRectangleSize : ads::kBannerSize, position);
  // Each callback below holds its own copy of the queue pointer and on the client's thread touches
  // nothing but that queue. `this` is used only when the posted closure runs on the game loop.
  auto queue = events_;
  if (rectangle) {
    field->OnAdLoaded.Add([queue, this] { queue->Post([this] { HandleRectangleAdLoaded(); }); });
    field->OnAdFailedToLoad.Add([queue, this](const std::string& message) {
      queue->Post([this, message] { HandleRectangleAdFailedToLoad(message); });
    });
    field->OnAdOpening.Add([queue, this] { queue->Post([this] { HandleRectangleAdOpened(); }); });
    field->OnAdClosed.Add([queue, this] { queue->Post([this] { HandleRectangleAdClosed(); }); });
    field->OnAdLeavingApplication.Add([queue, this] { queue->Post([this] { HandleRectangleAdLeftApplication(); }); });
  } else {
    field->OnAdLoaded.Add([queue, this] { queue->Post([this] { HandleAdLoaded(); }); });
    field->OnAdFailedToLoad.Add([queue, this](const std::string& message) {
      queue->Post([this, message] { HandleAdFailedToLoad(message); });
    });
    field->OnAdOpening.Add([queue, this] { queue->Post([this] { HandleAdOpened(); }); });
    field->OnAdClosed.Add([queue, this] { queue->Post([this] { HandleAdClosed(); }); });
    field->OnAdLeavingApplication.Add([queue, this] { queue->Post([this] { HandleAdLeftApplication(); }); });
    // Written as the request goes out, whatever the load then brings.
    Log::Line("**************Baner Loaded*************");
  }
  // Comes after the handlers are added, so a client that reports during the call is still heard.
  field->LoadAd(CreateAdRequest());
}

// All six fill bannerView, so asking for a banner at the bottom takes away the one at the top. The
// rectangle has a member of its own and can exist beside a banner.
void AdsPluginScript::RequestBannerTop() { RequestBanner(ads::AdPosition::Top, bannerView, false); }
void AdsPluginScript::RequestBannerBottom() { RequestBanner(ads::AdPosition::Bottom, bannerView, false); }
void AdsPluginScript::RequestBannerTopLeft() { RequestBanner(ads::AdPosition::TopLeft, bannerView, false); }
void AdsPluginScript::RequestBannerTopRight() { RequestBanner(ads::AdPosition::TopRight, bannerView, false); }
void AdsPluginScript::RequestBannerBottomLeft() { RequestBanner(ads::AdPosition::BottomLeft, bannerView, false); }
void AdsPluginScript::RequestBannerBottomRight() { RequestBanner(ads::AdPosition::BottomRight, bannerView, false); }
void AdsPluginScript::RequestRectangle(int pos) {
  RequestBanner(ads::AdPositionFromCode(pos), rectangleAdBannerView, true);
}

// Does nothing unless a banner has been requested first.
void AdsPluginScript::ShowBanner() {
  if (bannerView) bannerView->Show();
}

// Keeps the view, so ShowBanner can bring the same banner back without a new request.
void AdsPluginScript::HideBanner() {
  if (bannerView) bannerView->Hide();
}

void AdsPluginScript::ShowRectangleAd() {
  if (rectangleAdBannerView) rectangleAdBannerView->Show();
}

// Unlike HideBanner this destroys the view, so ShowRectangleAd does nothing until RequestRectangle
// has made another.
void AdsPluginScript::HideRectangleAd() {
  if (!rectangleAdBannerView) return;
  rectangleAdBannerView->Destroy();
  rectangleAdBannerView.reset();
}

// ---------------------------------------------------------------- interstitial

void AdsPluginScript::RequestInterstitial() {
  // An interstitial that is loaded but not yet shown is thrown away too; each request starts from
  // a new object.
  if (interstitial) {
    interstitial->Destroy();
    interstitial.reset();
  }
  ads::AdClient* client = Client();
  if (!client) return;
  interstitial = client->CreateInterstitialAd(MedaitionSetting::interstitialAdId);
  // Tells the reports of this interstitial from those of earlier ones. The open and close
  // callbacks carry it by value, since interstitialNumber_ will have moved on by the time a late
  // report is handled. HandleInterstitialClosed takes 0 to mean that none is open.
  const uint64_t number = ++interstitialNumber_;
  auto queue = events_;
  interstitial->OnAdLoaded.Add([queue, this] { queue->Post([this] { HandleInterstitialLoaded(); }); });
  interstitial->OnAdFailedToLoad.Add([queue, this](const std::string& message) {
    queue->Post([this, message] { HandleInterstitialFailedToLoad(message); });
  });
  interstitial->OnAdOpening.Add([queue, this, number] { queue->Post([this, number] { HandleInterstitialOpened(number); }); });
  interstitial->OnAdClosed.Add([queue, this, number] { queue->Post([this, number] { HandleInterstitialClosed(number); }); });
  interstitial->OnAdLeavingApplication.Add(
      [queue, this] { queue->Post([this] { HandleInterstitialLeftApplication(); }); });
  interstitial->LoadAd(CreateAdRequest());
}

// Shows only what is already loaded. When nothing is, it logs and returns without starting a load,
// unlike ShowRewardedAd.
void AdsPluginScript::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
    return;
  }
  Log::Line("Interstitial is not ready yet");
}

bool AdsPluginScript::isinterstitailaAvailable() const { return interstitial && interstitial->IsLoaded(); }

// Nothing is requested in its place here, so none is available until RequestInterstitial has run
// again and its load is done.
void AdsPluginScript::DestroyInterstitial() {
  if (!interstitial) return;
  interstitial->Destroy();
  interstitial.reset();
}

// ---------------------------------------------------------------- rewarded video

void AdsPluginScript::CreateAndLoadRewardedAd() {
  ads::AdClient* client = Client();
  if (!client) return;
  // The previous object is only let go: the client has no destroy for it, and its late reports just log.
  rewardedAd = client->CreateRewardedAd(MedaitionSetting::rewardedAdId);
  auto queue = events_;
  rewardedAd->OnAdLoaded.Add([queue, this] { queue->Post([this] { HandleRewardedAdLoaded(); }); });
  rewardedAd->OnAdFailedToLoad.Add([queue, this](const std::string& message) {
    queue->Post([this, message] { HandleRewardedAdFailedToLoad(message); });
  });
  rewardedAd->OnAdOpening.Add([queue, this] { queue->Post([this] { HandleRewardedAdOpening(); }); });
  rewardedAd->OnAdFailedToShow.Add([queue, this](const std::string& message) {
    queue->Post([this, message] { HandleRewardedAdFailedToShow(message); });
  });
  // The reward is copied for the same reason as the messages: the closure runs after the callback
  // has returned.
  rewardedAd->OnUserEarnedReward.Add([queue, this](const ads::Reward& reward) {
    queue->Post([this, reward] { HandleUserEarnedReward(reward); });
  });
  rewardedAd->OnAdClosed.Add([queue, this] { queue->Post([this] { HandleRewardedAdClosed(); }); });
  rewardedAd->LoadAd(CreateAdRequest());
}

void AdsPluginScript::ShowRewardedAd() { ShowRewardedAd(std::string()); }

// Does not wait for a load. When no video is ready the player sees a toast and a new load begins,
// so a later try can succeed; `earnedText` is dropped in that case and has to be passed again.
void AdsPluginScript::ShowRewardedAd(const std::string& earnedText) {
  if (rewardedAd && rewardedAd->IsLoaded()) {
    rewardedAd->SetEarnedText(earnedText);
    rewardedAd->Show();
    return;
  }
  mud::toast::Toast::Show(engine(), std::string(kNoVideoToast), mud::toast::Duration::Long);
  CreateAndLoadRewardedAd();
  Log::Line("Rewarded ad is not ready yet");
}

// ---------------------------------------------------------------- handlers

void AdsPluginScript::HandleAdLoaded() { Log::Line("HandleAdLoaded event received"); }
void AdsPluginScript::HandleAdFailedToLoad(const std::string& message) {
  Log::Line("HandleFailedToReceiveAd event received with message: " + message);
}
void AdsPluginScript::HandleAdOpened() { Log::Line("HandleAdOpened event received"); }
void AdsPluginScript::HandleAdClosed() { Log::Line("HandleAdClosed event received"); }
void AdsPluginScript::HandleAdLeftApplication() { Log::Line("HandleAdLeftApplication event received"); }

// The rectangle's handlers write the same lines as the banner's, so the log alone does not tell
// the two apart.
void AdsPluginScript::HandleRectangleAdLoaded() { Log::Line("HandleAdLoaded event received"); }
void AdsPluginScript::HandleRectangleAdFailedToLoad(const std::string& message) {
  Log::Line("HandleFailedToReceiveAd event received with message: " + message);
}
void AdsPluginScript::HandleRectangleAdOpened() { Log::Line("HandleAdOpened event received"); }
void AdsPluginScript::HandleRectangleAdClosed() { Log::Line("HandleAdClosed event received"); }
void AdsPluginScript::HandleRectangleAdLeftApplication() { Log::Line("HandleAdLeftApplication event received"); }

void AdsPluginScript::HandleInterstitialLoaded() { Log::Line("HandleInterstitialLoaded event received"); }

void AdsPluginScript::HandleInterstitialFailedToLoad(const std::string& message) {
  // Not retried: the next interstitial comes with the next close or the next caller's request.
  Log::Line("HandleInterstitialFailedToLoad event received with message: " + message);
}

// Keeps the time scale found when the open is handled, for HandleInterstitialClosed to put back.
// An ad opened over a paused race, at scale 0, so returns to 0 and not to 1. The queue keeps the
// order of posting, so an open posted before its close is also handled before it.
void AdsPluginScript::HandleInterstitialOpened(uint64_t sender) {
  Log::Line("HandleInterstitialOpened event received");
  currentTimeScale = engine().time().timeScale();
  openedInterstitial_ = sender;
}

void AdsPluginScript::HandleInterstitialClosed(uint64_t sender) {
  // Only the close of the interstitial whose open was seen puts a time scale back: a stray close (its
  // open never reported, or another interstitial's) must not unpause a race or freeze a running one.
  if (sender != 0 && sender == openedInterstitial_) {
    engine().time().SetTimeScale(currentTimeScale);
    // Cleared so that a second close report with the same number cannot set the scale again.
    openedInterstitial_ = 0;
  }
  // Runs after any close, matched or not, so that the next interstitial is already loading. The
  // old object is destroyed in this call, which is possible because the handler runs from the
  // queue and not inside that object's own callback.
  RequestInterstitial();
  Log::Line("HandleInterstitialClosed event received");
}

void AdsPluginScript::HandleInterstitialLeftApplication() {
  Log::Line("HandleInterstitialLeftApplication event received");
}

void AdsPluginScript::HandleRewardedAdLoaded() { Log::Line("HandleRewardedAdLoaded event received"); }

// No new load is started here, as that would repeat for as long as loads keep failing.
// ShowRewardedAd starts one when it finds nothing loaded.
void AdsPluginScript::HandleRewardedAdFailedToLoad(const std::string& message) {
  Log::Line("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdsPluginScript::HandleRewardedAdOpening() { Log::Line("HandleRewardedAdOpening event received"); }

void AdsPluginScript::HandleRewardedAdFailedToShow(const std::string& message) {
  // The video that could not be shown is replaced at once, so the next ShowRewardedAd does not
  // meet the same object.
  CreateAndLoadRewardedAd();
  Log::Line("HandleRewardedAdFailedToShow event received with message: " + message);
}

void AdsPluginScript::HandleUserEarnedReward(const ads::Reward& reward) {
  Log::Line("HandleRewardedAdRewarded event received for " + ads::AmountText(reward.amount) + " " + reward.type);
  // Listeners are told here and not on close, so a video closed with no reward reported never
  // reaches them.
  onRewardedAdComplete.Invoke();
}

// Loads the next video whether or not a reward was earned, so that one may be ready when it is
// next asked for.
void AdsPluginScript::HandleRewardedAdClosed() {
  CreateAndLoadRewardedAd();
  Log::Line("HandleRewardedAdClosed event received");
}

// ---------------------------------------------------------------- consent flow

void AdsPluginScript::ShowStartUpGDPRComplince() {
  if (auto* dialogs = engine().service<mud::consent::ConsentDialogs>()) {
    auto dialog = dialogs->CreateTermsOfServiceDialog();
    dialog->SetTermsOfServiceLink(termAndServicesLink);
    dialog->SetPrivacyPolicyLink(privacyPolicyLink);
    // The dialog may close after the service is gone, so the callback holds a Ref and asks it for
    // the service then, instead of capturing `this`.
    dialog->Show([self = mud::Ref<AdsPluginScript>(this)] {
      if (AdsPluginScript* service = self.Get()) service->TermsOfServiceDialogClosed();
    });
    // At once, before the player answers: a run that ends with the dialog up does not show it again.
    Prefs::SetInt(engine(), keys::kGDPRShown, 1);
    return;
  }
  Prefs::SetInt(engine(), keys::kGDPRShown, 1);
  Log::Line("AdsPluginScript: no consent dialogs in this run; the terms of service are not shown");
  TermsOfServiceDialogClosed();
}

// Also reached with no dialog closed: from Start once the terms have been shown, and when the run
// has no consent dialogs.
void AdsPluginScript::TermsOfServiceDialogClosed() {
  Log::Line("Accepted Terms of Service");
  const auto* dialogs = engine().service<mud::consent::ConsentDialogs>();
  // With no dialogs service the answer is None, the same as for a player who has not been asked.
  const auto answer = dialogs ? dialogs->GetConsent(ADS_PERSONALIZATION_CONSENT) : mud::consent::ConsentAnswer::None;
  // No answer yet counts as consent until the player switches it off in the privacy dialog. A damaged
  // answer is no consent: ads are non-personalised and the player is asked again, over the splash.
  const bool unreadable = answer == mud::consent::ConsentAnswer::Unreadable;
  userConsent = answer == mud::consent::ConsentAnswer::Yes || answer == mud::consent::ConsentAnswer::None;
  if (unreadable)
    Log::Line("AdsPluginScript: the stored answer for Ads is neither Yes nor No; asking for non-personalised ads "
              "and asking the player again");
  // Has to follow the assignment of userConsent: it loads a rewarded ad at once, and that request
  // already carries the answer.
  InitializeMobileAds();
  // Only starts a routine, so the splash check below goes ahead without waiting for the player's
  // answer.
  if (unreadable) ShowPrivacyDialog();
  // The splash follows the boot scene; a scene loaded meanwhile (a script's, a tool's) is left alone.
  const mud::Scene* active = engine().activeScene();
  // The boot scene can still be the active one while another load is under way, so IsLoading is
  // asked as well; otherwise the splash would be loaded on top of that scene.
  if (active && active->buildIndex() == scene_names::kBootBuildIndex && !engine().IsLoading())
    engine().LoadScene(scene_names::kSplashBuildIndex);
  else
    Log::Line("AdsPluginScript: another scene took over from the boot scene; the splash is not loaded");
}

// Run as a routine because it waits for the player, which takes many frames.
void AdsPluginScript::ShowPrivacyDialog() { StartRoutine(ShowGDPRConsentDialogAndWait()); }

mud::Routine AdsPluginScript::ShowGDPRConsentDialogAndWait() {
  auto* dialogs = engine().service<mud::consent::ConsentDialogs>();
  if (!dialogs) {
    Log::Line("AdsPluginScript: no consent dialogs in this run; the privacy dialog is not shown");
    co_return;
  }
  auto dialog = dialogs->CreateConsentDialog();
  // The same name labels the section in the dialog and looks up its answer afterwards, so the two
  // uses must not drift apart.
  const std::string section(ADS_PERSONALIZATION_CONSENT);
  dialog->AddSection(section, std::string(kAdsSectionTitle), std::string(kAdsSectionDescription), true);
  dialog->AddPrivacyPolicies({advertisingNetworkPrivacyLink, mediatedNetworkPrivacyLink, privacyPolicyLink,
                              furtherAdNetworkPrivacyLink, analyticsPrivacyLink});
  // The routine rests here while the game loop goes on; the answer is read only once the dialog
  // has closed.
  co_await dialog->ShowAndWait();
  // A dialog closed without an answer recorded counts as No.
  const bool yes = dialogs->GetConsent(section) == mud::consent::ConsentAnswer::Yes;
  // Ads already loaded are not requested again here; the new answer goes out with the next request
  // that CreateAdRequest builds.
  userConsent = yes;
  if (auto* network = engine().service<ads::MediatedNetwork>()) network->SetConsentFlag(yes);
  Log::Line(std::string("Privacy settings closed: personalised ads ") + (yes ? "on" : "off"));
}

}  // namespace game
