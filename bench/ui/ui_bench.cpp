// What the UI costs per frame on a busy screen: a garage-like menu of ~250 widgets (panels, labelled
// buttons, stat bars, texts) over a 3D scene of 2,000 plain objects that layout has to skip.
// Update (layout + routing) runs in headless frames too; Emit (layout + draw list) only with a window.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/render/font.h"
#include "engine/render/ui_draw_list.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace mud;
using namespace mud::ui;

void BuildMenu(Scene& s) {
  for (int i = 0; i < 2000; ++i) s.CreateObject("Prop" + std::to_string(i));
  Object* canvas = CreateCanvas(s, "Canvas");
  for (int p = 0; p < 6; ++p) {
    Object* panel = CreatePanel(canvas, "Panel" + std::to_string(p), Placement::At(anchor::TopLeft, {40.0f + p * 300, 40}, {280, 1000}));
    CreateText(panel, "Title", "GARAGE", 48, Placement::At(anchor::Top, {0, 20}, {260, 60}), {.bold = true});
    for (int b = 0; b < 8; ++b) {
      const float y = 100.0f + b * 110;
      CreateButton(panel, "Button" + std::to_string(b), "CAR " + std::to_string(b), Placement::At(anchor::Top, {0, y}, {240, 70}));
      CreateSlider(panel, "Bar" + std::to_string(b), 0, 100, 10.0f * b, Placement::At(anchor::Top, {0, y + 78}, {240, 14}));
    }
  }
}

struct Fixture {
  Engine engine;
  input::InputState input;
  UiSystem ui;
  Fixture() {
    engine.AddScene("Menu", [](Engine&, Scene& s) -> BuildSteps {
      BuildMenu(s);
      co_return;
    });
    engine.LoadSceneImmediately("Menu");
  }
};

void BM_UpdateBusyMenu(benchmark::State& state) {
  Fixture f;
  for (auto _ : state) {
    f.input.BeginFrame();
    f.input.InjectMouseMove({700, 500});
    f.ui.Update(f.engine, f.input, {1920, 1080});
  }
  state.counters["widgets"] = static_cast<double>(f.ui.ShownNodeCount());
}
BENCHMARK(BM_UpdateBusyMenu)->Unit(benchmark::kMicrosecond);

void BM_EmitBusyMenu(benchmark::State& state) {
  Fixture f;
  auto fonts = FontSet::LoadDefault();
  UiDrawList list(fonts.get());
  f.ui.Update(f.engine, f.input, {1920, 1080});
  for (auto _ : state) {
    list.Clear({1920, 1080});
    f.ui.Emit(list);
    benchmark::DoNotOptimize(list.Vertices().data());
  }
  state.counters["vertices"] = static_cast<double>(list.Vertices().size());
}
BENCHMARK(BM_EmitBusyMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
