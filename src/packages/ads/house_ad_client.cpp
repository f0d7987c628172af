#include "packages/ads/house_ad_client.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "packages/ads/house_ad_overlay.h"

namespace mud::ads {

HouseAdCard FallbackHouseAdCard() {
  HouseAdCard card;
  card.kind = HouseAdCard::Kind::Tip;
  card.badge = "MUDLARK";
  card.title = "Off-road racing";
  card.body = "Ten tracks, three ways to race them. Mud, dust and nitro.";
  return card;
}

namespace {

// An initialisation reports back after this long, as a real client's adapters take a moment.
constexpr double kInitializeSeconds = 0.05;

// A load goes from Loading to Loaded or Failed. Showing and Done are reached by the full-screen
// ads alone; a banner stops at Loaded.
enum class AdState : int { New, Loading, Loaded, Failed, Showing, Done };

}  // namespace

// ---------------------------------------------------------------- the shared core and its thread

struct HouseAdClient::Core {
  Engine* engine = nullptr;
  HouseAdProfile profile;
  Ref<HouseAdOverlay> overlay;  // main thread only
  RequestConfiguration configuration;
  bool pauseOnBackground = false;
  uint64_t nextAdId = 0;
  CardRules rules;          // main thread only
  std::mt19937_64 pickRng;  // main thread only: which card goes on the screen
  double lastPumpTime = 0;  // main thread only

  // What a load found: filled, or failed with the profile's message. The card is chosen as the ad shows.
  struct Served {
    bool filled = false;
  };
  // Which cards suit a request: a standard banner takes Any, a medium rectangle and an
  // interstitial take Picture, which leaves out tips, and a rewarded video takes Level.
  enum class Want { Any, Picture, Level };

  std::mutex mutex;
  std::condition_variable wake;  // the thread has due work while the loop pumps, or must stop
  std::condition_variable idle;  // the thread caught up with the pump's clock
  struct Job {
    double due;
    uint64_t sequence;
    std::function<void(double due)> run;
  };
  std::vector<Job> jobs;  // earliest first, then in the order posted
  std::vector<std::function<void()>> mainThreadWork;
  std::vector<HouseAdCard> cards;
  bool inventorySet = false;  // SetInventory wins over the source
  std::mt19937_64 rng;  // the thread's own
  uint64_t nextSequence = 0;
  double now = 0;
  // Play time, and the play second before which no interstitial completes its load (pacing).
  double playSeconds = 0;
  double interstitialsPausedUntil = 0;
  bool pumping = false;
  bool busy = false;
  bool stop = false;
  std::thread worker;

  double Now() const { return engine->time().unscaledTime(); }

  // Call with the mutex held. Looking at the front is enough because jobs stays sorted by due
  // time.
  bool HasDueLocked() const { return !jobs.empty() && jobs.front().due <= now; }

  // Any thread.
  void Post(double due, std::function<void(double)> run) {
    // The sequence is taken under the lock, so jobs with equal due times run in the order posted:
    // a new job due at 2.0 goes behind those already waiting for 2.0. Posting wakes nobody; the
    // next Pump does that, and a job posted by a running job is found when WorkerLoop checks
    // again.
    std::lock_guard lock(mutex);
    Job job{due, nextSequence++, std::move(run)};
    auto at = std::upper_bound(jobs.begin(), jobs.end(), job, [](const Job& a, const Job& b) {
      return a.due < b.due || (a.due == b.due && a.sequence < b.sequence);
    });
    jobs.insert(at, std::move(job));
  }

  // The client's thread: work that must touch the screen runs on the game loop when the pump returns.
  void PostToMain(std::function<void()> work) {
    std::lock_guard lock(mutex);
    mainThreadWork.push_back(std::move(work));
  }

  void Pump() {
    std::vector<std::function<void()>> work;
    // Time under a full-screen ad is the ad's, not play.
    const double clock = Now();
    const HouseAdOverlay* shown = overlay.Get();
    const bool fullScreenUp = shown && shown->fullScreenAdId() != 0;
    const double played = fullScreenUp ? 0.0 : std::max(0.0, clock - lastPumpTime);
    lastPumpTime = clock;
    {
      std::unique_lock lock(mutex);
      now = clock;
      playSeconds += played;
      if (HasDueLocked() || busy) {
        pumping = true;
        wake.notify_one();
        idle.wait(lock, [this] { return !busy && !HasDueLocked(); });
        pumping = false;
      }
      work.swap(mainThreadWork);
    }
    for (auto& w : work) w();
    RefreshBanners();
  }

