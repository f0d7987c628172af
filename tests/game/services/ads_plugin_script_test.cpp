// The ad service over the test doubles of the advertising client and the consent dialogs: every
// handler's log line (handled on the game loop, in the order reported), the reload policy per ad kind,
// the request each load is made with, the consent flow from the boot gate to the privacy dialog, and
// the one-live-instance rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "engine/ui/widgets.h"
#include "game/services/ads_plugin_script.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/ads/fake_ad_client.h"
#include "packages/consent/fake_consent_dialogs.h"
#include "packages/consent/ui_consent_dialogs.h"
#include "packages/toast/toast.h"

namespace game {
namespace {

namespace ads = mud::ads;
namespace consent = mud::consent;
using mud::Log;

// Boots a real engine with doubles in place of the ad client, the mediated network and the consent
// dialogs, then drives AdsPluginScript one frame at a time. A test calls the service, looks up the
// ad object or load that the fake client recorded, and fires that object's events by hand. The
// service queues those reports, and their effects (log lines, reloads, time scale, listeners) are
// checked after the next frame. Consent, ad ids and the log are static and shared by the whole
// process, so the fixture resets them. Anything the boot gate reads has to be in place before Boot
// runs.
constexpr double kFrame = 1.0 / 60.0;

// Counts the recent log lines equal to the whole of `line`, not those that merely contain it, so a
// handler's message has to match to the last character. Callers compare the count before and after
// a step, because booting or an earlier request may already have written the same line.
int CountLines(const std::string& line) {
  const auto recent = Log::Recent();
  return static_cast<int>(std::count(recent.begin(), recent.end(), line));
}

// Gives each test an engine of its own with an in-memory store and the doubles registered as
// services. The constructor boots nothing, so a test can still change the store, the stored
// answers or a service before it calls Boot or BootAgain.
class AdsService : public ::testing::Test {
protected:
  // The log, the consent flag and the ad ids are static and outlive the fixture, so they are set
  // afresh here. Otherwise a test that ended with consent given would hand it on to the next one,
  // and the cases that expect false could not tell a stored answer from a leftover.
  AdsService() {
    Log::SetQuiet(true);
    Log::ClearRecent();
    AdsPluginScript::userConsent = false;  // as at the start of a process
    MedaitionSetting::bannerAdId = "unit/banner";
    MedaitionSetting::interstitialAdId = "unit/interstitial";
    MedaitionSetting::rewardedAdId = "unit/rewarded";
    MedaitionSetting::testAdDeviceId = "0123456789ABCDEF0123456789ABCDEF";
    engine.SetService<mud::Store>(store.get());
    engine.SetService<ads::AdClient>(&client);
    engine.SetService<ads::MediatedNetwork>(&network);
    engine.SetService<consent::ConsentDialogs>(&dialogs);
    // The builder is a coroutine, and the co_return is what makes it one, although it has nothing
    // to wait for. The six links all differ, so the dialog tests can tell which field went where
    // and in what order.
    engine.AddScene("Boot", [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      auto* service = s.CreateObject("AdsPluginScript")->AddComponent<AdsPluginScript>();
      service->termAndServicesLink = "https://example.test/terms";
      service->privacyPolicyLink = "https://example.test/privacy";
      service->advertisingNetworkPrivacyLink = "https://example.test/network";
      service->mediatedNetworkPrivacyLink = "https://example.test/mediated";
      service->furtherAdNetworkPrivacyLink = "https://example.test/further";
      service->analyticsPrivacyLink = "https://example.test/analytics";
      co_return;
    });
    // An empty scene is enough here: the tests read its name, or use it as the place to put a
    // second service.
    engine.AddScene("Splash", [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; });
  }

