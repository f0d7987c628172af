// The offline house-ad client on the engine's virtual clock: loads complete after the profile's latency and
// are reported from the client's own thread; fill follows the profile and the seed; an interstitial fills
// only after the pacing's pause of play since the last one; the overlay shows each kind where a player sees
// it, with the interstitial's delayed close button and the rewarded clip that pays only when it plays to its
// end, holds the game's clock while a full-screen ad is up, shows only the cards the game offers, hands a
// pressed call to action to the game and dims banners under a dialog's backdrop. Also run under
// ThreadSanitizer (see docs/architecture.md).
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <type_traits>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "packages/ads/house_ad_client.h"
#include "packages/ads/house_ad_overlay.h"

namespace mud::ads {
namespace {

// The virtual frame step, 1/60 s. Since loads, delays and pauses are only seen to end on a frame
// boundary, the timing checks below allow whole multiples of it as slack.
constexpr double kFrame = 1.0 / 60.0;

// The default "1" is what the log checks for "npa=1" rely on; the rewarded clip test passes "0" to
// send the other value.
AdRequest Request(const char* npa = "1") { return AdRequest::Builder().AddExtra("npa", npa).Build(); }

// The number goes both into the badge text and into `card.number`, the field a call-to-action
// handler gets back; with the default, the badge reads "LEVEL 4".
HouseAdCard LevelCard(const char* title, int number = 4) {
  HouseAdCard card;
  card.kind = HouseAdCard::Kind::Level;
  card.number = number;
  card.badge = "LEVEL " + std::to_string(number);
  card.title = title;
  card.body = "Dust and switchbacks.";
  return card;
}

HouseAdCard CarCard(const char* title, int number) {
  HouseAdCard card;
  card.kind = HouseAdCard::Kind::Car;
  card.number = number;
  card.badge = "IN THE GARAGE";
  card.title = title;
  return card;
}

// Sets no number: a tip leads nowhere, so nothing would read it.
HouseAdCard TipCard(const char* title) {
  HouseAdCard card;
  card.kind = HouseAdCard::Kind::Tip;
  card.badge = "TIP";
  card.title = title;
  return card;
}

// What one ad object reported, with the frame it was handled in and the thread it came from.
struct Report {
  std::string event;
  uint64_t frame;
  // True when the handler ran on a thread other than the one that built the fixture.
  bool fromClientThread;
};

// Owns one engine, one UI system and one client with a single level card, and drives them frame by
// frame from the test's thread. Handlers added by Record append to `reports` from the client's
// thread without a lock, so a test reads that list only between frames.
class HouseAds : public ::testing::Test {
protected:
  explicit HouseAds(HouseAdProfile profile = FastProfile(), uint64_t seed = 7) {
    Log::SetQuiet(true);
    Log::ClearRecent();
    // The UI is registered before the client is made, so a client never runs here without it.
    engine.SetService<ui::UiSystem>(&ui);
    client.emplace(engine, profile, seed);
    client->SetInventory({LevelCard("Quarry Run")});
  }
  // Ends the client before any member goes. Left to member order, `reports` would be destroyed
  // first, because it is declared after `client`, while handlers that append to it could still
  // run.
  ~HouseAds() override { client.reset(); }

public:
  // Public because the plain TEST on card sources, which has no fixture, uses it too. With the
  // longest load at 1.0 s, the tests' usual Run(1.1), 66 frames, is enough for a load to finish.
  static HouseAdProfile FastProfile() {
    HouseAdProfile p;
    p.minLoadSeconds = 0.5;
    p.maxLoadSeconds = 1.0;
    p.closeDelaySeconds = 2.0;
    p.videoSeconds = 4.0;
    p.interstitialPacingSeconds = 0;  // the pacing has tests of its own
    return p;
  }

protected:

  void Frames(int count) {
    for (int i = 0; i < count; ++i) engine.Frame(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient that lands just under a whole number
  // does not lose one: 0.45 s gives 27 frames and 1.1 s gives 66. Zero seconds runs no frame at
  // all, which the "AtOnce" clip case depends on.
  void Run(double seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5)); }
  // Runs until the ad has loaded, at most `limit` seconds; the seconds it took, or -1.
  template <class Ad>
  double UntilLoaded(const Ad& ad, double limit) {
    // An ad that is already loaded returns 0, so callers test for >= 0 rather than > 0. The limit
    // is checked before each frame, so the wait can run past it by about a frame before -1 comes
    // back.
    const double from = Now();
    while (!ad.IsLoaded()) {
      if (Now() - from > limit) return -1;
      Frames(1);
    }
    return Now() - from;
  }
  // An interstitial loaded, shown and closed, as a player sees one through.
  void SeeAnInterstitialThrough() {
    // A failed ASSERT in here returns from this helper only; the calling test carries on. The wait
    // of 2.0 s is twice the fast profile's longest latency, and the 0.1 s added to the close delay
    // puts the click safely past the moment the button appears.
    auto ad = client->CreateInterstitialAd("unit");
    ad->LoadAd(Request());
    ASSERT_GE(UntilLoaded(*ad, 2.0), 0) << "the first one is never held back";
    ad->Show();
    Run(client->profile().closeDelaySeconds + 0.1);
    ASSERT_TRUE(Click("InterstitialAd/CloseButton"));
  }
  // Unscaled time, because the scaled clock stands still under a full-screen ad with the pause
  // option and runs at half speed in HoldsTheGame; waits measured on it would stretch or never
  // end.
  double Now() const { return engine.time().unscaledTime(); }
  // False both for an object that does not exist and for one that is hidden itself or through a
  // parent. Tests that must tell gone from hidden compare engine.Find with nullptr instead.
  bool Shown(const std::string& path) const {
    const Object* o = engine.Find(path);
    return o && o->activeInHierarchy();
  }
  // Presses a button the way a player's click does; false when it cannot be pressed (hidden).
  bool Click(const std::string& path) {
    Object* o = engine.Find(path);
    return o && ui.Activate(*o);
  }