  void WorkerLoop() {
    std::unique_lock lock(mutex);
    for (;;) {
      // Due work alone does not start a job; a pump must be waiting for it. This keeps jobs from
      // running alongside the rest of the game loop.
      wake.wait(lock, [this] { return stop || (pumping && HasDueLocked()); });
      // Stop comes before any due job, so whatever is still queued at shutdown is dropped without
      // a report.
      if (stop) return;
      Job job = std::move(jobs.front());
      jobs.erase(jobs.begin());
      // Set before unlocking: the job has already left the list, and without this flag Pump could
      // see no due work and return while it was still running.
      busy = true;
      lock.unlock();
      job.run(job.due);
      lock.lock();
      busy = false;
      // A job may have posted another that is already due, so the pump is released only when none
      // is left.
      if (!HasDueLocked()) idle.notify_all();
    }
  }

  // The client's thread: decides fill and latency for one request, then reports through `report` (also
  // on this thread) once the latency has passed on the game's clock. A paced load that filled reports
  // only once the interstitials' pause of play is over.
  void Serve(double requestTime, bool paced, std::function<void(const Served&)> report) {
    Post(requestTime, [this, paced, report = std::move(report)](double due) {
      std::uniform_real_distribution<double> unit(0.0, 1.0);
      Served served;
      served.filled = unit(rng) < profile.fillRate;
      const double latency = profile.minLoadSeconds + unit(rng) * (profile.maxLoadSeconds - profile.minLoadSeconds);
      Post(due + latency, [this, served, paced, report](double) { Deliver(served, paced, report); });
    });
  }

  void Deliver(Served served, bool paced, std::function<void(const Served&)> report) {
    if (paced && served.filled) {
      double wait = 0, clock = 0;
      {
        std::lock_guard lock(mutex);
        wait = interstitialsPausedUntil - playSeconds;
        clock = now;
      }
      // Play passes no faster than the clock, and not at all within one pump: look again once it could be
      // over, a later frame. (Below a microsecond it is over.)
      if (wait > 1e-6) {
        Post(clock + wait, [this, served, paced, report](double) { Deliver(served, paced, report); });
        return;
      }
    }
    report(served);
  }

  // Main thread, as an interstitial goes on the screen; returns the play seconds so far.
  double PauseInterstitials() {
    std::lock_guard lock(mutex);
    interstitialsPausedUntil = playSeconds + profile.interstitialPacingSeconds;
    return playSeconds;
  }

  static bool Matches(Want want, const HouseAdCard& c) {
    switch (want) {
      case Want::Any: return true;
      case Want::Picture: return c.kind != HouseAdCard::Kind::Tip;
      case Want::Level: return c.kind == HouseAdCard::Kind::Level;
    }
    return true;
  }

  bool Offered(const HouseAdCard& card) const { return !rules.offers || rules.offers(card); }

  // Main thread: a card the game offers now, of the kind asked for.
  HouseAdCard PickCard(Want want) {
    std::vector<HouseAdCard> pool;
    {
      std::lock_guard lock(mutex);
      pool = cards;
    }
    auto pick = [this](const std::vector<const HouseAdCard*>& from) -> const HouseAdCard* {
      if (from.empty()) return nullptr;
      std::uniform_int_distribution<size_t> index(0, from.size() - 1);
      return from[index(pickRng)];
    };
    std::vector<const HouseAdCard*> candidates, carCards, offeredCars;
    for (const auto& c : pool) {
      const bool offered = Offered(c);
      if (offered && Matches(want, c)) candidates.push_back(&c);
      if (c.kind == HouseAdCard::Kind::Car) {
        carCards.push_back(&c);
        if (offered) offeredCars.push_back(&c);
      }
    }
    // Nothing offered of that kind (every car owned, say): any tip the game offers, else the game's name.
    if (candidates.empty())
      for (const auto& c : pool)
        if (c.kind == HouseAdCard::Kind::Tip && Offered(c)) candidates.push_back(&c);
    const HouseAdCard* chosen = pick(candidates);
    HouseAdCard card = chosen ? *chosen : FallbackHouseAdCard();
    // The clip drives one of the game's cars through the level: one the player could still get, if any.
    if (want == Want::Level && card.kind == HouseAdCard::Kind::Level)
      if (const HouseAdCard* car = pick(offeredCars.empty() ? carCards : offeredCars)) {
        card.carBody = car->carBody;
        card.carAccent = car->carAccent;
        card.body = "Take the " + car->title + " through " + card.title + ".";
      }
    return card;
  }