  // The boot scene as the game starts it: built, then its first frame (the boot gate).
  AdsPluginScript& Boot() {
    // Loading builds the scene, and the frame after it runs the boot gate. On return the service
    // is either waiting on the terms dialog or has already started the ads. Tests run at least one
    // more frame before they expect Splash to be the active scene.
    EXPECT_TRUE(engine.LoadSceneImmediately("Boot"));
    Frames(1);
    AdsPluginScript* service = AdsPluginScript::Instance();
    EXPECT_NE(service, nullptr);
    return *service;
  }
  // A later start on this device: no terms dialog.
  AdsPluginScript& BootAgain() {
    // The key has to be stored before the first frame, because the boot gate reads it there. With
    // 1 stored, the ads are initialised within Boot, so `client.rewardeds` and `client.loads`
    // already hold one entry each when this returns. Tests that count ads or loads have to allow
    // for that one.
    store->SetInt(keys::kGDPRShown, 1);
    return Boot();
  }
  // Queued ad reports are handled inside these frames, so a test that fires an event has to call
  // this before it looks for the effect. Each frame is 1/60 s, which makes 60 of them one second.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame(kFrame);
  }
  std::string Scene() const { return engine.activeScene() ? engine.activeScene()->name() : "(none)"; }

  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  ads::FakeAdClient client;
  ads::RecordingMediatedNetwork network;
  consent::FakeConsentDialogs dialogs;
  // Members are destroyed in reverse order of declaration. The engine holds bare pointers to the
  // store and the doubles, so a member declared below it would be gone before the engine's own
  // teardown could use it.
  mud::Engine engine;  // last: torn down first, while the doubles above still exist
};

// ---------------------------------------------------------------- handlers

struct HandlerCase {
  const char* name;
  std::function<void(AdsPluginScript&)> request;  // makes the ad object
  std::function<void(ads::FakeAdClient&)> report;  // the client's event
  const char* line;
};
// GoogleTest finds this function by the type of its argument and uses it to print the parameter.
// Without it a failing case would be shown as a dump of raw bytes. It has to stay in the same
// namespace as the struct to be found.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class Handlers : public AdsService, public ::testing::WithParamInterface<HandlerCase> {};

// Checks both halves of the hand-over for one event: reporting it writes nothing and leaves it in
// the queue, and the next frame writes its line once and empties the queue.
TEST_P(Handlers, LogTheirLineOnTheGameLoopNotOnArrival) {
  AdsPluginScript& service = BootAgain();
  GetParam().request(service);
  // Handles whatever the boot and the request left behind, so that the count taken next, and the
  // empty queue at the end, concern the single report fired below.
  Frames(1);
  const int before = CountLines(GetParam().line);
  GetParam().report(client);
  EXPECT_EQ(CountLines(GetParam().line), before) << "the report waits for the game loop";
  EXPECT_GE(service.pendingEvents(), 1u);
  Frames(1);
  EXPECT_EQ(CountLines(GetParam().line), before + 1);
  EXPECT_EQ(service.pendingEvents(), 0u);
}

// Each of these requests makes the client append a new object to one of its lists, which is why
// the helpers below take the last entry.
auto Banner = [](AdsPluginScript& s) { s.RequestBannerTopRight(); };
auto Rectangle = [](AdsPluginScript& s) { s.RequestRectangle(6); };
auto Interstitial = [](AdsPluginScript& s) { s.RequestInterstitial(); };
// Initialisation has already made one rewarded video, so this makes a second, and LastRewarded
// then finds this one and not the first.
auto Rewarded = [](AdsPluginScript& s) { s.CreateAndLoadRewardedAd(); };
// The client keeps rectangles in the same list as banners, differing in size, so this helper
// serves both the Banner and the Rectangle cases.
ads::FakeAdClient::Banner& LastBanner(ads::FakeAdClient& c) { return *c.banners.back(); }
ads::FakeAdClient::Interstitial& LastInterstitial(ads::FakeAdClient& c) { return *c.interstitials.back(); }
ads::FakeAdClient::Rewarded& LastRewarded(ads::FakeAdClient& c) { return *c.rewardeds.back(); }

// One case for each event of each ad kind; rectangles expect the same lines as banners. The two
// reward cases fix how the amount is written: 10 appears as "10" with no decimals, and 1.5 as
// "1.5". The case name becomes part of the test name, so it has to be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    EveryEvent, Handlers,
    ::testing::Values(
        HandlerCase{"BannerLoaded", Banner, [](auto& c) { LastBanner(c).OnAdLoaded.Invoke(); }, "HandleAdLoaded event received"},
        HandlerCase{"BannerFailed", Banner, [](auto& c) { LastBanner(c).OnAdFailedToLoad.Invoke("No fill"); },
                    "HandleFailedToReceiveAd event received with message: No fill"},
        HandlerCase{"BannerOpening", Banner, [](auto& c) { LastBanner(c).OnAdOpening.Invoke(); },
                    "HandleAdOpened event received"},
        HandlerCase{"BannerClosed", Banner, [](auto& c) { LastBanner(c).OnAdClosed.Invoke(); },
                    "HandleAdClosed event received"},
        HandlerCase{"BannerLeaving", Banner, [](auto& c) { LastBanner(c).OnAdLeavingApplication.Invoke(); },
                    "HandleAdLeftApplication event received"},
        HandlerCase{"RectangleLoaded", Rectangle, [](auto& c) { LastBanner(c).OnAdLoaded.Invoke(); },
                    "HandleAdLoaded event received"},
        HandlerCase{"RectangleFailed", Rectangle, [](auto& c) { LastBanner(c).OnAdFailedToLoad.Invoke("Timeout"); },
                    "HandleFailedToReceiveAd event received with message: Timeout"},
        HandlerCase{"RectangleOpening", Rectangle, [](auto& c) { LastBanner(c).OnAdOpening.Invoke(); },
                    "HandleAdOpened event received"},
        HandlerCase{"RectangleClosed", Rectangle, [](auto& c) { LastBanner(c).OnAdClosed.Invoke(); },
                    "HandleAdClosed event received"},
        HandlerCase{"RectangleLeaving", Rectangle, [](auto& c) { LastBanner(c).OnAdLeavingApplication.Invoke(); },
                    "HandleAdLeftApplication event received"},
        HandlerCase{"InterstitialLoaded", Interstitial, [](auto& c) { LastInterstitial(c).ReportLoaded(); },
                    "HandleInterstitialLoaded event received"},
        HandlerCase{"InterstitialFailed", Interstitial,
                    [](auto& c) { LastInterstitial(c).OnAdFailedToLoad.Invoke("No fill"); },
                    "HandleInterstitialFailedToLoad event received with message: No fill"},
        HandlerCase{"InterstitialOpened", Interstitial, [](auto& c) { LastInterstitial(c).OnAdOpening.Invoke(); },
                    "HandleInterstitialOpened event received"},
        HandlerCase{"InterstitialClosed", Interstitial, [](auto& c) { LastInterstitial(c).OnAdClosed.Invoke(); },
                    "HandleInterstitialClosed event received"},
        HandlerCase{"InterstitialLeaving", Interstitial,
                    [](auto& c) { LastInterstitial(c).OnAdLeavingApplication.Invoke(); },
                    "HandleInterstitialLeftApplication event received"},
        HandlerCase{"RewardedLoaded", Rewarded, [](auto& c) { LastRewarded(c).ReportLoaded(); },
                    "HandleRewardedAdLoaded event received"},
        HandlerCase{"RewardedFailed", Rewarded, [](auto& c) { LastRewarded(c).OnAdFailedToLoad.Invoke("No fill"); },
                    "HandleRewardedAdFailedToLoad event received with message: No fill"},
        HandlerCase{"RewardedOpening", Rewarded, [](auto& c) { LastRewarded(c).OnAdOpening.Invoke(); },
                    "HandleRewardedAdOpening event received"},
        HandlerCase{"RewardedFailedToShow", Rewarded,
                    [](auto& c) { LastRewarded(c).OnAdFailedToShow.Invoke("Not loaded"); },
                    "HandleRewardedAdFailedToShow event received with message: Not loaded"},
        HandlerCase{"RewardedEarnedWhole", Rewarded,
                    [](auto& c) { LastRewarded(c).OnUserEarnedReward.Invoke({"coins", 10}); },
                    "HandleRewardedAdRewarded event received for 10 coins"},
        HandlerCase{"RewardedEarnedFraction", Rewarded,
                    [](auto& c) { LastRewarded(c).OnUserEarnedReward.Invoke({"gems", 1.5}); },
                    "HandleRewardedAdRewarded event received for 1.5 gems"},
        HandlerCase{"RewardedClosed", Rewarded, [](auto& c) { LastRewarded(c).OnAdClosed.Invoke(); },
                    "HandleRewardedAdClosed event received"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsService, ReportsFromTheClientsThreadAreHandledOnTheLoopInTheirOrder) {
  AdsPluginScript& service = BootAgain();
  service.RequestInterstitial();
  service.RequestBannerTop();
  // The three reports come from three different ad objects, so the order checked below has to come
  // from one queue shared by all kinds, not from a queue per ad. The rewarded video is the one
  // made by the initialisation.
  std::thread clientThread([this] {
    client.interstitials.back()->OnAdFailedToLoad.Invoke("first");
    client.banners.back()->OnAdFailedToLoad.Invoke("second");
    client.rewardeds.back()->OnAdFailedToLoad.Invoke("third");
  });
  // Joining first means that all three reports have been queued before the test reads anything,
  // and that the two threads do not touch the client's lists at the same time.
  clientThread.join();
  EXPECT_EQ(service.pendingEvents(), 3u);
  EXPECT_FALSE(Log::Contains("first"));
  Frames(1);
  const auto recent = Log::Recent();
  // Gives the index of a line in the log, or the size of the log when the line is absent.
  auto at = [&](const std::string& line) { return std::find(recent.begin(), recent.end(), line) - recent.begin(); };
  const auto first = at("HandleInterstitialFailedToLoad event received with message: first");
  const auto second = at("HandleFailedToReceiveAd event received with message: second");
  const auto third = at("HandleRewardedAdFailedToLoad event received with message: third");
  // This one bound covers all three lines. Together with the two comparisons below it gives first
  // < second < third < size, so a missing line, whose index would equal the size, fails one of the
  // checks.
  ASSERT_LT(third, static_cast<long>(recent.size()));
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(AdsService, InitialisationSetsThePauseOptionLogsEachAdapterAndLoadsAVideo) {
  BootAgain();
  EXPECT_TRUE(client.pauseOnBackground);
  ASSERT_EQ(client.initializeCallbacks.size(), 1u);
  ASSERT_EQ(client.rewardeds.size(), 1u) << "initialisation ends with a rewarded request";
  EXPECT_EQ(client.rewardeds[0]->loads, 1);
  // The double leaves the initialisation open until the test completes it. The rewarded request
  // checked above was therefore made without waiting for the adapters to report.
  ads::InitializationStatus status;
  status.adapterStatusMap["HouseAdapter"] = {ads::AdapterState::Ready, "", 0};
  status.adapterStatusMap["PartnerAdapter"] = {ads::AdapterState::NotReady, "", 0};
  client.CompleteInitialization(status);
  Frames(1);
  EXPECT_TRUE(Log::Contains("Adapter: HouseAdapter is initialized."));
  EXPECT_TRUE(Log::Contains("Adapter: PartnerAdapter not ready."));
  // A second initialisation reuses the one callback object.
  AdsPluginScript::Instance()->InitializeMobileAds();
  ASSERT_EQ(client.initializeCallbacks.size(), 2u);
  EXPECT_EQ(client.rewardeds.size(), 2u);
}

// ---------------------------------------------------------------- requests

TEST_F(AdsService, EveryLoadIsMadeUnderTheChildTagWithNpaAndTheTestDevice) {
  AdsPluginScript& service = BootAgain();
  service.RequestBannerBottomLeft();
  service.RequestRectangle(2);
  service.RequestInterstitial();
  service.CreateAndLoadRewardedAd();
  ASSERT_EQ(client.loads.size(), 5u);  // with the rewarded video of the initialisation
  // The order in which the loads were made: the first "rewarded" is the initialisation's video,
  // and the other four follow the calls above. The index into this list is also the index used for
  // the ad unit checks below.
  const std::vector<std::string> kinds = {"rewarded", "banner", "rectangle", "interstitial", "rewarded"};
  for (size_t i = 0; i < client.loads.size(); ++i) {
    const auto& load = client.loads[i];
    EXPECT_EQ(load.kind, kinds[i]);
    EXPECT_EQ(load.configuration.tagForChildDirectedTreatment, ads::TagForChildDirectedTreatment::True) << i;
    EXPECT_EQ(load.request.Extra("npa"), "0") << "no answer yet: personalised ads";
    EXPECT_EQ(load.request.testDevices(), std::vector<std::string>{MedaitionSetting::testAdDeviceId});
  }
  EXPECT_EQ(client.configurationCalls, 5) << "set again before every load";
  EXPECT_EQ(client.loads[1].adUnitId, "unit/banner");
  // The rectangle has no ad unit of its own and is loaded under the banner's id.
  EXPECT_EQ(client.loads[2].adUnitId, "unit/banner");
  EXPECT_EQ(client.loads[3].adUnitId, "unit/interstitial");
  EXPECT_EQ(client.loads[4].adUnitId, "unit/rewarded");
}

TEST_F(AdsService, TheSevenBannerRequestsPlaceTheirSizeAndLogOnlyForBanners) {
  AdsPluginScript& service = BootAgain();
  struct Row {
    std::function<void()> request;
    ads::AdSize size;
    ads::AdPosition position;
    bool logs;
  };
  // Six banner positions and two rectangles. For a rectangle the position comes from the number
  // passed in: 6 gives the centre and 3 the top right corner. The rows run in this order, so entry
  // i of `client.banners` belongs to row i, which the checks after the loop rely on.
  const Row rows[] = {
      {[&] { service.RequestBannerTop(); }, ads::kBannerSize, ads::AdPosition::Top, true},
      {[&] { service.RequestBannerBottom(); }, ads::kBannerSize, ads::AdPosition::Bottom, true},
      {[&] { service.RequestBannerTopLeft(); }, ads::kBannerSize, ads::AdPosition::TopLeft, true},
      {[&] { service.RequestBannerTopRight(); }, ads::kBannerSize, ads::AdPosition::TopRight, true},
      {[&] { service.RequestBannerBottomLeft(); }, ads::kBannerSize, ads::AdPosition::BottomLeft, true},
      {[&] { service.RequestBannerBottomRight(); }, ads::kBannerSize, ads::AdPosition::BottomRight, true},
      {[&] { service.RequestRectangle(6); }, ads::kMediumRectangleSize, ads::AdPosition::Center, false},
      {[&] { service.RequestRectangle(3); }, ads::kMediumRectangleSize, ads::AdPosition::TopRight, false},
  };
  // Compared as a whole line, so the spelling and the number of asterisks have to match what the
  // service writes.
  const std::string line = "**************Baner Loaded*************";
  for (const auto& row : rows) {
    const int lines = CountLines(line);
    row.request();
    ASSERT_FALSE(client.banners.empty());
    EXPECT_EQ(client.banners.back()->size, row.size);
    EXPECT_EQ(client.banners.back()->position, row.position);
    EXPECT_EQ(CountLines(line), lines + (row.logs ? 1 : 0));
  }
  // The line was written at each request, before any outcome: a failure afterwards changes nothing.
  client.banners[0]->OnAdFailedToLoad.Invoke("No fill");
  Frames(1);
  EXPECT_EQ(CountLines(line), 6);
  // One banner and one rectangle at a time: every earlier object of the kind was destroyed.
  for (size_t i = 0; i + 1 < 6; ++i) EXPECT_EQ(client.banners[i]->destroys, 1) << i;
  // Entries 0 to 5 are the banners and 6 and 7 the rectangles. The last of each kind survives,
  // which also shows that requesting a rectangle leaves the current banner alone.
  EXPECT_EQ(client.banners[5]->destroys, 0);
  EXPECT_EQ(client.banners[6]->destroys, 1);
  EXPECT_EQ(client.banners[7]->destroys, 0);
  EXPECT_EQ(service.bannerView.get(), client.banners[5].get());
  EXPECT_EQ(service.rectangleAdBannerView.get(), client.banners[7].get());
}

TEST_F(AdsService, ShowHideAndDestroyActOnTheCurrentObjectsOnly) {
  AdsPluginScript& service = BootAgain();
  // Nothing requested yet: each operation does nothing.
  service.ShowBanner();
  service.HideBanner();
  service.ShowRectangleAd();
  service.HideRectangleAd();
  service.DestroyInterstitial();
  EXPECT_FALSE(service.isinterstitailaAvailable());
  const auto loads = client.loads.size();
  const int notReady = CountLines("Interstitial is not ready yet");
  service.ShowInterstitial();
  EXPECT_EQ(CountLines("Interstitial is not ready yet"), notReady + 1);
  EXPECT_EQ(client.loads.size(), loads) << "an interstitial shown before any request only logs";
  // An interstitial that is not ready gives the player no message, unlike a rewarded video, for
  // which the service shows a toast.
  EXPECT_FALSE(mud::toast::Toast::IsShowing(engine));

  service.RequestBannerTop();
  service.HideBanner();
  service.ShowBanner();
  EXPECT_EQ(client.banners.back()->hides, 1);
  EXPECT_EQ(client.banners.back()->shows, 1);
  EXPECT_EQ(client.banners.back()->destroys, 0) << "a hidden banner stays to be shown again";
  service.RequestRectangle(0);
  // Keeps the double's object at hand, so its counters can still be read after the service has let
  // go of its own pointer.
  auto rectangle = client.banners.back();
  service.ShowRectangleAd();
  service.HideRectangleAd();
  EXPECT_EQ(rectangle->shows, 1);
  EXPECT_EQ(rectangle->destroys, 1) << "hiding a rectangle destroys it";
  // The pointer is cleared along with the destruction, so a later ShowRectangleAd finds nothing to
  // act on and a new request is needed first.
  EXPECT_EQ(service.rectangleAdBannerView, nullptr);

  service.RequestInterstitial();
  client.interstitials.back()->ReportLoaded();
  EXPECT_TRUE(service.isinterstitailaAvailable());
  service.DestroyInterstitial();
  EXPECT_EQ(client.interstitials.back()->destroys, 1);
  EXPECT_EQ(service.interstitial, nullptr);
  // The interstitial was loaded a moment ago, so this shows that availability follows the current
  // object and not a remembered "loaded" state.
  EXPECT_FALSE(service.isinterstitailaAvailable());
}

// ---------------------------------------------------------------- reload policy

struct ReloadCase {
  const char* name;
  std::function<void(AdsPluginScript&, ads::FakeAdClient&)> act;
  // These three are increases over the counts taken just before `act` runs, not totals.
  int newInterstitials;
  int newRewardeds;
  int newBanners;
};
void PrintTo(const ReloadCase& c, std::ostream* os) { *os << c.name; }

class ReloadPolicy : public AdsService, public ::testing::WithParamInterface<ReloadCase> {};

// Starts with one ad of each kind requested and none loaded, performs one action, and compares how
// many new ad objects the client was asked for. Checking all three kinds each time also catches an
// event of one kind that reloads another.
TEST_P(ReloadPolicy, RequestsANewAdOnlyAtItsMoments) {
  AdsPluginScript& service = BootAgain();
  service.RequestInterstitial();
  service.CreateAndLoadRewardedAd();
  service.RequestBannerTopRight();
  const auto interstitials = client.interstitials.size();
  const auto rewardeds = client.rewardeds.size();
  const auto banners = client.banners.size();
  GetParam().act(service, client);
  // The first frame handles the queued reports, and the second gives a request that came late a
  // chance to show up in the counts.
  Frames(2);
  EXPECT_EQ(client.interstitials.size() - interstitials, static_cast<size_t>(GetParam().newInterstitials));
  EXPECT_EQ(client.rewardeds.size() - rewardeds, static_cast<size_t>(GetParam().newRewardeds));
  EXPECT_EQ(client.banners.size() - banners, static_cast<size_t>(GetParam().newBanners));
}

// An ad is replaced when it closes, and a rewarded video also when it fails to show or is asked
// for while not loaded. A failed load is not retried for any kind, so a lack of ads does not turn
// into a loop of requests. Asking twice for a video that is not loaded makes two requests: the
// second call does not wait for the load started by the first.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReloadPolicy,
    ::testing::Values(
        ReloadCase{"InterstitialClosed", [](auto&, auto& c) { c.interstitials.back()->OnAdClosed.Invoke(); }, 1, 0, 0},
        ReloadCase{"InterstitialFailedIsNotRetried",
                   [](auto& s, auto& c) {
                     c.interstitials.back()->OnAdFailedToLoad.Invoke("No fill");
                     s.ShowInterstitial();
                   },
                   0, 0, 0},
        ReloadCase{"InterstitialShownLoadsNothingUntilItCloses",
                   [](auto& s, auto& c) {
                     c.interstitials.back()->ReportLoaded();
                     s.ShowInterstitial();
                     c.interstitials.back()->OnAdOpening.Invoke();
                   },
                   0, 0, 0},
        ReloadCase{"RewardedClosed", [](auto&, auto& c) { c.rewardeds.back()->OnAdClosed.Invoke(); }, 0, 1, 0},
        ReloadCase{"RewardedFailedToShow",
                   [](auto&, auto& c) { c.rewardeds.back()->OnAdFailedToShow.Invoke("gone"); }, 0, 1, 0},
        ReloadCase{"RewardedFailedToLoadIsNotRetried",
                   [](auto&, auto& c) { c.rewardeds.back()->OnAdFailedToLoad.Invoke("No fill"); }, 0, 0, 0},
        ReloadCase{"RewardedShowWithNoneLoaded", [](auto& s, auto&) { s.ShowRewardedAd(); }, 0, 1, 0},
        ReloadCase{"RewardedShowWithNoneLoadedTwice",
                   [](auto& s, auto&) {
                     s.ShowRewardedAd();
                     s.ShowRewardedAd();
                   },
                   0, 2, 0},
        ReloadCase{"RewardedShownWhenLoaded",
                   [](auto& s, auto& c) {
                     c.rewardeds.back()->ReportLoaded();
                     s.ShowRewardedAd();
                   },
                   0, 0, 0},
        ReloadCase{"BannerFailedIsNotRetried",
                   [](auto&, auto& c) { c.banners.back()->OnAdFailedToLoad.Invoke("No fill"); }, 0, 0, 0},
        ReloadCase{"BannerRequestedAgain", [](auto& s, auto&) { s.RequestBannerTopRight(); }, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsService, NoVideoReadyShowsTheLongToastAndLogs) {
  AdsPluginScript& service = BootAgain();
  service.ShowRewardedAd();
  EXPECT_EQ(mud::toast::Toast::CurrentText(engine), "Sorry! no Video is available Right Now Try again Later");
  EXPECT_TRUE(Log::Contains("Rewarded ad is not ready yet"));
  // Long toasts stay up longer than short ones.
  Frames(static_cast<int>(mud::toast::Toast::kShortSeconds / kFrame) + 10);
  // By now the frames run have passed the short duration by ten frames, so a toast shown with the
  // short length would already be gone.
  EXPECT_TRUE(mud::toast::Toast::IsShowing(engine));
}

TEST_F(AdsService, AReplacedRewardedVideoStillReportsButOnlyLogs) {
  AdsPluginScript& service = BootAgain();
  int paid = 0;
  service.onRewardedAdComplete.Add([&] { ++paid; });
  // Holding the old video here lets the test fire its event after the service has moved on to the
  // new one.
  auto old = client.rewardeds.back();
  service.CreateAndLoadRewardedAd();
  ASSERT_NE(service.rewardedAd.get(), old.get());
  old->ReportLoaded();
  Frames(1);
  EXPECT_TRUE(Log::Contains("HandleRewardedAdLoaded event received"));
  // The late report names no ad in the log, so this is the check that it was not credited to the
  // video now in use.
  EXPECT_FALSE(service.rewardedAd->IsLoaded()) << "the current video is still loading";
  // Every earned reward raises the event, once per reward, whoever listens.
  client.rewardeds.back()->OnUserEarnedReward.Invoke({"coins", 1});
  client.rewardeds.back()->OnUserEarnedReward.Invoke({"coins", 1});
  Frames(1);
  EXPECT_EQ(paid, 2);
}

// ---------------------------------------------------------------- time scale across an interstitial

struct TimeScaleCase {
  const char* name;
  float atOpen;     // the game's time scale when the open is reported (none: no open at all)
  bool open;
  float atClose;    // what the game set meanwhile
  float expected;   // after the close is handled
};
void PrintTo(const TimeScaleCase& c, std::ostream* os) { *os << c.name; }

class InterstitialTimeScale : public AdsService, public ::testing::WithParamInterface<TimeScaleCase> {};

// Sets the scale the game has when the ad opens, then the scale it has when the ad closes, and
// checks which of them is left. A close restores the earlier scale only if the same interstitial
// was seen to open.
TEST_P(InterstitialTimeScale, TheCloseOfAnOpenedInterstitialPutsBackItsScale) {
  AdsPluginScript& service = BootAgain();
  EXPECT_FLOAT_EQ(service.currentTimeScale, 1.0f);
  service.RequestInterstitial();
  engine.time().SetTimeScale(GetParam().atOpen);
  if (GetParam().open) client.interstitials.back()->OnAdOpening.Invoke();
  // The open is handled here, while the scale is still `atOpen`. Without this frame both reports
  // would be handled together after the scale had changed.
  Frames(1);
  engine.time().SetTimeScale(GetParam().atClose);
  client.interstitials.back()->OnAdClosed.Invoke();
  Frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), GetParam().expected);
}

// In the leave button case the scale is 1 at the open and 0.3 at the close, and ends at 1. In the
// slow motion case 0.5 comes back although the game had set 1 meanwhile, so the value restored is
// the one seen at the open and not a fixed 1. With no open reported, the 0 set by the game stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, InterstitialTimeScale,
    ::testing::Values(TimeScaleCase{"FromAPausedRaceStaysPaused", 0.0f, true, 0.0f, 0.0f},
                      TimeScaleCase{"AfterALeaveButtonBackToOne", 1.0f, true, 0.3f, 1.0f},
                      TimeScaleCase{"SlowMotionSeenAtTheOpen", 0.5f, true, 1.0f, 0.5f},
                      TimeScaleCase{"CloseWithoutOpenLeavesItAlone", 1.0f, false, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdsService, AnotherInterstitialsCloseDoesNotRestoreTheScale) {
  AdsPluginScript& service = BootAgain();
  service.RequestInterstitial();
  auto first = client.interstitials.back();
  // A scale of 0 at the first open and 1 later makes a leak visible: if the second ad's close used
  // the value saved for the first, the game would end up frozen at 0.
  engine.time().SetTimeScale(0.0f);
  first->OnAdOpening.Invoke();
  Frames(1);
  service.RequestInterstitial();  // the first is destroyed while it is up
  engine.time().SetTimeScale(1.0f);
  client.interstitials.back()->OnAdClosed.Invoke();
  Frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.0f) << "the second never opened";
}

// ---------------------------------------------------------------- consent flow

TEST_F(AdsService, FirstStartShowsTheTermsOnceAndLoadsTheSplashOnlyWhenClosed) {
  Boot();
  ASSERT_EQ(dialogs.terms.size(), 1u);
  EXPECT_EQ(dialogs.terms[0]->shows, 1);
  EXPECT_EQ(dialogs.terms[0]->termsLink, "https://example.test/terms");
  EXPECT_EQ(dialogs.terms[0]->privacyLink, "https://example.test/privacy");
  EXPECT_EQ(store->GetInt(keys::kGDPRShown), 1) << "written as the dialog goes up";
  Frames(30);
  EXPECT_EQ(Scene(), "Boot") << "the game waits on the dialog";
  EXPECT_FALSE(Log::Contains("Accepted Terms of Service"));
  // The ads wait for the dialog as well as the scene does: no initialisation has been asked for
  // while the terms are still open.
  EXPECT_TRUE(client.initializeCallbacks.empty());
  dialogs.terms[0]->Close();
  // No frame has run since the close, so the log line, the consent and the initialisation all
  // happen inside the dialog's close call. Only the change of scene needs the frame below.
  EXPECT_TRUE(Log::Contains("Accepted Terms of Service"));
  EXPECT_TRUE(AdsPluginScript::userConsent) << "no answer yet allows personalised ads";
  EXPECT_EQ(client.initializeCallbacks.size(), 1u);
  Frames(1);
  EXPECT_EQ(Scene(), "Splash");
  EXPECT_EQ(dialogs.terms.size(), 1u);
}

struct StoredAnswerCase {
  const char* name;
  // Empty means that no answer was ever stored, which is not the same as Unreadable: the first
  // allows personalised ads, the second does not.
  std::optional<consent::ConsentAnswer> stored;
  bool consent;
  const char* npa;
};
void PrintTo(const StoredAnswerCase& c, std::ostream* os) { *os << c.name; }

class StoredAnswer : public AdsService, public ::testing::WithParamInterface<StoredAnswerCase> {};

TEST_P(StoredAnswer, ALaterStartGoesStraightToTheSplashWithTheStoredConsent) {
  // The answer has to be in the double before booting, since the boot reads it and makes its first
  // ad request with it.
  if (GetParam().stored) dialogs.answers["Ads"] = *GetParam().stored;
  BootAgain();
  EXPECT_TRUE(dialogs.terms.empty());
  EXPECT_TRUE(Log::Contains("Accepted Terms of Service")) << "logged at every start";
  EXPECT_EQ(AdsPluginScript::userConsent, GetParam().consent);
  ASSERT_FALSE(client.loads.empty());
  EXPECT_EQ(client.loads.back().request.Extra("npa"), GetParam().npa) << "the initialisation's video";
  Frames(1);
  EXPECT_EQ(Scene(), "Splash");
}

// "npa" is the opposite of the consent: "0" where personalised ads are allowed and "1" where they
// are not. An answer that cannot be read is treated like a No.
INSTANTIATE_TEST_SUITE_P(Answers, StoredAnswer,
                         ::testing::Values(StoredAnswerCase{"NoAnswerYet", std::nullopt, true, "0"},
                                           StoredAnswerCase{"Yes", consent::ConsentAnswer::Yes, true, "0"},
                                           StoredAnswerCase{"No", consent::ConsentAnswer::No, false, "1"},
                                           StoredAnswerCase{"Unreadable", consent::ConsentAnswer::Unreadable, false, "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stored answers the privacy dialog never writes, read through the real consent package from the store: no
// personalised ads, a log line that names the damage, and the question put to the player again.
struct DamagedFormCase {
  const char* name;
  std::string stored;
};
void PrintTo(const DamagedFormCase& c, std::ostream* os) { *os << c.name; }

class DamagedStoredAnswer : public AdsService, public ::testing::WithParamInterface<DamagedFormCase> {};

TEST_P(DamagedStoredAnswer, GivesNonPersonalisedRequestsAndAsksAgain) {
  // The real dialogs replace the fake one for this test, so the stored text goes through the
  // package's own reading of it. They have to be registered before the boot, which is when the
  // answer is read.
  auto real = std::make_unique<consent::UiConsentDialogs>(engine, store.get());
  engine.SetService<consent::ConsentDialogs>(real.get());
  store->SetString(consent::AnswerKey("Ads"), GetParam().stored);
  BootAgain();
  EXPECT_FALSE(AdsPluginScript::userConsent);
  ASSERT_FALSE(client.loads.empty());
  EXPECT_EQ(client.loads.back().request.Extra("npa"), "1") << "the initialisation's video";
  EXPECT_TRUE(Log::Contains("the stored answer for Ads is neither Yes nor No")) << "said where it happens";
  Frames(2);
  EXPECT_EQ(Scene(), "Splash") << "the game goes on behind the question";
  const mud::Object* dialog = engine.Find("ConsentDialog");
  ASSERT_NE(dialog, nullptr) << "the privacy question is asked again";
  EXPECT_TRUE(dialog->activeInHierarchy());
  // The toggle has to agree with the consent in force. Shown as on, it would let a player who just
  // closes the dialog record a Yes without choosing it.
  EXPECT_FALSE(engine.Find("ConsentDialog/Ads")->GetComponent<mud::ui::Toggle>()->isOn) << "shown as off";
  // `real` is destroyed at the end of this test body, before the fixture's engine. Putting the
  // fake back keeps the engine from holding a pointer to a dead object during its teardown.
  engine.SetService<consent::ConsentDialogs>(&dialogs);
}

// Only the exact words count, so a different case, a trailing space or a second line makes the
// answer damaged. "yes" is among them on purpose: near matches are not accepted in either
// direction.
INSTANTIATE_TEST_SUITE_P(Forms, DamagedStoredAnswer,
                         ::testing::Values(DamagedFormCase{"LowerCaseNo", "no"}, DamagedFormCase{"UpperCaseNo", "NO"},
                                           DamagedFormCase{"NoWithTrailingSpace", "No "}, DamagedFormCase{"Zero", "0"},
                                           DamagedFormCase{"LowerCaseYes", "yes"}, DamagedFormCase{"EmptyButStored", ""},
                                           DamagedFormCase{"TwoLines", "Yes\nNo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The terms dialog is closed after the game has already moved to another scene. The ads have to
// start all the same, but the service must not pull the player out of that scene.
TEST_F(AdsService, ASceneLoadedMeanwhileIsNotReplacedByTheSplash) {
  Boot();
  engine.AddScene("Elsewhere", [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; });
  ASSERT_TRUE(engine.LoadSceneImmediately("Elsewhere"));
  dialogs.terms[0]->Close();
  // A change to the splash needs a frame after the dialog closes, so the frames have to run before
  // the scene's name proves anything.
  Frames(2);
  EXPECT_EQ(Scene(), "Elsewhere");
  EXPECT_EQ(client.initializeCallbacks.size(), 1u) << "ads still start";
}

TEST_F(AdsService, ThePrivacyDialogShowsTheAdsSectionAndFivePoliciesInOrder) {
  AdsPluginScript& service = BootAgain();
  service.ShowPrivacyDialog();
  ASSERT_EQ(dialogs.consents.size(), 1u);
  const auto& dialog = *dialogs.consents[0];
  EXPECT_EQ(dialog.shows, 1);
  ASSERT_EQ(dialog.sections.size(), 1u);
  EXPECT_EQ(dialog.sections[0].id, "Ads");
  EXPECT_EQ(dialog.sections[0].title, "Ads Personalization");
  EXPECT_EQ(dialog.sections[0].description,
            "When enabled, you'll see ads that are more relevant to you. Otherwise, you will still receive ads, but "
            "they will no longer be tailored toward you.");
  EXPECT_TRUE(dialog.sections[0].toggle) << "on when nothing is stored";
  // The order is part of what is checked. The terms link is not among the policies; it belongs to
  // the terms dialog of the first start.
  EXPECT_EQ(dialog.policies, (std::vector<std::string>{"https://example.test/network", "https://example.test/mediated",
                                                       "https://example.test/privacy", "https://example.test/further",
                                                       "https://example.test/analytics"}));
}

TEST_F(AdsService, ThePrivacyAnswerGovernsLaterRequestsAndTheMediatedNetwork) {
  AdsPluginScript& service = BootAgain();
  const auto loadsAtStart = client.loads.size();
  struct Step {
    bool toggle;
    bool consent;
    const char* npa;
  };
  // Goes No, Yes, No, so each pass changes the answer left by the one before, and a consent that
  // could change only once or in one direction would fail.
  for (const Step step : {Step{false, false, "1"}, Step{true, true, "0"}, Step{false, false, "1"}}) {
    service.ShowPrivacyDialog();
    Frames(3);
    EXPECT_FALSE(dialogs.consents.back()->closed) << "the routine waits for the player";
    dialogs.consents.back()->SetToggle("Ads", step.toggle);
    dialogs.consents.back()->Close();
    // The routine waiting on the dialog picks up the answer in this frame, so the consent and the
    // network's flag are read after it.
    Frames(1);
    EXPECT_EQ(AdsPluginScript::userConsent, step.consent);
    ASSERT_TRUE(network.hasConsentFlag());
    EXPECT_EQ(network.consent(), step.consent);
    EXPECT_EQ(client.loads.size(), loadsAtStart) << "loaded ads are not requested again for it";
    service.RequestBannerTopRight();
    EXPECT_EQ(client.loads.back().request.Extra("npa"), step.npa);
    // Removes the record of the banner requested just above to read its "npa" value. Otherwise the
    // next pass would find one load more than `loadsAtStart` and fail.
    client.loads.pop_back();
  }
  // The next showing starts from the stored answer.
  service.ShowPrivacyDialog();
  // The last pass stored a No, while a dialog with nothing stored starts as on, so an off toggle
  // can only come from the stored answer.
  EXPECT_FALSE(dialogs.consents.back()->sections[0].toggle);
}

// With nothing stored the toggle starts as on, and closing the dialog records what the toggle
// shows. From then on the answer is a stored Yes and no longer a missing one.
TEST_F(AdsService, ClosingThePrivacyDialogUnchangedRecordsYes) {
  AdsPluginScript& service = BootAgain();
  service.ShowPrivacyDialog();
  dialogs.consents.back()->Close();
  Frames(1);
  EXPECT_EQ(dialogs.GetConsent("Ads"), consent::ConsentAnswer::Yes);
  EXPECT_TRUE(AdsPluginScript::userConsent);
  EXPECT_TRUE(network.consent());
}

// ---------------------------------------------------------------- the ad account identifiers

// mediation.json as a player or packager may leave it: what can be read is, a field nobody reads (a typo) is
// named, and a file that is no JSON or no file at all says where, without ever waiting on it.
struct MediationCase {
  const char* name;
  const char* text;  // null: a FIFO under the name
  // Whether Load reports success, which means all five fields were read. An extra field does not
  // turn it to false.
  bool complete;
  const char* logged;  // after "<dir>/mediation.json: "; null: nothing logged
};
void PrintTo(const MediationCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kAllFive =
    R"({"appId": "app-1", "bannerAdId": "unit/banner", "interstitialAdId": "unit/interstitial",
        "rewardedAdId": "unit/rewarded", "testAdDeviceId": "0123456789ABCDEF0123456789ABCDEF"})";

class MediationFile : public ::testing::TestWithParam<MediationCase> {};

// Writes one form of the file into a folder named after the case, loads it on another thread under
// a time limit, and compares the result and the log line with what the case expects.
TEST_P(MediationFile, ReadsWhatItCanAndNamesTheRest) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string("mudlark-mediation-") + GetParam().name);
  // Clears what an interrupted run may have left under the same name; a leftover FIFO, for one,
  // would make mkfifo fail.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "mediation.json").string();
  if (GetParam().text)
    std::ofstream(path) << GetParam().text;
  else
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The ids are static and may still hold values from an earlier test, which could pass for values
  // read from this file.
  for (std::string* id : {&MedaitionSetting::appId, &MedaitionSetting::bannerAdId, &MedaitionSetting::interstitialAdId,
                          &MedaitionSetting::rewardedAdId, &MedaitionSetting::testAdDeviceId})
    id->clear();
  Log::SetQuiet(true);
  Log::ClearRecent();
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and here nobody
  // does. Loading on a second thread lets the test notice that instead of hanging with it.
  auto loading = std::async(std::launch::async, [&] { return MedaitionSetting::Load(dir.string()); });
  if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // A future from std::async waits for its task when it is destroyed, so returning while the
    // reader is stuck would hang the test. Opening the other end for writing, and closing it
    // again, releases the reader.
    std::ofstream release(path);  // lets a reader stuck on the FIFO go, so the test can report
    FAIL() << "reading " << path << " blocked";
  }
  EXPECT_EQ(loading.get(), GetParam().complete);
  // The message has to begin with the full path, so the player can find the file. For a clean case
  // no line may mention the path; the log's last line is read there only if the check fails, and
  // then there is one.
  if (GetParam().logged)
    EXPECT_TRUE(Log::Contains(path + ": " + GetParam().logged)) << (Log::Recent().empty() ? "" : Log::Recent().back());
  else
    EXPECT_FALSE(Log::Contains(path)) << Log::Recent().back();
  // A true result alone would not show that the values arrived, so one of the ids cleared above is
  // checked as well.
  if (GetParam().complete) EXPECT_EQ(MedaitionSetting::rewardedAdId, "unit/rewarded");
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MediationFile,
    ::testing::Values(
        MediationCase{"AllFive", kAllFive, true, nullptr},
        MediationCase{"UnknownField",
                      R"({"appId": "app-1", "bannerAdId": "unit/banner", "interstitialAdId": "unit/interstitial",
                          "rewardedAdId": "unit/rewarded", "testAdDeviceId": "0123456789ABCDEF0123456789ABCDEF",
                          "bannerAdID": "unit/other"})",
                      true, "bannerAdID: unknown field; ignored"},
        MediationCase{"MissingField", R"({"appId": "a", "bannerAdId": "b", "interstitialAdId": "c", "rewardedAdId": "d"})",
                      false, "testAdDeviceId: missing"},
        MediationCase{"NotAString", R"({"appId": 5})", false, "appId: must be a non-empty string"},
        MediationCase{"SyntaxError", "{\"appId\": \"a\",\n ,}", false, "line 2, column 2: not valid JSON"},
        MediationCase{"Fifo", nullptr, false, "cannot be read"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- one live service

TEST_F(AdsService, ASecondServiceDestroysItselfAndTheFirstKeepsItsAdsAndListeners) {
  AdsPluginScript& first = BootAgain();
  int paid = 0;
  first.onRewardedAdComplete.Add([&] { ++paid; });
  first.RequestBannerTopRight();
  // Copies of the first service's pointers, taken so the later comparison is with the very same
  // objects. If the copy replaced an ad with an equal new one, the check would still fail.
  auto rewarded = first.rewardedAd;
  auto banner = first.bannerView;
  const auto loads = client.loads.size();
  Frames(1);  // the splash is now the active scene
  mud::Object* copy = engine.activeScene()->CreateObject("AdsPluginScript");
  copy->AddComponent<AdsPluginScript>();
  Frames(2);
  EXPECT_EQ(AdsPluginScript::Instance(), &first);
  // The search is limited to the active scene because the first service has an object of the same
  // name, which lives on from the Boot scene.
  EXPECT_EQ(engine.activeScene()->Find("AdsPluginScript"), nullptr) << "the copy removed itself";
  EXPECT_EQ(client.loads.size(), loads) << "the copy requested nothing";
  EXPECT_EQ(first.rewardedAd, rewarded);
  EXPECT_EQ(first.bannerView, banner);
  // The reward is reported once and has to be paid once. Two payments would mean the copy had also
  // subscribed to the ad, and none would mean the listener was lost with it.
  client.rewardeds.back()->OnUserEarnedReward.Invoke({"coins", 1});
  Frames(1);
  EXPECT_EQ(paid, 1);
}

TEST_F(AdsService, TheServiceSurvivesSceneLoadsAndClearsItsInstanceWhenDestroyed) {
  AdsPluginScript& service = BootAgain();
  Frames(2);
  EXPECT_EQ(Scene(), "Splash");
  EXPECT_EQ(AdsPluginScript::Instance(), &service);
  // Destroys the whole object that carries the component. The frame after it lets the destruction
  // take effect, and Instance is read only then; `service` must not be used from there on.
  engine.Destroy(&service.object());
  Frames(1);
  EXPECT_EQ(AdsPluginScript::Instance(), nullptr);
}

}  // namespace
}  // namespace game