  // Subscribes to every event the tests compare. Several ads may be recorded in one test; their
  // reports then share one list, in order of arrival and without saying which ad each came from.
  template <class Ad>
  void Record(Ad& ad) {
    // Holds only the fixture's pointer and is copied into each handler, so the handlers stay valid
    // after Record returns, for as long as the fixture lives.
    auto note = [this](std::string event) {
      reports.push_back({std::move(event), engine.time().frameCount(), std::this_thread::get_id() != mainThread});
    };
    ad.OnAdLoaded.Add([note] { note("loaded"); });
    ad.OnAdFailedToLoad.Add([note](const std::string& m) { note("failed: " + m); });
    ad.OnAdOpening.Add([note] { note("opening"); });
    ad.OnAdClosed.Add([note] { note("closed"); });
    // Only a rewarded ad has the two events below; `if constexpr` keeps the branch from being
    // compiled for the other ad types.
    if constexpr (std::is_same_v<Ad, RewardedAd>) {
      ad.OnAdFailedToShow.Add([note](const std::string& m) { note("failed to show: " + m); });
      // std::to_string writes a floating-point amount with six decimals, hence the expected
      // "reward 1.000000 coins" in the clip cases.
      ad.OnUserEarnedReward.Add([note](const Reward& r) { note("reward " + std::to_string(r.amount) + " " + r.type); });
    }
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const auto& r : reports) events.push_back(r.event);
    return events;
  }

  // The order of these members matters: they are destroyed from the bottom up, so the engine,
  // which holds a pointer to `ui` as a service, goes before it.
  ui::UiSystem ui;
  Engine engine;
  // An optional, so that a test can replace the client with one on another profile while keeping
  // the same engine and clock.
  std::optional<HouseAdClient> client;  // made after the engine, gone before it
  std::vector<Report> reports;
  std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(HouseAds, ALoadCompletesAfterItsLatencyFromTheClientsThread) {
  auto ad = client->CreateInterstitialAd("unit");
  Record(*ad);
  Frames(1);
  const double requestedAt = Now();
  ad->LoadAd(Request());
  EXPECT_TRUE(Log::Contains("ad request interstitial npa=1"));
  // 27 frames, three short of the 30 that make up the shortest latency of 0.5 s.
  Run(0.45);
  EXPECT_TRUE(reports.empty()) << "not before the shortest latency";
  EXPECT_FALSE(ad->IsLoaded());
  while (reports.empty() && Now() - requestedAt < 5) Frames(1);
  ASSERT_EQ(Events(), std::vector<std::string>{"loaded"});
  EXPECT_TRUE(reports[0].fromClientThread);
  // The clock is a sum of many 1/60 s steps, so the lower bound leaves room for rounding; the
  // upper one allows two frames for the result to be noticed.
  EXPECT_GE(Now() - requestedAt, 0.5 - 1e-9);
  EXPECT_LE(Now() - requestedAt, 1.0 + 2 * kFrame);
  EXPECT_TRUE(ad->IsLoaded());
}

TEST_F(HouseAds, TheSameSeedServesTheSameWayAndEveryLoadFinishesWithinTheLatency) {
  // Builds a fresh engine and client for each run, so frame counts start from the same point and
  // two runs can be compared number by number. No UI service is registered: loading and reporting
  // have to work without one.
  auto runOnce = [](uint64_t seed) {
    Engine engine;
    HouseAdProfile profile = FastProfile();
    profile.fillRate = 0.5;
    HouseAdClient client(engine, profile, seed);
    // Written by the handlers in order of completion, not of request, so comparing two runs also
    // compares the order in which loads finished.
    std::vector<std::pair<uint64_t, bool>> outcomes;  // frame, filled
    std::vector<std::shared_ptr<RewardedAd>> ads;
    for (int i = 0; i < 40; ++i) {
      ads.push_back(client.CreateRewardedAd("unit"));
      ads.back()->OnAdLoaded.Add([&] { outcomes.push_back({engine.time().frameCount(), true}); });
      ads.back()->OnAdFailedToLoad.Add([&](const std::string&) { outcomes.push_back({engine.time().frameCount(), false}); });
      ads.back()->LoadAd(Request());
    }
    // 70 frames are about 1.17 s against a longest latency of 1.0 s, so each handler has run
    // before the references it captured go out of scope.
    for (int f = 0; f < 70; ++f) engine.Frame(kFrame);  // just over the longest latency
    return outcomes;
  };
  const auto a = runOnce(11), b = runOnce(11), c = runOnce(12);
  ASSERT_EQ(a.size(), 40u) << "every load reported by the longest latency";
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  int filled = 0;
  for (const auto& [frame, ok] : a) {
    filled += ok;
    // 0.5 s at 60 frames per second is 30 frames; an earlier report would beat the shortest
    // latency.
    EXPECT_GE(frame, 30u);
  }
  // Half of 40 loads should fill, about 20. The band from 9 to 31 is wide enough for chance, yet
  // fails if the fill rate is ignored and all or none of them fill.
  EXPECT_GT(filled, 8);
  EXPECT_LT(filled, 32);
}

TEST_F(HouseAds, TheInterstitialsCloseButtonWaitsOutTheDelay) {
  auto ad = client->CreateInterstitialAd("unit");
  Record(*ad);
  // Show before a load is a harmless no-op for an interstitial: nothing opens, and the list of
  // events further down starts with "loaded", not with a failure. A rewarded ad reports a failure
  // instead.
  ad->Show();
  EXPECT_FALSE(Shown(HouseAdOverlay::kInterstitialName)) << "nothing to show before it loaded";
  ad->LoadAd(Request());
  Run(1.1);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded()) << "one showing per load";
  EXPECT_TRUE(Shown("InterstitialAd"));
  EXPECT_FALSE(Shown("InterstitialAd/CloseButton"));
  ui.Layout(engine, {1280, 720});
  EXPECT_TRUE(ui.ModalShown());
  // Halfway through the 2.0 s delay. The second run of 1.1 s brings the total to 2.1 s, just past
  // it.
  Run(1.0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"loaded", "opening"}));
  EXPECT_FALSE(Click("InterstitialAd/CloseButton")) << "hidden: cannot be pressed yet";
  Run(1.1);
  ASSERT_TRUE(Shown("InterstitialAd/CloseButton"));
  EXPECT_TRUE(Click("InterstitialAd/CloseButton"));
  // The closed event comes from the client's thread, so frames have to pass before it can be read,
  // although the button press itself took effect at once.
  Frames(2);
  EXPECT_EQ(Events(), (std::vector<std::string>{"loaded", "opening", "closed"}));
  EXPECT_FALSE(Shown("InterstitialAd"));
  ui.Layout(engine, {1280, 720});
  EXPECT_FALSE(ui.ModalShown());
  for (const auto& r : reports) EXPECT_TRUE(r.fromClientThread) << r.event;
}