  // Main thread: a banner whose card is no longer offered (the car it shows was just bought) gets another.
  void RefreshBanners() {
    HouseAdOverlay* o = overlay.Get();
    if (!o || !rules.offers) return;
    o->ReplaceBannerCards([this](const HouseAdCard& card, bool rectangle) -> std::optional<HouseAdCard> {
      if (Offered(card)) return std::nullopt;
      return PickCard(rectangle ? Want::Picture : Want::Any);
    });
  }

  // Main thread: the line every request leaves, and what it was made under.
  void Receive(std::string_view kind, const AdRequest& request) {
    // Extra gives "" for a missing key, so a request without the extra is logged as "ad request
    // banner npa=unset", and so is one whose value is empty.
    const std::string npa = request.Extra(kNonPersonalizedAdsExtra);
    Log::Line("ad request " + std::string(kind) + " npa=" + (npa.empty() ? std::string("unset") : npa));
  }
};

// ---------------------------------------------------------------- ad objects

namespace {

using Core = HouseAdClient::Core;

class HouseBanner final : public BannerView, public std::enable_shared_from_this<HouseBanner> {
public:
  HouseBanner(std::shared_ptr<Core> core, uint64_t id, AdSize size, AdPosition position)
      : core_(std::move(core)), id_(id), size_(size), position_(position) {}

  void LoadAd(const AdRequest& request) override {
    if (destroyed_) return;
    const bool rectangle = size_ == kMediumRectangleSize;
    core_->Receive(rectangle ? "rectangle" : "banner", request);
    state_ = AdState::Loading;
    const int generation = ++generation_;
    std::weak_ptr<HouseBanner> weak = shared_from_this();
    core_->Serve(core_->Now(), false, [weak, generation](const Core::Served& served) {
                   auto self = weak.lock();
                   if (!self || self->destroyed_ || generation != self->generation_) return;
                   self->Report(served);
                 });
  }

  void Show() override {
    if (destroyed_) return;
    // Remembered in the ad as well as passed to the overlay, because a Show or Hide made during a
    // load has to count when the banner is put up later.
    hidden_ = false;
    if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->SetBannerVisible(id_, true);
  }

  void Hide() override {
    if (destroyed_) return;
    hidden_ = true;
    if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->SetBannerVisible(id_, false);
  }

  void Destroy() override {
    // The exchange lets only the first call through, and pending reports see the flag and stay
    // silent.
    if (destroyed_.exchange(true)) return;
    if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->RemoveBanner(id_);
  }

private:
  // The client's thread.
  void Report(const Core::Served& served) {
    if (!served.filled) {
      state_ = AdState::Failed;
      OnAdFailedToLoad.Invoke(core_->profile.failureMessage);
      return;
    }
    state_ = AdState::Loaded;
    OnAdLoaded.Invoke();
    // A banner goes on the screen as soon as it has loaded, unless it was hidden meanwhile.
    std::weak_ptr<HouseBanner> weak = shared_from_this();
    core_->PostToMain([weak] {
      auto self = weak.lock();
      if (!self || self->destroyed_) return;
      if (HouseAdOverlay* overlay = self->core_->overlay.Get()) {
        const bool rectangle = self->size_ == kMediumRectangleSize;
        const HouseAdCard card = self->core_->PickCard(rectangle ? Core::Want::Picture : Core::Want::Any);
        overlay->ShowBanner(self->id_, self->size_, self->position_, card);
        if (self->hidden_) overlay->SetBannerVisible(self->id_, false);
      }
    });
  }

  std::shared_ptr<Core> core_;
  const uint64_t id_;
  const AdSize size_;
  const AdPosition position_;
  std::atomic<AdState> state_{AdState::New};
  std::atomic<int> generation_{0};
  std::atomic<bool> destroyed_{false};
  std::atomic<bool> hidden_{false};
};

// What the interstitial and the rewarded video share: one load, one showing.
template <class Base>
class HouseFullScreenAd : public Base {
public:
  HouseFullScreenAd(std::shared_ptr<Core> core, uint64_t id) : core_(std::move(core)), id_(id) {}

  // Showing an ad moves it out of Loaded, so it needs another LoadAd before it can be shown again.
  bool IsLoaded() const override { return !destroyed_ && state_ == AdState::Loaded; }

