// What the house ads cost the game: the pump every frame when nothing is due (the usual frame), a load
// from request to its report through the client's thread, a frame with the rewarded clip playing, a frame
// with the top-right banner up (with and without the game's card rules, which look at the banner's card
// and the dialogs' backdrop every frame), and reading the game's cards from the level and car files at start.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "packages/ads/house_ad_client.h"
#include "scenes/house_ad_cards.h"
#include "game/menus/house_ad_landing.h"
#include "scenes/scene_catalogue.h"

namespace {

using namespace mud;
using namespace mud::ads;

HouseAdProfile Instant() {
  HouseAdProfile p;
  p.minLoadSeconds = p.maxLoadSeconds = 0;
  p.videoSeconds = 1e5;
  return p;
}

void BM_PumpWithNothingDue(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine engine;
  HouseAdClient client(engine, HouseAdProfile::Default(), 1);
  for (auto _ : state) client.Pump();
}
BENCHMARK(BM_PumpWithNothingDue);

// Request, then frames until the client's thread has reported the load (latency 0: the handshakes only).
void BM_LoadToReport(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine engine;
  HouseAdClient client(engine, Instant(), 1);
  for (auto _ : state) {
    auto ad = client.CreateInterstitialAd("unit");
    bool loaded = false;
    ad->OnAdLoaded.Add([&] { loaded = true; });
    ad->LoadAd(AdRequest::Builder().AddExtra("npa", "0").Build());
    while (!loaded) client.Pump();
  }
}
BENCHMARK(BM_LoadToReport);

// One frame of the engine with the rewarded clip on screen (its ~60 moving parts), layout included.
void BM_FrameWithClipPlaying(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine engine;
  ui::UiSystem ui;
  input::InputState input;
  engine.SetService<ui::UiSystem>(&ui);
  HouseAdClient client(engine, Instant(), 1);
  auto ad = client.CreateRewardedAd("unit");
  ad->LoadAd(AdRequest::Builder().Build());
  for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
  ad->Show();
  for (auto _ : state) {
    ui.Update(engine, input, {1920, 1080});
    engine.Frame(1.0 / 60);
  }
}
BENCHMARK(BM_FrameWithClipPlaying);

// One frame with the banner up, layout included; Arg(1) with the game's card rules (the banner's card is
// checked against the store each frame, as a car bought meanwhile must leave it).
void BM_FrameWithABannerUp(benchmark::State& state) {
  Log::SetQuiet(true);
  Engine engine;
  ui::UiSystem ui;
  input::InputState input;
  engine.SetService<ui::UiSystem>(&ui);
  HouseAdClient client(engine, Instant(), 1, [] { return scenes::LoadHouseAdCards(scenes::DefaultAssetsDir()); });
  if (state.range(0) == 1) client.SetCardRules(game::LinkHouseAds(engine));
  auto banner = client.CreateBannerView("unit", kBannerSize, AdPosition::TopRight);
  banner->LoadAd(AdRequest::Builder().Build());
  for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
  for (auto _ : state) {
    ui.Update(engine, input, {1920, 1080});
    engine.Frame(1.0 / 60);
  }
}
BENCHMARK(BM_FrameWithABannerUp)->Arg(0)->Arg(1);

void BM_LoadHouseAdCards(benchmark::State& state) {
  Log::SetQuiet(true);
  for (auto _ : state) benchmark::DoNotOptimize(scenes::LoadHouseAdCards(scenes::DefaultAssetsDir()));
}
BENCHMARK(BM_LoadHouseAdCards)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