struct ClipCase {
  const char* name;
  // The clip lasts 4.0 s, or 240 frames: 3.8 s closes it 12 frames early and 4.2 s closes it 12
  // frames late, so the two cases lie on either side of the reward.
  double closeAfterSeconds;  // from the clip's start
  std::vector<std::string> events;
};
// Without this, googletest would print a failing parameter as raw bytes. It has to stay in the
// struct's own namespace to be found.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class RewardedClip : public HouseAds, public ::testing::WithParamInterface<ClipCase> {};

// Unlike the interstitial, the clip can be closed from its first moment. Closing early is not an
// error: the ad still reports "closed", only without a reward before it.
TEST_P(RewardedClip, PaysOnlyWhenPlayedToItsEnd) {
  auto ad = client->CreateRewardedAd("unit");
  Record(*ad);
  ad->LoadAd(Request("0"));
  Run(1.1);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_TRUE(Shown("RewardedAd"));
  EXPECT_TRUE(Shown("RewardedAd/CloseButton")) << "visible from the clip's start";
  Run(GetParam().closeAfterSeconds);
  ASSERT_TRUE(Click("RewardedAd/CloseButton"));
  Frames(2);
  EXPECT_EQ(Events(), GetParam().events);
  EXPECT_FALSE(Shown("RewardedAd"));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, RewardedClip,
    ::testing::Values(ClipCase{"AtOnce", 0.0, {"loaded", "opening", "closed"}},
                      ClipCase{"JustBeforeTheEnd", 3.8, {"loaded", "opening", "closed"}},
                      ClipCase{"AfterTheEnd", 4.2, {"loaded", "opening", "reward 1.000000 coins", "closed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAds, TheClipCountsDownAndShowsTheRewardEarned) {
  auto ad = client->CreateRewardedAd("unit");
  ad->LoadAd(Request());
  Run(1.1);
  ad->Show();
  Run(1.0);
  // This pointer and the two below are kept while frames run, so the test also needs the overlay
  // to change its objects in place; rebuilding them during the clip would leave these dangling.
  const Object* countdown = engine.Find("RewardedAd/CountdownPill/Countdown");
  ASSERT_NE(countdown, nullptr);
  // One second into a clip of four leaves three.
  EXPECT_EQ(countdown->GetComponent<ui::Text>()->text, "Reward in 3 s");
  const auto* car = engine.Find("RewardedAd/Car")->GetComponent<ui::RectTransform>();
  const glm::vec2 carAt = car->anchoredPosition;
  const auto* rut = engine.Find("RewardedAd/Rut0")->GetComponent<ui::RectTransform>();
  const float rutAt = rut->anchoredPosition.x;
  Frames(3);
  EXPECT_NE(car->anchoredPosition, carAt) << "the car bounces along";
  EXPECT_NE(rut->anchoredPosition.x, rutAt) << "the track goes by";
  EXPECT_FALSE(Shown("RewardedAd/EndCard"));
  // Together with the 60 and 3 frames already run, these 186 make 249, past the clip's 240.
  Run(3.1);
  EXPECT_EQ(countdown->GetComponent<ui::Text>()->text, "Reward earned");
  EXPECT_TRUE(Shown("RewardedAd/EndCard"));
  EXPECT_EQ(engine.Find("RewardedAd/EndCard/Amount")->GetComponent<ui::Text>()->text, "+1 coin");
}

// A game that counts the video for something else says so on the end card, in a line that fits the card.
TEST_F(HouseAds, TheEndCardSaysWhatTheGameCountsTheVideoFor) {
  const std::string earned = "VIDEO 3 / 3 \u2014 CAR UNLOCKED";
  auto ad = client->CreateRewardedAd("unit");
  ad->LoadAd(Request());
  Run(1.1);
  // Set after loading and before showing, the order in which a game that knows its own count would
  // do it.
  ad->SetEarnedText(earned);
  ad->Show();
  Run(4.2);
  ASSERT_TRUE(Shown("RewardedAd/EndCard"));
  // computedRect is filled in by layout, so the card must be laid out before its width is compared
  // with the measured text.
  ui.Layout(engine, {1280, 720});
  const Object* amount = engine.Find("RewardedAd/EndCard/Amount");
  const auto* text = amount->GetComponent<ui::Text>();
  EXPECT_EQ(text->text, earned);
  const float width = amount->GetComponent<ui::RectTransform>()->computedRect.z;
  EXPECT_LE(ui.MeasureText(text->text, text->fontSize, text->bold).x, width) << "the line stays inside the card";
}

// The cases cover the rules for wording a reward: exactly 1 drops the final "s" of the type, while
// 0 and fractions keep it; whole amounts show no decimals; and a type that is just "s" stays as it
// is, since dropping the letter would leave nothing.
TEST(RewardText, ReadsAsAPlayerSaysIt) {
  const struct {
    Reward reward;
    const char* text;
  } cases[] = {
      {{"coins", 1}, "1 coin"}, {{"coins", 3}, "3 coins"}, {{"coins", 1.5}, "1.5 coins"},
      {{"gems", 0}, "0 gems"},  {{"s", 1}, "1 s"},         {{"lives", 10}, "10 lives"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewardText(c.reward), c.text) << c.reward.type << " " << c.reward.amount;
}

TEST_F(HouseAds, TheBackKeyClosesAFullScreenAdOnlyWhenItsCloseButtonShows) {
  auto ad = client->CreateInterstitialAd("unit");
  Record(*ad);
  ad->LoadAd(Request());
  Run(1.1);
  ad->Show();
  Frames(1);
  input::InputState input;
  // A full press and release. Each half gets its own BeginFrame and Update, so the UI sees the key
  // go down in one frame and up in the next; the engine frames after it let the ad react and
  // report.
  auto pressBack = [&] {
    input.BeginFrame();
    input.InjectKey("Escape", true);
    ui.Update(engine, input, {1280, 720});
    input.BeginFrame();
    input.InjectKey("Escape", false);
    ui.Update(engine, input, {1280, 720});
    Frames(2);
  };
  pressBack();
  EXPECT_TRUE(Shown("InterstitialAd")) << "the close button is not up yet";
  EXPECT_FALSE(ui.BackPressedThisFrame());
  // With the three frames already run since Show this makes 123, or 2.05 s, so the close button is
  // now up.
  Run(2.0);
  // The press that closes the ad stays the ad's while the key is held: the screen under it (a paused race,
  // the menu's quit question) never sees it.
  input.BeginFrame();
  input.InjectKey("Escape", true);
  ui.Update(engine, input, {1280, 720});
  Frames(2);
  EXPECT_FALSE(Shown("InterstitialAd"));
  // No new key event is injected, so Escape counts as still held. BackHeld must hide that from the
  // game while HoldsControls stays true, although the ad itself is already gone; only the release
  // further down hands the controls back.
  for (int frame = 0; frame < 3; ++frame) {
    input.BeginFrame();
    ui.Update(engine, input, {1280, 720});
    EXPECT_FALSE(ui.BackHeld());
    EXPECT_TRUE(ui.HoldsControls());
    Frames(1);
  }
  input.BeginFrame();
  input.InjectKey("Escape", false);
  ui.Update(engine, input, {1280, 720});
  EXPECT_FALSE(ui.HoldsControls());
  Frames(2);
  EXPECT_EQ(Events().back(), "closed");
}

// Follows two banner sizes from request to removal. Hide, Show and Destroy report nothing, so
// "loaded" is the one event at the end.
TEST_F(HouseAds, ABannerShowsWhenLoadedAtItsPlaceAndSizeUntilDestroyed) {
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::TopRight);
  auto rectangle = client->CreateBannerView("unit", kMediumRectangleSize, AdPosition::Center);
  Record(*banner);
  banner->LoadAd(Request());
  rectangle->LoadAd(Request());
  EXPECT_TRUE(Log::Contains("ad request banner npa=1"));
  EXPECT_TRUE(Log::Contains("ad request rectangle npa=1"));
  EXPECT_FALSE(Shown("BannerAd"));
  Run(1.1);
  ASSERT_TRUE(Shown("BannerAd"));
  ASSERT_TRUE(Shown("RectangleAd"));
  // 320x50 on a 1280x720 screen, in from the top-right corner; twice that on a screen twice as big.
  for (const glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(2560, 1440)}) {
    ui.Layout(engine, screen);
    // The layout scales with screen width: k is 1 at 1280 and 2 at 2560, so the banner must
    // measure 320x50 and then 640x100, with its 4-unit margin growing to 8.
    const float k = screen.x / 1280;
    const auto rect = ui.ScreenRectOf(*engine.Find("BannerAd"));
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->z, 320 * k, 1);
    EXPECT_NEAR(rect->w, 50 * k, 1);
    // In the rectangle, z is the width and w the height, so x + z is the right edge.
    EXPECT_NEAR(rect->x + rect->z, screen.x - 4 * k, 1);
    EXPECT_NEAR(rect->y, 4 * k, 1);
    const auto box = ui.ScreenRectOf(*engine.Find("RectangleAd"));
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->z, 300 * k, 1);
    EXPECT_NEAR(box->x + box->z / 2, screen.x / 2, 1);
  }
  EXPECT_FALSE(ui.ModalShown()) << "banners leave the game its controls";
  banner->Hide();
  EXPECT_FALSE(Shown("BannerAd"));
  banner->Show();
  EXPECT_TRUE(Shown("BannerAd"));
  banner->Destroy();
  // Removal is checked after a frame, and with Find rather than Shown, because a merely hidden
  // banner would pass the latter.
  Frames(1);
  EXPECT_EQ(engine.Find("BannerAd"), nullptr);
  EXPECT_EQ(Events(), std::vector<std::string>{"loaded"});
}