  // A paced load (the interstitial's) completes only after the pause of play since the last one shown.
  void Load(std::string_view kind, bool paced, const AdRequest& request, std::weak_ptr<HouseFullScreenAd> weak) {
    if (destroyed_) return;
    core_->Receive(kind, request);
    state_ = AdState::Loading;
    const int generation = ++generation_;
    core_->Serve(core_->Now(), paced, [weak, generation](const Core::Served& served) {
      auto self = weak.lock();
      if (!self || self->destroyed_ || generation != self->generation_) return;
      if (!served.filled) {
        self->state_ = AdState::Failed;
        self->Base::OnAdFailedToLoad.Invoke(self->core_->profile.failureMessage);
        return;
      }
      self->state_ = AdState::Loaded;
      self->Base::OnAdLoaded.Invoke();
    });
  }

  // Main thread: reports an event from the client's thread at the next pump.
  template <class Fire>
  void ReportSoon(std::weak_ptr<HouseFullScreenAd> weak, Fire fire) {
    // Due at once, but behind jobs already queued for the same time, so events keep their order.
    // The destroyed_ check is made when the job runs, which silences events still waiting when
    // Destroy is called.
    core_->Post(core_->Now(), [weak, fire](double) {
      if (auto self = weak.lock(); self && !self->destroyed_) fire(*self);
    });
  }

  std::shared_ptr<Core> core_;
  const uint64_t id_;
  std::atomic<AdState> state_{AdState::New};
  std::atomic<int> generation_{0};
  std::atomic<bool> destroyed_{false};
};

class HouseInterstitial final : public HouseFullScreenAd<InterstitialAd>,
                                public std::enable_shared_from_this<HouseInterstitial> {
public:
  using HouseFullScreenAd::HouseFullScreenAd;

  void LoadAd(const AdRequest& request) override { Load("interstitial", true, request, Weak()); }

  void Show() override {
    if (destroyed_) return;
    if (state_ != AdState::Loaded) {
      Log::Line("house ads: interstitial shown before it loaded; nothing shown");
      return;
    }
    HouseAdOverlay* overlay = core_->overlay.Get();
    if (!overlay) return;
    state_ = AdState::Showing;
    const double playedSeconds = core_->PauseInterstitials();
    Log::Line("house ads: interstitial shown at " + std::to_string(static_cast<long long>(playedSeconds)) +
              " s of play; the next one fills after " + AmountText(core_->profile.interstitialPacingSeconds) +
              " s more");
    auto weak = Weak();
    overlay->ShowInterstitial(id_, core_->PickCard(Core::Want::Picture), core_->profile.closeDelaySeconds, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->state_ = AdState::Done;
      self->ReportSoon(weak, [](HouseFullScreenAd& ad) { ad.OnAdClosed.Invoke(); });
    });
    ReportSoon(weak, [](HouseFullScreenAd& ad) { ad.OnAdOpening.Invoke(); });
  }

  void Destroy() override {
    if (destroyed_.exchange(true)) return;
    if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->RemoveFullScreen(id_);
  }

private:
  std::weak_ptr<HouseFullScreenAd> Weak() {
    return std::static_pointer_cast<HouseFullScreenAd>(shared_from_this());
  }
};

class HouseRewarded final : public HouseFullScreenAd<RewardedAd>, public std::enable_shared_from_this<HouseRewarded> {
public:
  using HouseFullScreenAd::HouseFullScreenAd;

  void LoadAd(const AdRequest& request) override { Load("rewarded", false, request, Weak()); }

  void Show() override {
    auto weak = Weak();
    HouseAdOverlay* overlay = core_->overlay.Get();
    if (state_ != AdState::Loaded || !overlay) {
      const std::string message =
          state_ == AdState::Loading ? "The rewarded ad is still loading" : "No rewarded ad is loaded";
      ReportSoon(weak, [message](HouseFullScreenAd& ad) { ad.OnAdFailedToShow.Invoke(message); });
      return;
    }
    state_ = AdState::Showing;
    const Reward reward{core_->profile.rewardType, core_->profile.rewardAmount};
    overlay->ShowRewarded(
        id_, core_->PickCard(Core::Want::Level), core_->profile.videoSeconds,
        earnedText().empty() ? "+" + RewardText(reward) : earnedText(),
        [weak, reward] {
          if (auto self = weak.lock())
            self->ReportSoon(weak, [reward](HouseFullScreenAd& ad) { ad.OnUserEarnedReward.Invoke(reward); });
        },
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          self->state_ = AdState::Done;
          self->ReportSoon(weak, [](HouseFullScreenAd& ad) { ad.OnAdClosed.Invoke(); });
        });
    ReportSoon(weak, [](HouseFullScreenAd& ad) { ad.OnAdOpening.Invoke(); });
  }

private:
  std::weak_ptr<HouseFullScreenAd> Weak() {
    return std::static_pointer_cast<HouseFullScreenAd>(shared_from_this());
  }
};

}  // namespace

