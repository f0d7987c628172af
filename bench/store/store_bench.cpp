// The store's costs as the game meets them: acknowledged writes (each one on disk when the call returns),
// reads from the cache, and opening a store that holds a full set of progress keys.
// The store lives under the system temp directory; on a RAM-backed /tmp the write figures flatter the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace {
namespace fs = std::filesystem;

class ScratchDir {
public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "mudlark-bench-store-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// About the number of keys a player's store holds after a few sessions (progress, settings, ten cars).
std::vector<std::string> GameKeys() {
  std::vector<std::string> keys = {"UnlockedSingleLevel", "UnlockedMultiLevel", "UnlockedTimeLevel",
                                   "UnlockMultiPlayerMode", "UnlockedTimeTrialMode", "RateUs", "TotalEarning",
                                   "Earning", "SelectedVehicle", "Mode", "level", "sound", "vibration",
                                   "NameSet", "FirstPlay", "GDPRShown"};
  for (int i = 0; i < 10; ++i) {
    keys.push_back("car" + std::to_string(i));
    keys.push_back("car" + std::to_string(i) + "adsShown");
  }
  return keys;
}

constexpr int kWritesPerBatch = 1000;

// 1,000 single-key writes, each acknowledged (returned) before the next; items/s is writes per second.
void BM_AcknowledgedIntWrites(benchmark::State& state) {
  ScratchDir dir;
  auto store = mud::Store::Open(dir.path());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  int32_t value = 0;
  for (auto _ : state) {
    for (int i = 0; i < kWritesPerBatch; ++i) store->SetInt("TotalEarning", ++value);
  }
  if (!store->IsPersistent()) state.SkipWithError("a write failed");
  state.SetItemsProcessed(state.iterations() * kWritesPerBatch);
}
BENCHMARK(BM_AcknowledgedIntWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AcknowledgedStringWrites(benchmark::State& state) {
  ScratchDir dir;
  auto store = mud::Store::Open(dir.path());
  if (!store->IsPersistent()) state.SkipWithError("store is not on disk");
  int value = 0;
  std::string name = "Player name 0000";
  for (auto _ : state) {
    for (int i = 0; i < kWritesPerBatch; ++i) {
      name.replace(name.size() - 4, 4, std::to_string(10000 + (++value % 10000)).substr(1));
      store->SetString("PlayerName", name);
    }
  }
  state.SetItemsProcessed(state.iterations() * kWritesPerBatch);
}
BENCHMARK(BM_AcknowledgedStringWrites)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CachedIntReads(benchmark::State& state) {
  ScratchDir dir;
  auto store = mud::Store::Open(dir.path());
  const auto keys = GameKeys();
  for (size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int32_t>(i));
  size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetInt(keys[at]));
    at = at + 1 == keys.size() ? 0 : at + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedIntReads);

void BM_CachedStringReads(benchmark::State& state) {
  ScratchDir dir;
  auto store = mud::Store::Open(dir.path());
  store->SetString("Quality", "High");
  store->SetString("Controls", "TouchScreen");
  store->SetString("PlayerName", "A player name");
  const std::string_view keys[] = {"Quality", "Controls", "PlayerName"};
  size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store->GetString(keys[at]));
    at = at == 2 ? 0 : at + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedStringReads);

// Start-up: open, integrity check, load the cache.
void BM_OpenFullStore(benchmark::State& state) {
  ScratchDir dir;
  {
    auto store = mud::Store::Open(dir.path());
    for (const auto& key : GameKeys()) store->SetInt(key, 1);
    store->SetString("Quality", "High");
    store->SetString("Controls", "TouchScreen");
    store->SetString("PlayerName", "A player name");
  }
  for (auto _ : state) {
    auto store = mud::Store::Open(dir.path());
    benchmark::DoNotOptimize(store->GetInt("level"));
  }
}
BENCHMARK(BM_OpenFullStore)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