// Both ads record into the same list, so the single "loaded" proves two things: the destroyed
// interstitial's pending load was dropped and the hidden banner's was not.
TEST_F(HouseAds, ADestroyedAdReportsNothingMoreAndAHiddenOneStaysHiddenWhenItLoads) {
  auto interstitial = client->CreateInterstitialAd("unit");
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::Bottom);
  Record(*interstitial);
  Record(*banner);
  interstitial->LoadAd(Request());
  banner->LoadAd(Request());
  interstitial->Destroy();
  banner->Hide();
  Run(1.1);
  EXPECT_EQ(Events(), std::vector<std::string>{"loaded"}) << "only the hidden banner's load";
  EXPECT_FALSE(interstitial->IsLoaded());
  // The banner's object is built even while hidden, so a later Show has something to reveal.
  EXPECT_NE(engine.Find("BannerAd"), nullptr);
  EXPECT_FALSE(Shown("BannerAd"));
}

TEST_F(HouseAds, ARewardedVideoShownBeforeItLoadedFailsToShow) {
  auto ad = client->CreateRewardedAd("unit");
  Record(*ad);
  ad->LoadAd(Request());
  ad->Show();
  // One frame is far below the shortest latency, so the only report there can be is the failure to
  // show.
  Frames(1);
  ASSERT_EQ(Events().size(), 1u);
  // rfind with position 0 matches only at the start of the string: a prefix test that leaves the
  // wording of the reason open.
  EXPECT_EQ(Events()[0].rfind("failed to show: ", 0), 0u) << Events()[0];
  EXPECT_FALSE(Shown("RewardedAd"));
}