// ---------------------------------------------------------------- the client

HouseAdClient::HouseAdClient(Engine& engine, HouseAdProfile profile, uint64_t seed, CardSource cards)
    : core_(std::make_shared<Core>()) {
  core_->engine = &engine;
  core_->profile = std::move(profile);
  core_->rng.seed(seed);
  // A generator of its own for the cards, so what shows never shifts the fill and latency draws.
  core_->pickRng.seed(seed ^ 0x9e3779b97f4a7c15ull);
  core_->lastPumpTime = core_->Now();
  HouseAdOverlay* overlay = HouseAdOverlay::Create(engine);
  std::weak_ptr<Core> weak = core_;
  overlay->onFrame = [weak] {
    if (auto core = weak.lock()) core->Pump();
  };
  overlay->onCallToAction = [weak](const HouseAdCard& card) {
    if (auto core = weak.lock(); core && core->rules.open) core->rules.open(card);
  };
  core_->overlay = overlay;
  core_->worker = std::thread([core = core_.get(), cards = std::move(cards)] {
    if (cards) {
      std::vector<HouseAdCard> read = cards();
      std::lock_guard lock(core->mutex);
      if (!core->inventorySet) core->cards = std::move(read);
    }
    core->WorkerLoop();
  });
}

HouseAdClient::~HouseAdClient() {
  {
    // Set under the lock so that the worker cannot miss it between testing its condition and going
    // to sleep.
    std::lock_guard lock(core_->mutex);
    core_->stop = true;
  }
  core_->wake.notify_all();
  // Waits for a running job or card source to finish.
  if (core_->worker.joinable()) core_->worker.join();
}

void HouseAdClient::SetInventory(std::vector<HouseAdCard> cards) {
  std::lock_guard lock(core_->mutex);
  core_->cards = std::move(cards);
  // Holds for an empty list too: the source's cards stay out and loads are filled with the
  // fallback card.
  core_->inventorySet = true;
}

const HouseAdProfile& HouseAdClient::profile() const { return core_->profile; }

void HouseAdClient::SetCardRules(CardRules rules) {
  core_->rules = std::move(rules);
  if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->callsToAction = static_cast<bool>(core_->rules.open);
}

double HouseAdClient::playSeconds() const {
  std::lock_guard lock(core_->mutex);
  return core_->playSeconds;
}
void HouseAdClient::Pump() { core_->Pump(); }
RequestConfiguration HouseAdClient::configuration() const { return core_->configuration; }
bool HouseAdClient::pauseOnBackground() const { return core_->pauseOnBackground; }

void HouseAdClient::SetAppPauseOnBackground(bool pause) {
  core_->pauseOnBackground = pause;
  if (HouseAdOverlay* overlay = core_->overlay.Get()) overlay->holdsGameWhileShown = pause;
}

void HouseAdClient::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  if (!onComplete) return;
  // Runs on the worker in the first pump at or after the due time, so never inside this call:
  // started at 2.0, it reports from 2.05 on.
  core_->Post(core_->Now() + kInitializeSeconds, [onComplete = std::move(onComplete)](double) {
    InitializationStatus status;
    status.adapterStatusMap[kHouseAdapterName] = {AdapterState::Ready, "Serves the game's own cards offline", 0};
    status.adapterStatusMap[kPartnerAdapterName] = {AdapterState::NotReady,
                                                    "Offline build: the partner network is never contacted", 0};
    onComplete(status);
  });
}

void HouseAdClient::SetRequestConfiguration(const RequestConfiguration& configuration) {
  // Kept for configuration() to return; Serve does not consult it.
  core_->configuration = configuration;
}

std::shared_ptr<BannerView> HouseAdClient::CreateBannerView(const std::string&, AdSize size, AdPosition position) {
  // The ad unit id plays no part here. All three kinds draw from one counter, starting at 1, so no
  // two ads share an id in the overlay.
  return std::make_shared<HouseBanner>(core_, ++core_->nextAdId, size, position);
}

std::shared_ptr<InterstitialAd> HouseAdClient::CreateInterstitialAd(const std::string&) {
  return std::make_shared<HouseInterstitial>(core_, ++core_->nextAdId);
}

std::shared_ptr<RewardedAd> HouseAdClient::CreateRewardedAd(const std::string&) {
  return std::make_shared<HouseRewarded>(core_, ++core_->nextAdId);
}

}  // namespace mud::ads
