#include "app/game_app.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/automation_bridge.h"
#include "engine/audio/audio.h"
#include "engine/automation/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/store/data_dir.h"
#include "engine/store/store.h"
#include "scenes/scene_catalogue.h"

namespace mud::app {

struct GameApp::State {
  Options options;
  std::string dataDir;
  std::unique_ptr<Store> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<audio::AudioDevice> audio;
  input::InputState input;
  std::unique_ptr<AutomationBridge> bridge;
  std::unique_ptr<automation::ScriptRunner> runner;
};

GameApp::GameApp(Options options) : state_(std::make_unique<State>()) { state_->options = std::move(options); }

GameApp::~GameApp() {
  if (state_) {
    state_->runner.reset();
    state_->engine.reset();
  }
  Log::CloseFile();
}

namespace {

std::string ChooseDataDir(const Options& options) {
  if (options.dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(*options.dataDir, ec);
    if (ec) Log::Line("Cannot create data directory " + *options.dataDir + ": " + ec.message());
    return *options.dataDir;
  }
  return DefaultDataDir();
}

}  // namespace

int GameApp::Run() {
  State& s = *state_;
  const Options& o = s.options;
  s.dataDir = ChooseDataDir(o);
  if (!s.dataDir.empty()) Log::OpenFile(s.dataDir + "/mudlark.log");
  Log::Line("Mudlark starting" + std::string(o.headless ? " (headless)" : ""));

  s.store = s.dataDir.empty() ? Store::InMemory() : Store::Open(s.dataDir);
  s.engine = std::make_unique<Engine>();
  Engine& engine = *s.engine;
  if (o.seed) engine.random().Seed(*o.seed);

  audio::AudioDevice::Options audioOptions;
  audioOptions.forceSilent = o.headless;
  s.audio = std::make_unique<audio::AudioDevice>(audioOptions);

  engine.SetService<Store>(s.store.get());
  engine.SetService<audio::AudioDevice>(s.audio.get());
  engine.SetService<input::InputState>(&s.input);

  scenes::SceneContext context;
  context.dataDir = s.dataDir;
  context.headless = o.headless;
  scenes::RegisterScenes(engine, context);

  if (o.scriptPath) {
    AutomationServices services;
    services.engine = &engine;
    services.store = s.store.get();
    services.input = &s.input;
    services.audio = s.audio.get();
    s.bridge = std::make_unique<AutomationBridge>(std::move(services));
    s.runner = std::make_unique<automation::ScriptRunner>(automation::LoadScriptFile(*o.scriptPath), *s.bridge);
    if (s.runner->status() == automation::RunStatus::Failed) {
      std::fprintf(stderr, "%s\n", s.runner->failure().c_str());
      return 1;
    }
  }

  if (o.scene) {
    if (engine.BuildIndexOf(*o.scene) < 0) {
      std::fprintf(stderr, "mudlark: no scene named '%s'\n", o.scene->c_str());
      return 2;
    }
    engine.LoadScene(*o.scene);
  } else {
    engine.LoadScene(0);
  }

  const double frameSeconds = 1.0 / std::max(1, o.fps);
  int exitCode = 0;
  while (!engine.quitRequested()) {
    engine.Frame(frameSeconds);
    s.audio->Update();
    s.input.BeginFrame();
    if (s.runner) {
      const auto status = s.runner->Tick();
      if (status != automation::RunStatus::Running) {
        exitCode = s.runner->ExitCode();  // the runner has logged any failure
        break;
      }
    }
  }
  Log::Line("Mudlark quitting");
  return exitCode;
}

}  // namespace mud::app