TEST_F(HouseAds, InitialisationReportsBothAdaptersFromTheClientsThread) {
  std::optional<InitializationStatus> status;
  bool fromClientThread = false;
  client->Initialize([&](const InitializationStatus& s) {
    status = s;
    fromClientThread = std::this_thread::get_id() != mainThread;
  });
  Run(0.2);
  ASSERT_TRUE(status);
  EXPECT_TRUE(fromClientThread);
  EXPECT_EQ(status->adapterStatusMap.at(HouseAdClient::kHouseAdapterName).state, AdapterState::Ready);
  EXPECT_EQ(status->adapterStatusMap.at(HouseAdClient::kPartnerAdapterName).state, AdapterState::NotReady);
}

TEST(HouseAdCards, TheSourceIsReadOnTheClientsThreadAndItsCardsAreServed) {
  Log::SetQuiet(true);
  Engine engine;
  // Declared before the client, so it outlives the client and the source function that writes to
  // it. The title check at the end shows that the source was really called, which a differing
  // thread id alone would not.
  std::thread::id readOn;
  HouseAdClient client(engine, HouseAds::FastProfile(), 3, [&readOn] {
    readOn = std::this_thread::get_id();
    return std::vector<HouseAdCard>{LevelCard("From the source")};
  });
  auto ad = client.CreateInterstitialAd("unit");
  ad->LoadAd(Request());
  for (int i = 0; i < 70 && !ad->IsLoaded(); ++i) engine.Frame(kFrame);
  ASSERT_TRUE(ad->IsLoaded());
  EXPECT_NE(readOn, std::this_thread::get_id());
  ad->Show();
  const Object* title = engine.Find("InterstitialAd/Card/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<ui::Text>()->text, "From the source");
}

// ---- pacing: after an interstitial has been shown the next one fills only after a pause of play

struct PacingCase {
  const char* name;
  double pacingSeconds;
  double clipSeconds;  // a rewarded clip watched during the pause: its time is not play
  // Seconds from the close of the last interstitial until the next one loads: the pacing plus the
  // clip's time. 60 s of pacing with a 20 s clip gives 80.
  double loadsAfterSeconds;
};

class PacedInterstitials : public HouseAds, public ::testing::WithParamInterface<PacingCase> {
protected:
  // Static, because it is called in the constructor's initialiser list to build the base class's
  // argument, before any part of the fixture exists.
  static HouseAdProfile Paced(double seconds) {
    HouseAdProfile p = FastProfile();
    p.interstitialPacingSeconds = seconds;
    return p;
  }
  PacedInterstitials() : HouseAds(Paced(GetParam().pacingSeconds)) {}
};

// The load is requested once and simply waits out the pause. Its own latency passes inside the
// pause and is not added, so a pause of 180 s ends in a load at 180 s and not up to a second
// later.
TEST_P(PacedInterstitials, TheNextOneFillsOnlyAfterThePauseOfPlay) {
  const PacingCase& c = GetParam();
  SeeAnInterstitialThrough();
  // The ad service asks for the next one as this one closes.
  const double closedAt = Now();
  auto next = client->CreateInterstitialAd("unit");
  Record(*next);
  next->LoadAd(Request());
  if (c.clipSeconds > 0) {
    auto clip = client->CreateRewardedAd("unit");
    clip->LoadAd(Request());
    // These 5 s count as play. In the clip case 20 s under the ad follow, which do not count, then
    // the remaining 55 s of play: 5 + 20 + 55 = 80.
    Run(5.0);
    ASSERT_TRUE(clip->IsLoaded());
    clip->Show();
    // The clip stays up far longer than its 4 s of video: all the time until it is closed is left
    // out of the pause, not just its running time.
    Run(c.clipSeconds);
    ASSERT_TRUE(Click("RewardedAd/CloseButton"));
  }
  ASSERT_GE(UntilLoaded(*next, c.loadsAfterSeconds + 5), 0) << "never filled";
  const double loadedAfter = Now() - closedAt;
  if (c.pacingSeconds == 0) {
    EXPECT_LE(loadedAfter, 1.0 + 2 * kFrame) << "no pause: within the load's latency";
  } else {
    EXPECT_NEAR(loadedAfter, c.loadsAfterSeconds, 3 * kFrame);
  }
  EXPECT_EQ(Events(), std::vector<std::string>{"loaded"}) << "held back as not ready, never failed";
  EXPECT_TRUE(Log::Contains("house ads: interstitial shown at"));
}

INSTANTIATE_TEST_SUITE_P(Pauses, PacedInterstitials,
                         ::testing::Values(PacingCase{"None", 0, 0, 0}, PacingCase{"ThreeMinutes", 180, 0, 180},
                                           PacingCase{"AClipIsNotPlay", 60, 20, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAds, APacedInterstitialIsNotReadyUntilThePauseIsOver) {
  HouseAdProfile profile = FastProfile();
  profile.interstitialPacingSeconds = 30;
  client.reset();
  client.emplace(engine, profile, 7);
  // A new client knows nothing of the old one's cards, so they are set again; its pacing starts
  // afresh too, which lets the first interstitial load without a wait.
  client->SetInventory({LevelCard("Quarry Run")});
  SeeAnInterstitialThrough();
  auto next = client->CreateInterstitialAd("unit");
  next->LoadAd(Request());
  // One second short of the pause. The Show that follows must not use up the waiting request,
  // since the same ad loads 1.1 s later without another LoadAd.
  Run(29.0);
  EXPECT_FALSE(next->IsLoaded());
  next->Show();
  EXPECT_FALSE(Shown("InterstitialAd")) << "nothing to show while it is held back";
  Run(1.1);
  EXPECT_TRUE(next->IsLoaded());
}

// ---- the game under a full-screen ad

struct HoldCase {
  const char* name;
  // Whether the client is told to hold the game under a full-screen ad; both the game clock and
  // the sounds are expected to follow it.
  bool pauseOnBackground;
  bool rewarded;
};

class HoldsTheGame : public HouseAds, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldsTheGame, TheGamesClockStandsStillWhileTheAdIsUpOnlyWithThePauseOption) {
  const HoldCase& c = GetParam();
  client->SetAppPauseOnBackground(c.pauseOnBackground);
  engine.time().SetTimeScale(0.5f);
  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewarded;
  if (c.rewarded) {
    rewarded = client->CreateRewardedAd("unit");
    rewarded->LoadAd(Request());
  } else {
    interstitial = client->CreateInterstitialAd("unit");
    interstitial->LoadAd(Request());
  }
  // The race's engine note, as the sound of the game under the ad.
  audio::AudioDevice::Options silent;
  silent.forceSilent = true;
  audio::AudioDevice sound(silent);
  engine.SetService<audio::AudioDevice>(&sound);
  // A tenth of a second of samples, looped, so after 2.5 s it still counts as playing. That
  // separates sounds that are held from sounds that were stopped.
  const audio::SourceId engineNote = sound.CreateLoop(sound.CreateClip(std::vector<float>(4410, 0.1f), 44100));
  sound.Play(engineNote);
  Run(1.1);
  c.rewarded ? rewarded->Show() : interstitial->Show();
  // Read right after Show with no frame between. As the later comparison is exact, the hold has to
  // apply from the very first frame under the ad.
  const double scaled = engine.time().time();
  const uint64_t steps = engine.fixedStepCount();
  // Longer than the interstitial's 2.0 s close delay, so its button can be pressed below. At half
  // speed this is 1.25 s of game time when the clock is not held.
  Run(2.5);
  EXPECT_EQ(sound.Held(), c.pauseOnBackground) << "the game's sounds hold with its clock";
  EXPECT_TRUE(sound.IsPlaying(engineNote));
  if (c.pauseOnBackground) {
    EXPECT_EQ(engine.time().time(), scaled) << "no game time passes under the ad";
    EXPECT_EQ(engine.fixedStepCount(), steps) << "no physics step under the ad";
  } else {
    EXPECT_NEAR(engine.time().time() - scaled, 1.25, 0.02) << "without the option the game runs on under it";
  }
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.5f) << "the time scale is the ad service's to save and restore";
  ASSERT_TRUE(Click(c.rewarded ? "RewardedAd/CloseButton" : "InterstitialAd/CloseButton"));
  const double closedAt = engine.time().time();
  Run(1.0);
  EXPECT_NEAR(engine.time().time() - closedAt, 0.5, 0.02) << "the game carries on once the ad is gone";
  EXPECT_FALSE(engine.time().held());
  EXPECT_FALSE(sound.Held()) << "and so do its sounds";
  // The device is local to this test and the engine outlives it, so the service is taken back
  // before the device is destroyed.
  engine.SetService<audio::AudioDevice>(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ads, HoldsTheGame,
                         ::testing::Values(HoldCase{"Interstitial", true, false}, HoldCase{"RewardedClip", true, true},
                                           HoldCase{"WithoutTheOption", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- which cards show, and where they lead

TEST_F(HouseAds, OnlyCardsTheGameOffersShowAndABannerGivesUpOneNoLongerOffered) {
  std::set<std::string> notOffered{"Locked Gorge", "Mud Bug"};
  HouseAdClient::CardRules rules;
  // Captures the set by reference: changing `notOffered` later changes the rule at once, without a
  // new SetCardRules call.
  rules.offers = [&notOffered](const HouseAdCard& card) { return !notOffered.count(card.title); };
  client->SetCardRules(rules);
  client->SetInventory({LevelCard("Quarry Run", 1), LevelCard("Locked Gorge", 7), CarCard("Mud Bug", 1),
                        CarCard("Bramble", 4), TipCard("Nitro out of corners")});
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::TopRight);
  std::set<std::string> seen;
  // Each load may pick another card, so 24 rounds give each of the three offered ones its chance,
  // and an excluded one many chances to slip in. The title is looked up anew every time, as a load
  // may rebuild the banner.
  for (int i = 0; i < 24; ++i) {
    banner->LoadAd(Request());
    Run(1.1);
    const Object* title = engine.Find("BannerAd/Title");
    ASSERT_NE(title, nullptr);
    seen.insert(title->GetComponent<ui::Text>()->text);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Quarry Run", "Bramble", "Nitro out of corners"}));

  // The car on the banner is bought: the banner shows something else from the next frame.
  notOffered = {"Quarry Run", "Locked Gorge", "Mud Bug", "Nitro out of corners"};
  // With four of the five titles ruled out, only "Bramble" can come up, so the next step starts
  // from a known card.
  banner->LoadAd(Request());
  Run(1.1);
  ASSERT_EQ(engine.Find("BannerAd/Title")->GetComponent<ui::Text>()->text, "Bramble");
  notOffered.insert("Bramble");
  // No LoadAd here: the client has to notice by itself that the card on display is no longer
  // offered.
  Frames(2);
  const Object* title = engine.Find("BannerAd/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<ui::Text>()->text, FallbackHouseAdCard().title) << "nothing else offered: the game's name";
  EXPECT_TRUE(Shown("BannerAd"));
}

TEST_F(HouseAds, ACallToActionClosesTheAdAndLeadsTheGameToItsCard) {
  std::vector<HouseAdCard> opened;
  HouseAdClient::CardRules rules;
  // Only `open` is set; with `offers` left empty, the cards still show. The handler runs inside
  // Click, which is why `opened` can be checked before another frame.
  rules.open = [&opened](const HouseAdCard& card) { opened.push_back(card); };
  client->SetCardRules(rules);
  client->SetInventory({LevelCard("Quarry Run", 3)});
  auto ad = client->CreateInterstitialAd("unit");
  Record(*ad);
  ad->LoadAd(Request());
  Run(1.1);
  ad->Show();
  const Object* cta = engine.Find("InterstitialAd/Card/CallToAction");
  ASSERT_NE(cta, nullptr);
  EXPECT_EQ(cta->GetComponentInChildren<ui::Text>()->text, "RACE IT");
  ASSERT_TRUE(Click("InterstitialAd/Card/CallToAction")) << "pressable before the close button is up";
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].number, 3);
  EXPECT_FALSE(Shown("InterstitialAd")) << "the ad closed first";
  Frames(2);
  EXPECT_EQ(Events(), (std::vector<std::string>{"loaded", "opening", "closed"}));

  // A car card leads to its car; a tip has nowhere to lead, so it shows no call to action.
  client->SetInventory({CarCard("Bramble", 4)});
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::Bottom);
  banner->LoadAd(Request());
  Run(1.1);
  EXPECT_EQ(engine.Find("BannerAd/CallToAction")->GetComponentInChildren<ui::Text>()->text, "SEE IT");
  ASSERT_TRUE(Click("BannerAd/CallToAction"));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].kind, HouseAdCard::Kind::Car);
  EXPECT_TRUE(Shown("BannerAd")) << "a banner stays";
  client->SetInventory({TipCard("Stay on the dirt")});
  banner->LoadAd(Request());
  Run(1.1);
  // The button is not built at all, rather than built and hidden.
  EXPECT_EQ(engine.Find("BannerAd/CallToAction"), nullptr);
}

// The card is the fixture's level card, a kind that could lead somewhere; what is missing is the
// `open` rule, and that alone is enough to leave the button out.
TEST_F(HouseAds, WithoutAPlaceToLeadNoCardOffersACallToAction) {
  auto ad = client->CreateInterstitialAd("unit");
  ad->LoadAd(Request());
  Run(1.1);
  ad->Show();
  ASSERT_TRUE(Shown("InterstitialAd"));
  EXPECT_EQ(engine.Find("InterstitialAd/Card/CallToAction"), nullptr);
}

TEST_F(HouseAds, ABannerDimsWithTheScreenUnderADialogAndRefusesItsCallToActionMeanwhile) {
  int opened = 0;
  HouseAdClient::CardRules rules;
  rules.open = [&opened](const HouseAdCard&) { ++opened; };
  client->SetCardRules(rules);
  // The game's screen with a dialog, and the consent dialogs' layer, which draws over the banners.
  Object* screen = ui::CreateCanvas(engine.survivingScene(), "Screen", 0);
  Object* dialog = ui::CreateModal(screen, "QuitDialog", {600, 300}, "QUIT?");
  // Its sort order lies 1000 above the banners, while the game's screen at 0 lies below them. That
  // position decides which dialog makes a banner dim itself: only one it would otherwise outshine.
  Object* consentLayer = ui::CreateCanvas(engine.survivingScene(), "Consent", HouseAdOverlay::kBannerSortOrder + 1000);
  Object* consent = ui::CreateModal(consentLayer, "ConsentDialog", {600, 300}, "PRIVACY");
  dialog->SetActive(false);
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::TopRight);
  banner->LoadAd(Request());
  Run(1.1);
  // Layout runs before the engine frame, so the dialog change just made is laid out by the time
  // the banner's dimming is read.
  auto frame = [&] {
    ui.Layout(engine, {1280, 720});
    Frames(1);
  };
  frame();
  EXPECT_FALSE(Shown("BannerAd/Dim")) << "a dialog over the banner dims it itself";
  // Swaps the consent dialog for the one below the banners, so each check has exactly one dialog
  // open.
  consent->SetActive(false);
  dialog->SetActive(true);
  Run(0.5);  // the backdrop fades in
  frame();
  ASSERT_TRUE(Shown("BannerAd/Dim"));
  const glm::vec4 dim = engine.Find("BannerAd/Dim")->GetComponent<ui::Image>()->color;
  EXPECT_EQ(dim, dialog->GetComponent<ui::Image>()->color) << "the same shade as the screen under the dialog";
  EXPECT_FALSE(Click("BannerAd/CallToAction"));
  EXPECT_EQ(opened, 0);
  dialog->SetActive(false);
  frame();
  EXPECT_FALSE(Shown("BannerAd/Dim"));
  EXPECT_TRUE(Click("BannerAd/CallToAction"));
  EXPECT_EQ(opened, 1);
}

class NeverFills : public HouseAds {
protected:
  // Passes the profile of that name, not this class. It does not start from FastProfile, so its
  // latency is the profile's own and must fit in the test's 2.0 s.
  NeverFills() : HouseAds(HouseAdProfile::NeverFills()) {}
};

TEST_F(NeverFills, EveryLoadFailsWithTheProfilesMessage) {
  auto banner = client->CreateBannerView("unit", kBannerSize, AdPosition::Top);
  auto interstitial = client->CreateInterstitialAd("unit");
  auto rewarded = client->CreateRewardedAd("unit");
  Record(*banner);
  Record(*interstitial);
  Record(*rewarded);
  banner->LoadAd(Request());
  interstitial->LoadAd(Request());
  rewarded->LoadAd(Request());
  Run(2.0);
  const std::string failed = "failed: " + HouseAdProfile::NeverFills().failureMessage;
  // All three messages are equal, so the check holds whichever load fails first.
  EXPECT_EQ(Events(), (std::vector<std::string>{failed, failed, failed}));
  EXPECT_FALSE(interstitial->IsLoaded());
  EXPECT_FALSE(rewarded->IsLoaded());
  EXPECT_FALSE(Shown("BannerAd"));
}

}  // namespace
}  // namespace mud::ads
