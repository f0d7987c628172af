// What a level costs to make: its ground and layout alone (the CPU work the seed implies), and the whole race
// scene built headless as a scene load builds it (meshes, props, physics, cars, UI). Goal: well under a second
// per level in a release build.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/levels/level_layout.h"
#include "game/levels/level_loader.h"
#include "scenes/scene_catalogue.h"

namespace {

const std::string kAssets = MUDLARK_ASSETS_DIR;

void BM_LevelLayout(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto loaded = game::levels::LoadLevelFile(game::levels::LevelFilePath(kAssets, n));
  if (!loaded.ok()) {
    state.SkipWithError(loaded.ErrorText().c_str());
    return;
  }
  size_t props = 0;
  for (auto _ : state) {
    game::levels::LevelLayout layout = game::levels::BuildLayout(*loaded.level);
    props = layout.props.size();
    benchmark::DoNotOptimize(layout.terrain.heightsM.data());
  }
  state.counters["props"] = static_cast<double>(props);
}
BENCHMARK(BM_LevelLayout)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

void BM_RaceSceneBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  mud::Log::SetQuiet(true);
  mud::audio::AudioDevice::Options options;
  options.forceSilent = true;
  mud::audio::AudioDevice audio(options);
  auto store = mud::Store::InMemory();
  store->SetInt("SelectedVehicle", 1);
  store->SetInt("level", n);
  mud::Engine engine;
  engine.SetService<mud::Store>(store.get());
  engine.SetService<mud::audio::AudioDevice>(&audio);
  scenes::SceneContext context;
  context.assetsDir = kAssets;
  context.headless = true;
  scenes::RegisterScenes(engine, context);
  const std::string name = "Level " + std::to_string(n);
  for (auto _ : state) {
    if (!engine.LoadSceneImmediately(name)) {
      state.SkipWithError("the scene did not build");
      return;
    }
    state.PauseTiming();
    engine.LoadSceneImmediately("Boot");  // tears the race down outside the timing
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RaceSceneBuild)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
