// Frame cost of the renderer on the showcase race scene: 1280x720, 257x257 terrain, 8 cars with
// dust and nitro, ~300 trees, HUD, at quality levels 0, 2 and 5 (bloom on at 5, as the game does).
// Runs offscreen; set LP_NUM_THREADS to pin the software rasteriser's thread count.
//   bench_render [--screenshots DIR] [benchmark flags]
#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "game/art/car_meshes.h"
#include "support/showcase.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Scene {
  std::unique_ptr<mud::Window> window;
  std::unique_ptr<mud::Renderer> renderer;
  std::unique_ptr<mud::FontSet> fonts;
  std::unique_ptr<mud::Showcase> showcase;
};

Scene* TheScene() {
  static Scene* scene = [] {
    auto* s = new Scene();
    mud::WindowOptions options;
    options.hidden = true;
    options.vsync = false;  // measure the work, not the display
    std::string error;
    s->window = mud::Window::Create(options, &error);
    if (!s->window) return s;
    s->renderer = mud::Renderer::Create(&error);
    if (!s->renderer) return s;
    s->fonts = mud::FontSet::LoadDefault();
    s->showcase = std::make_unique<mud::Showcase>(*s->renderer, s->fonts.get());
    return s;
  }();
  return scene;
}

void BM_RenderFrame(benchmark::State& state) {
  Scene* s = TheScene();
  if (!s->showcase) {
    state.SkipWithError("no GL context (set SDL_VIDEODRIVER=offscreen)");
    return;
  }
  const int level = static_cast<int>(state.range(0));
  s->renderer->SetQuality(level);
  s->renderer->SetBloomEnabled(level == 5);
  const glm::ivec2 size = s->window->DrawableSize();
  // Every run replays the same three seconds of race: one second to build up dust trails and
  // confetti (untimed), then two seconds of frames, then back to the grid.
  auto restart = [&] {
    s->showcase->Restart();
    for (int i = 0; i < 60; ++i) s->showcase->Update(1.0f / 60.0f);
    s->renderer->Render(s->showcase->Frame(size), size);
    s->renderer->Finish();
  };
  restart();
  int frame = 0;
  // CPU time of every thread (the rasteriser's included): the work a frame costs, which a busy
  // machine disturbs far less than it disturbs wall time.
  timespec cpu0{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  for (auto _ : state) {
    if (++frame % 120 == 0) {
      state.PauseTiming();
      restart();
      state.ResumeTiming();
    }
    s->showcase->Update(1.0f / 60.0f);
    s->renderer->Render(s->showcase->Frame(size), size);
    s->renderer->Finish();
  }
  timespec cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  state.counters["all_threads_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
  // One profiled frame: where the time goes, pass by pass.
  s->renderer->SetProfiling(true);
  s->renderer->Render(s->showcase->Frame(size), size);
  s->renderer->SetProfiling(false);
  const mud::RenderStats st = s->renderer->LastStats();
  for (int p = 0; p < mud::RenderStats::kPassCount; ++p) {
    state.counters[std::string("ms_") + mud::RenderPassName(p)] = st.passMs[p];
    state.counters[std::string("cpu_") + mud::RenderPassName(p)] = st.passCpuMs[p];
  }
  state.counters["draws"] = st.drawCalls;
  state.counters["tris"] = static_cast<double>(st.trianglesDrawn);
  state.counters["instances"] = st.instancesDrawn;
  state.counters["particles"] = st.particlesDrawn;
}
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(240);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::vector<char*> rest;
  std::string shots, cars;
  for (int i = 0; i < argc; ++i) {
    if (i + 1 < argc && std::strcmp(argv[i], "--screenshots") == 0) {
      shots = argv[++i];
      continue;
    }
    if (i + 1 < argc && std::strcmp(argv[i], "--cars") == 0) {
      cars = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  if (!cars.empty()) {
    // Look-dev: each car style on a plain ground from the front three-quarter and from behind.
    Scene* s = TheScene();
    if (!s->renderer) return 1;
    mud::FrameDescription frame;
    const mud::MeshHandle ground = s->renderer->CreateMesh(mud::BuildBox({40, 0.2f, 40}, mud::Matte({0.45f, 0.62f, 0.3f})));
    for (int i = 0; i < mud::vehicle::kBodyStyleCount; ++i) {
      const game::art::CarBodyParams params = game::art::DefaultCarBody(static_cast<mud::vehicle::BodyStyle>(i));
      const game::art::CarWheelLayout layout = game::art::CarWheelLayoutFor(params);
      const mud::MeshHandle body = s->renderer->CreateMesh(game::art::BuildCarBody(params));
      game::art::WheelParams wp;
      wp.radiusM = layout.radiusM;
      wp.widthM = layout.widthM;
      const mud::MeshHandle wheel = s->renderer->CreateMesh(game::art::BuildWheel(wp));
      frame.meshes.clear();
      frame.meshes.push_back({ground, glm::translate(glm::mat4(1.0f), {0, -0.1f, 0}), glm::vec3(1.0f), false});
      frame.meshes.push_back({body, glm::mat4(1.0f), glm::vec3(1.0f), true});
      for (const glm::vec3& hub : layout.hubs) frame.meshes.push_back({wheel, glm::translate(glm::mat4(1.0f), hub), glm::vec3(1.0f), true});
      for (int view = 0; view < 2; ++view) {
        const float d = params.lengthM * 1.5f;
        const glm::vec3 eye = view == 0 ? glm::vec3(-d * 0.8f, params.heightM * 1.1f, -d) : glm::vec3(d * 0.5f, params.heightM * 1.3f, d);
        frame.camera.positionWorld = eye;
        frame.camera.rotation = mud::LookRotation(eye, {0, params.heightM * 0.45f, 0});
        frame.camera.fovDegrees = 40.0f;
        s->renderer->SetQuality(5);
        s->renderer->Render(frame, {640, 400});
        const std::string path = cars + "/car_" + std::to_string(i) + "_" + std::to_string(view) + ".png";
        s->renderer->SavePng(path);
      }
      s->renderer->DestroyMesh(body);
      s->renderer->DestroyMesh(wheel);
    }
    return 0;
  }
  if (!shots.empty()) {
    Scene* s = TheScene();
    if (!s->showcase) return 1;
    const glm::ivec2 size = s->window->DrawableSize();
    for (int i = 0; i < 120; ++i) s->showcase->Update(1.0f / 60.0f);
    for (int level = 0; level < 6; ++level) {
      s->renderer->SetQuality(level);
      s->renderer->SetBloomEnabled(level == 5);
      s->renderer->Render(s->showcase->Frame(size), size);
      const std::string path = shots + "/showcase_q" + std::to_string(level) + ".png";
      if (s->renderer->SavePng(path)) mud::Log::Line("wrote " + path);
    }
    return 0;
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
