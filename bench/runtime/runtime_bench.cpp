// Per-frame cost of the engine runtime with a busy scene: 1,000 objects with an Update each,
// 100 live routines and 50 pending delayed calls. Target: under 50 µs per frame on one core.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

struct Spinner : mud::Component {
  float angle = 0;
  void Update() override {
    angle += static_cast<float>(engine().time().deltaTime());
    object().transform().localPosition.y = angle;
  }
};

mud::Routine Ticker(int& counter) {
  for (;;) {
    ++counter;
    co_await mud::NextFrame{};
  }
}

void BM_RuntimeFrame(benchmark::State& state) {
  mud::Engine engine;
  int ticks = 0;
  engine.AddScene("Busy", [&ticks](mud::Engine&, mud::Scene& scene) -> mud::BuildSteps {
    for (int i = 0; i < 1000; ++i) scene.CreateObject("Spinner" + std::to_string(i))->AddComponent<Spinner>();
    co_return;
  });
  engine.LoadSceneImmediately("Busy");
  auto roots = engine.activeScene()->RootObjects();
  for (int i = 0; i < 100; ++i) roots[i]->GetComponent<Spinner>()->StartRoutine(Ticker(ticks));
  // Far-future calls stay pending for the whole run, as a race's scheduled starts do.
  for (int i = 0; i < 50; ++i) roots[i]->GetComponent<Spinner>()->Invoke("Later", 1e9, [] {});
  for (auto _ : state) engine.Frame(1.0 / 60.0);
  state.counters["routine_ticks"] = ticks;
  state.counters["pending_calls"] = static_cast<double>(engine.scheduler().PendingCount());
}
BENCHMARK(BM_RuntimeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
