#include "app/game_app.h"

#include <chrono>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <iostream>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "app/automation_bridge.h"
#include "app/demo_race.h"
#include "engine/audio/audio.h"
#include "engine/audio/clip_cache.h"
#include "engine/audio/synth.h"
#include "engine/automation/script_runner.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "engine/input/input_state.h"
#include "engine/input/sdl_input_backend.h"
#include "engine/platform/display_settings.h"
#include "engine/platform/screen_sleep.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/vibration.h"
#include "engine/platform/window.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_draw_list.h"
#include "engine/store/data_dir.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "engine/view/camera_settings.h"
#include "engine/view/camera_shake.h"
#include "engine/view/graphics_settings.h"
#include "engine/view/scene_renderer.h"
#include "app/tools/level_tool_processes.h"
#include "app/tools/new_level.h"
#include "app/tools/soak_bench.h"
#include "app/tools/validate_levels.h"
#include "engine/core/file_io.h"
#include "game/menus/custom_level_catalogue.h"
#include "game/replay/replay_library.h"
#include "game/settings/stored_settings.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/ads/house_ad_client.h"
#include "packages/consent/ui_consent_dialogs.h"
#include "packages/toast/open_link.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/autopilot.h"
#include "packages/analytics/analytics_client.h"
#include "game/levels/custom_levels.h"
#include "game/levels/level_loader.h"
#include "scenes/house_ad_cards.h"
#include "game/menus/house_ad_landing.h"
#include "scenes/race_scene.h"
#include "scenes/replay_sim.h"
#include "scenes/scene_catalogue.h"

namespace mud::app {

namespace {

// Of each loading frame, what warming the next scene may take: the bar keeps moving and no frame runs long.
constexpr double kWarmupSecondsPerFrame = 0.012;

// A demo race that has not finished in this much simulated time is reported as unfinished.
constexpr double kDemoLimitSeconds = 600.0;

std::string ChooseDataDir(const Options& options) {
  if (options.dataDir) {
    std::error_code ec;
    std::filesystem::create_directories(*options.dataDir, ec);
    if (ec) Log::Line("Cannot create data directory " + PrintableText(*options.dataDir) + ": " + ec.message());
    return *options.dataDir;
  }
  return DefaultDataDir();
}

}  // namespace

struct GameApp::State {
  Options options;
  std::string dataDir;   // progress (the store)
  std::string stateDir;  // the log and the analytics events
  std::unique_ptr<DataDirLock> dataDirLock;
  std::unique_ptr<Store> store;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<audio::AudioDevice> audio;
  input::InputState input;
  Vibration vibration;
  view::GraphicsSettings graphics;
  DisplaySettings display;
  view::CameraSettings camera;
  analytics::AnalyticsClient analytics;
  uint64_t seed = 0;  // the session's random seed
  ads::HouseAdProfile adProfile;
  std::future<std::array<audio::Pcm, audio::kSoundCount>> synthesizedSounds;  // made while the start goes on
  audio::SoundBank sounds;
  std::unique_ptr<audio::ClipCache> clips;  // goes before the device (declared after it)
  touch::TouchControls touch;
  std::unique_ptr<ads::HouseAdClient> ads;
  ads::RecordingMediatedNetwork mediatedNetwork;
  std::unique_ptr<consent::UiConsentDialogs> consentDialogs;
  std::unique_ptr<game::CustomLevelCatalogue> customLevels;  // the game's loop only; before the engine goes
  std::string levelToolProgram;
  view::CameraShake shake{&camera};  // the rumble's stand-in
  scenes::SceneContext sceneContext;  // as the scenes were registered with
  // Replays are written and checked here, beside the frame loop. It goes first when the game quits, after
  // finishing what it was handed, so every run that reached its result is on the disk.
  std::unique_ptr<WorkQueue> work = std::make_unique<WorkQueue>();
  std::unique_ptr<AutomationBridge> bridge;
  std::unique_ptr<automation::ScriptRunner> runner;
  // Windowed only.
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<input::SdlInputBackend> sdlInput;
  std::unique_ptr<view::SceneRenderer> sceneRenderer;
  std::unique_ptr<FontSet> fonts;
  std::unique_ptr<UiDrawList> uiDrawList;
  ui::UiSystem ui;
  FrameDescription frame;
  bool windowed = false;
  bool rendered = false;
  bool framePending = false;  // drawn, not yet shown (see Render)
  bool wantAutopilot = false;
  bool autopilotApplied = false;  // for the current race scene
  bool sceneJustActivated = false;
  std::chrono::steady_clock::time_point loopStart;  // the window's clock, in ticks of 1/10000 s
  int64_t loopTicks = 0;
  // The window mode the command line asked for wins over the stored one for this run.
  bool windowModeFromCommandLine = false;
  std::function<bool(const FrameView&)> frameHook;
};

GameApp::GameApp(Options options) : state_(std::make_unique<State>()) { state_->options = std::move(options); }

void GameApp::SetFrameHook(std::function<bool(const FrameView&)> hook) { state_->frameHook = std::move(hook); }

void GameApp::SetLevelToolProgram(std::string path) { state_->levelToolProgram = std::move(path); }

GameApp::~GameApp() {
  if (state_) {
    state_->work.reset();
    state_->runner.reset();
    state_->engine.reset();
    state_->customLevels.reset();
    state_->sceneRenderer.reset();
    state_->renderer.reset();
    state_->window.reset();
    // Closing the store is its last try at changes a full disk held back; what it cannot save it says in
    // the log, so the log must still be open.
    state_->store.reset();
  }
  Log::CloseFile();
}

bool GameApp::OpenWindow() {
  State& s = *state_;
  WindowOptions wo;
  wo.widthPx = s.options.window.width;
  wo.heightPx = s.options.window.height;
  wo.fullscreen = s.options.fullscreen;
  std::string error;
  // Finding and reading the fonts takes as long as the rest of the window's start: done meanwhile.
  auto fonts = std::async(std::launch::async, FontSet::LoadDefault);
  s.window = Window::Create(wo, &error);
  if (!s.window) {
    Log::Line("No window: " + error);
    return false;
  }
  s.renderer = Renderer::Create(&error);
  if (!s.renderer) {
    Log::Line("No renderer: " + error);
    s.window.reset();
    return false;
  }
  Log::Line("Window open: " + s.window->GlDescription());
  s.sdlInput = std::make_unique<input::SdlInputBackend>();
  s.sceneRenderer = std::make_unique<view::SceneRenderer>(*s.renderer);
  s.fonts = fonts.get();
  s.uiDrawList = std::make_unique<UiDrawList>(s.fonts.get());
  s.ui.SetFonts(s.fonts.get());
  s.vibration.SetRumble([&s](float strength, float seconds) { return s.sdlInput && s.sdlInput->Rumble(strength, seconds); });
  SetKeepScreenAwake(true);
  return true;
}

void GameApp::Render() {
  State& s = *state_;
  const glm::ivec2 size = s.window->DrawableSize();
  if (s.renderer->Quality() != s.graphics.qualityLevel) s.renderer->SetQuality(s.graphics.qualityLevel);
  if (s.renderer->BloomEnabled() != s.graphics.bloomEnabled) s.renderer->SetBloomEnabled(s.graphics.bloomEnabled);
  if (s.renderer->ResolutionScale() != s.graphics.resolutionScale) s.renderer->SetResolutionScale(s.graphics.resolutionScale);
  s.uiDrawList->Clear(glm::vec2(size));
  s.ui.Emit(*s.uiDrawList);
  s.sceneRenderer->BuildFrame(*s.engine, size, s.uiDrawList.get(), s.frame);
  // The last frame is shown only now, just before this one is drawn: its pixels were being filled in (by a
  // software rasteriser's threads) while this frame's game step and draw list were worked out, instead of the
  // two taking turns. A screenshot, taken after a frame is drawn, reads the frame it belongs to.
  if (std::exchange(s.framePending, false)) s.window->SwapBuffers();
  s.renderer->Render(s.frame, size);
  s.renderer->Flush();
  s.framePending = true;
  s.rendered = true;
}

void GameApp::ApplyDisplaySettings() {
  State& s = *state_;
  if (!s.window) return;
  if (!s.windowModeFromCommandLine && s.window->Mode() != s.display.windowMode && !s.window->SetMode(s.display.windowMode)) {
    // Refused (some drivers have no fullscreen): the setting follows what the window really is.
    s.display.windowMode = s.window->Mode();
  }
  if (s.window->VsyncEnabled() != s.display.vsync && !s.window->SetVsync(s.display.vsync)) s.display.vsync = false;
}

void GameApp::SleepForFrameCap(std::chrono::steady_clock::time_point& now, std::chrono::steady_clock::time_point last) {
  const int cap = state_->display.frameRateCapFps;
  if (cap <= 0) return;
  const auto minFrame = std::chrono::duration<double>(1.0 / cap);
  if (now - last < minFrame) {
    std::this_thread::sleep_for(minFrame - (now - last));
    now = std::chrono::steady_clock::now();
  }
}

bool GameApp::TryAutopilot() {
  std::string error;
  return vehicle::SetPlayerAutopilot(*state_->engine, true, error);
}

int GameApp::RunBench(const std::string& name) {
  State& s = *state_;
  if (name == "soak") return RunSoak(s.options.benchRuns.value_or(kDefaultSoakRaces));
  if (name != "race") {
    std::fprintf(stderr, "mudlark: unknown benchmark '%s' (known: race, soak N)\n", name.c_str());
    return 2;
  }
  // Whole races as the game runs them: scene build, the player's car on autopilot and the opponents
  // (multiplayer), every rule and trigger; nothing drawn. The figure is simulated seconds per wall second.
  s.analytics.Initialise(s.stateDir);
  std::printf("%-9s %-12s %9s %9s %9s %9s %13s\n", "level", "outcome", "race s", "sim s", "wall s", "build s",
              "race speed-up");
  for (int level : {1, 5, 10}) {
    s.store->SetInt(game::keys::kMode, 1);
    s.store->SetInt(game::keys::kLevel, level);
    s.store->SetInt(game::keys::kSelectedVehicle, 1);
    s.engine->LoadScene("Level " + std::to_string(level));
    const RaceSummary r =
        RunRaceToOutcome(*s.engine, *s.store, 1.0 / std::max(1, s.options.fps), kDemoLimitSeconds, [&] { return TryAutopilot(); });
    std::printf("%-9s %-12s %9.1f %9.1f %9.2f %9.2f %12.0fx\n", ("Level " + std::to_string(level)).c_str(),
                r.outcome.c_str(), r.raceSeconds, r.virtualSeconds, r.wallSeconds, r.loadWallSeconds, r.raceSpeedup);
  }
  return 0;
}

int GameApp::RunSoak(int races) {
  State& s = *state_;
  Engine& engine = *s.engine;
  // The player's way in: past the first start's terms and the name dialog, every free level open.
  s.store->SetInt(game::keys::kNameSet, 1);
  s.store->SetInt(game::keys::kUnlockedSingleLevel, game::scene_names::kNumberOfLevels);
  s.wantAutopilot = true;
  engine.LoadScene(0);
  const double frameSeconds = 1.0 / std::max(1, s.options.fps);
  const std::string termsAccept = std::string(consent::kTermsDialogName) + "/" + consent::kAcceptButtonName;
  auto find = [&engine](const std::string& path) { return engine.Find(path); };
  SoakHooks hooks;
  // The frame as the game's loop runs it headless: UI routing, controls, the engine, the autopilot.
  hooks.frame = [&] {
    s.ui.Update(engine, s.input, glm::vec2(1920, 1080));
    s.touch.Update(s.input, static_cast<float>(frameSeconds), glm::vec2(1920, 1080));
    engine.Frame(frameSeconds);
    if (s.wantAutopilot && !s.autopilotApplied) s.autopilotApplied = TryAutopilot();
    s.input.BeginFrame();
    if (Object* accept = find(termsAccept); accept && accept->activeInHierarchy())
      if (auto* button = accept->GetComponent<ui::Button>()) button->Click();
  };
  hooks.click = [&](const std::string& path) {
    Object* o = find(path);
    auto* button = o && o->activeInHierarchy() ? o->GetComponent<ui::Button>() : nullptr;
    if (!button || !button->interactable) return false;
    button->Click();
    return true;
  };
  hooks.shown = [&](const std::string& path) {
    const Object* o = find(path);
    return o && o->activeInHierarchy();
  };
  hooks.sceneName = [&engine] { return engine.activeScene() ? engine.activeScene()->name() : std::string(); };
  hooks.virtualSeconds = [&engine] { return engine.time().unscaledTime(); };
  return RunSoakBench(hooks, races, stdout);
}

namespace {

// The demo, the benchmarks and the level tools play races of their own: they must not touch the player's
// progress, records or replays (nor wait for the copy of the game the player has open) unless a data
// directory was given.
bool RacesOnAThrowAwayStore(const Options& o) {
  return (o.demo || o.bench || o.validateLevels || o.newLevelSeed) && !o.dataDir;
}

}  // namespace

std::optional<int> GameApp::OpenSaves() {
  State& s = *state_;
  const Options& o = s.options;
  s.dataDir = ChooseDataDir(o);
  // --data-dir keeps everything in one place; otherwise the log and events go where XDG keeps state.
  s.stateDir = o.dataDir ? s.dataDir : DefaultStateDir();
  if (!s.stateDir.empty()) Log::OpenFile(s.stateDir + "/mudlark.log");
  Log::Line("Mudlark starting" + std::string(o.headless ? " (headless)" : ""));

  const bool throwAwayStore = RacesOnAThrowAwayStore(o);
  if (!throwAwayStore && !s.dataDir.empty()) {
    std::string detail;
    const std::string shownDir = PrintableText(s.dataDir);
    switch (DataDirLock::Acquire(s.dataDir, s.dataDirLock, detail)) {
      case DataDirLock::Result::kAcquired:
        if (!detail.empty()) Log::Line("mudlark: " + detail);
        break;
      case DataDirLock::Result::kHeldByAnother:
        Log::Line("mudlark: another copy of the game (" + detail + ") is using " + shownDir +
                  "; close it first, or give this one its own --data-dir");
        return 1;
      case DataDirLock::Result::kNoDirectory:
        break;  // the store says it cannot keep anything there
      case DataDirLock::Result::kUnavailable:
        // Unlocked, a second copy would write over this one's progress: none of them may run there.
        Log::Line("mudlark: cannot lock " + shownDir + " (" + detail +
                  "); two copies on it would write over each other's progress, so this one stops: give it its "
                  "own --data-dir");
        return 1;
    }
  }
  // The sounds are pure work that nothing needs before the first menu: made beside the store and the window.
  s.synthesizedSounds = std::async(std::launch::async, audio::SynthesizeAll);
  s.store = s.dataDir.empty() || throwAwayStore ? Store::InMemory() : Store::Open(s.dataDir);
  return std::nullopt;
}

std::optional<int> GameApp::ReadAdProfile() {
  State& s = *state_;
  const Options& o = s.options;
  // The offline ad client's behaviour; a profile that cannot be read stops the start, as a bad flag does.
  s.adProfile = ads::HouseAdProfile::Default();
  if (o.ads && *o.ads == "none") {
    s.adProfile = ads::HouseAdProfile::NeverFills();
  } else if (o.ads) {
    std::string error;
    if (!ads::LoadHouseAdProfile(*o.ads, s.adProfile, error)) {
      std::fprintf(stderr, "mudlark: --ads %s\n", PrintableText(error).c_str());
      return 2;
    }
  }
  return std::nullopt;
}

void GameApp::CreateEngine() {
  State& s = *state_;
  s.engine = std::make_unique<Engine>();
  // A fresh sequence every session; the seed is logged so any run can be repeated with --seed.
  const Options& o = s.options;
  s.seed = o.seed ? *o.seed : (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  s.engine->random().Seed(s.seed);
  Log::Line("Random seed " + std::to_string(s.seed));
}

std::optional<int> GameApp::OpenOutputs() {
  State& s = *state_;
  const Options& o = s.options;
  Engine& engine = *s.engine;
  s.windowed = !o.headless && OpenWindow();
  if (!o.headless && !s.windowed) {
    std::fprintf(stderr, "mudlark: cannot open a window; use --headless to run without one\n");
    return 1;
  }
  if (s.windowed) {
    // A scene loading behind the bar gets its meshes onto the GPU and its glyphs into the atlas a slice per
    // frame, so it goes live with nothing left to make and its first frame is an ordinary one.
    engine.SetWarmup([&s](Scene& loading) {
      const auto start = std::chrono::steady_clock::now();
      if (!s.sceneRenderer->Prepare(loading, kWarmupSecondsPerFrame)) return false;
      const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      return s.ui.PrepareGlyphs(loading, kWarmupSecondsPerFrame - spent);
    });
  }
  if (o.headless) {
    // Nothing is drawn: the camera's chase, the labels over the cars and the map's markers need not move.
    engine.SetNothingDrawn(true);
    // Headless runs never start programs: a URL is logged and dropped.
    SetUrlLauncher([](const std::vector<std::string>& argv) {
      Log::Line("headless: not opening " + (argv.size() > 1 ? argv[1] : std::string()));
      return true;
    });
  }
  audio::AudioDevice::Options audioOptions;
  audioOptions.forceSilent = o.headless;
  s.audio = std::make_unique<audio::AudioDevice>(audioOptions);
  // The rumble's stand-in is a shake, which leaves itself out for a player who asked for less motion.
  s.vibration.SetCameraShake([&s](float strength, float seconds) { s.shake.Start(strength, seconds); });
  return std::nullopt;
}

void GameApp::RegisterServices() {
  State& s = *state_;
  Engine& engine = *s.engine;
  engine.SetService<Store>(s.store.get());
  engine.SetService<audio::AudioDevice>(s.audio.get());
  // Synthesised once per run, so no scene pays for it when it starts.
  s.sounds = audio::LoadSoundBank(*s.audio, s.synthesizedSounds.get());
  engine.SetService<audio::SoundBank>(&s.sounds);
  s.clips = std::make_unique<audio::ClipCache>(*s.audio);
  engine.SetService<audio::ClipCache>(s.clips.get());
  engine.SetService<input::InputState>(&s.input);
  engine.SetService<Vibration>(&s.vibration);
  engine.SetService<ui::UiSystem>(&s.ui);
  engine.SetService<view::GraphicsSettings>(&s.graphics);
  engine.SetService<DisplaySettings>(&s.display);
  engine.SetService<view::CameraSettings>(&s.camera);
  engine.SetService<analytics::AnalyticsClient>(&s.analytics);
  engine.SetService<touch::TouchControls>(&s.touch);
  engine.SetService<WorkQueue>(s.work.get());
  // Ads are drawn over every scene from the surviving one. Their draws come from the session's seed (so a logged
  // seed repeats them too) on a generator of their own, so ads never shift the race's draws.
  s.ads = std::make_unique<ads::HouseAdClient>(engine, s.adProfile, s.seed,
                                               [] { return scenes::LoadHouseAdCards(scenes::DefaultAssetsDir()); });
  engine.SetService<ads::AdClient>(s.ads.get());
  // What the cards may offer and where their calls to action lead are the game's own rules.
  s.ads->SetCardRules(game::LinkHouseAds(engine));
  engine.SetService<ads::MediatedNetwork>(&s.mediatedNetwork);
  s.consentDialogs = std::make_unique<consent::UiConsentDialogs>(engine, s.store.get());
  // The terms and privacy links say so, with the address, when no browser takes the page.
  s.consentDialogs->SetLinkOpener([&engine](const std::string& url) { toast::OpenLink(engine, url); });
  engine.SetService<consent::ConsentDialogs>(s.consentDialogs.get());
  s.analytics.SetClock([&engine] { return engine.time().unscaledTime(); });
  // The player's settings hold from the first frame (the settings panel changes them later).
  game::ApplyStoredSettings(engine);
  s.windowModeFromCommandLine = s.options.fullscreen || s.options.windowGiven;
}

void GameApp::RegisterGameScenes() {
  State& s = *state_;
  Engine& engine = *s.engine;
  scenes::SceneContext context;
  context.stateDir = s.stateDir;
  context.headless = s.options.headless;
  context.assetsDir = scenes::DefaultAssetsDir();
  if (!s.dataDir.empty()) {
    context.customLevelsDir = s.dataDir + "/levels";
    context.dailyDir = s.dataDir + "/daily";
  }
  // Races on a throw-away store keep no replays either.
  if (!s.dataDir.empty() && !RacesOnAThrowAwayStore(s.options)) context.replaysDir = s.dataDir + "/replays";
  if (s.options.ghost) context.ghostFile = *s.options.ghost;
  s.sceneContext = context;
  scenes::RegisterScenes(engine, context);
  engine.SetFallbackScene(std::string(game::scene_names::kHome));
  s.wantAutopilot = s.options.autopilot;
  // Each new race scene needs the autopilot put on its own car again.
  // A scene that became active at the end of this frame has not run its start steps yet: drawing it now
  // would flash its built-in layout for one frame, so the previous picture stays up one frame longer.
  engine.sceneActivated.Add([&s](Scene&) {
    s.autopilotApplied = false;
    s.sceneJustActivated = true;
  });
}

std::optional<int> GameApp::StartScript() {
  State& s = *state_;
  AutomationServices services;
  services.engine = s.engine.get();
  services.store = s.store.get();
  services.input = &s.input;
  services.audio = s.audio.get();
  services.setAutopilot = [&s](bool on, std::string& error) {
    s.wantAutopilot = on;
    if (!on) {
      s.autopilotApplied = false;
      return vehicle::SetPlayerAutopilot(*s.engine, false, error);
    }
    s.autopilotApplied = vehicle::SetPlayerAutopilot(*s.engine, true, error);
    // Right after a load the race has not chosen its car yet: the autopilot takes it as soon as it does.
    if (!s.autopilotApplied) Log::Line("autopilot waits for a player car: " + error);
    error.clear();
    return true;
  };
  services.eventSent = [&s](const std::string& name) { return s.analytics.WasSent(name); };
  // A script's load can skip the splash, where analytics starts; started here, such a run still writes
  // its design events to events.jsonl as a player's run does, not to memory only.
  services.beforeSceneLoad = [&s] {
    if (!s.analytics.initialised()) s.analytics.Initialise(s.stateDir);
  };
  if (s.windowed) {
    services.screenshot = [&s](const std::string& path, std::string& error) {
      if (!s.rendered) {
        error = "no frame drawn yet";
        return false;
      }
      if (!s.renderer->SavePng(path)) {
        error = "could not write " + path;
        return false;
      }
      return true;
    };
  }
  s.bridge = std::make_unique<AutomationBridge>(std::move(services));
  s.runner = std::make_unique<automation::ScriptRunner>(automation::LoadScriptFile(*s.options.scriptPath), *s.bridge);
  if (s.runner->status() == automation::RunStatus::Failed) return 1;
  // Scripts written for the menu and the races get past the first-start terms as a player would; a
  // script that names the dialog drives it itself.
  if (!s.runner->NamesObject(consent::kTermsDialogName))
    s.runner->AddStandingClick(std::string(consent::kTermsDialogName) + "/" + consent::kAcceptButtonName,
                               "automation: accepted the terms of service for the player (the script does not "
                               "name TermsOfServiceDialog)");
  return std::nullopt;
}

namespace {

// The level files `--validate-levels PATH` names: the file, or every .json file of the folder in name order.
std::vector<std::string> LevelFilesAt(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    if (!fs::exists(path, ec)) error = "no file or folder " + path;
    return error.empty() ? std::vector<std::string>{path} : std::vector<std::string>{};
  }
  std::vector<std::string> files;
  for (const auto& f : game::levels::ListCustomLevels(path).files) files.push_back(f.path);
  if (files.empty()) error = "no .json files in " + path;
  return files;
}

}  // namespace

int GameApp::RunValidation() {
  State& s = *state_;
  mud::app::ValidationOptions validation;
  validation.assetsDir = scenes::DefaultAssetsDir();
  validation.frameSeconds = 1.0 / std::max(1, s.options.fps);
  s.analytics.Initialise(s.stateDir);
  if (!s.options.validatePath) {
    // The built-in levels also show the rivals at each difficulty, which must come in order.
    validation.difficultyTable = true;
    return mud::app::ValidateLevels(*s.engine, std::cout, validation) ? 0 : 1;
  }
  std::string error;
  const std::vector<std::string> files = LevelFilesAt(*s.options.validatePath, error);
  if (files.empty()) {
    std::fprintf(stderr, "mudlark: --validate-levels: %s\n", error.c_str());
    return 2;
  }
  // Each file is raced as the scene a custom level of that name would be, from wherever it is.
  std::vector<mud::app::LevelUnderTest> levels;
  for (const std::string& path : files) {
    mud::app::LevelUnderTest level;
    level.path = path;
    level.fileName = std::filesystem::path(path).filename().string();
    const std::string stem = std::filesystem::path(path).stem().string();
    scenes::RaceLevelSource source = scenes::CustomLevelSource(s.sceneContext, stem);
    source.path = path;
    source.sceneName = level.sceneName = "Custom " + stem;
    scenes::AddRaceScene(*s.engine, s.sceneContext, std::move(source));
    levels.push_back(std::move(level));
  }
  return mud::app::ValidateLevelSet(*s.engine, std::cout, validation, levels) ? 0 : 1;
}

int GameApp::RunNewLevel() {
  State& s = *state_;
  mud::app::NewLevelOptions options;
  options.seed = *s.options.newLevelSeed;
  options.theme = s.options.theme.value_or("");
  options.validation.assetsDir = scenes::DefaultAssetsDir();
  options.validation.frameSeconds = 1.0 / std::max(1, s.options.fps);
  options.outPath = s.options.outPath.value_or(s.sceneContext.customLevelsDir);
  if (options.outPath.empty()) {
    std::fprintf(stderr, "mudlark: --new-level: no data directory to put the level in; give --out FILE\n");
    return 2;
  }
  if (!s.options.outPath) {
    std::error_code ec;
    std::filesystem::create_directories(options.outPath, ec);
  }
  s.analytics.Initialise(s.stateDir);
  int candidates = 0;
  auto addScene = [&s, &candidates](const std::string& text, const std::string& fileName) {
    scenes::RaceLevelSource source;
    source.sceneName = "Candidate " + std::to_string(++candidates);
    source.path = fileName;
    source.text = text;
    source.customId = "candidate";
    source.badge = "NEW";
    scenes::AddRaceScene(*s.engine, s.sceneContext, source);
    return source.sceneName;
  };
  return mud::app::MakeNewLevel(*s.engine, std::cout, std::cerr, options, addScene);
}

int GameApp::RunDemo() {
  State& s = *state_;
  Engine& engine = *s.engine;
  s.store->SetInt(game::keys::kMode, 0);
  s.store->SetInt(game::keys::kLevel, 1);
  s.store->SetInt(game::keys::kSelectedVehicle, 1);
  if (engine.BuildIndexOf("Level 1") < 0) {
    std::fprintf(stderr, "mudlark: the demo needs the race scene \"Level 1\"\n");
    return 1;
  }
  engine.LoadScene("Level 1");
  const RaceSummary summary = RunRaceToOutcome(engine, *s.store, 1.0 / std::max(1, s.options.fps), kDemoLimitSeconds,
                                               [&] { return TryAutopilot(); });
  std::fputs(FormatSummary(summary).c_str(), stdout);
  return summary.outcome == "completed" ? 0 : 1;
}

void GameApp::OpenCustomLevels() {
  State& s = *state_;
  if (s.sceneContext.customLevelsDir.empty()) return;
  // A verdict holds for this version of the game and its cars: a change to either checks every file again.
  const std::string cars = mud::ReadRegularFile(s.sceneContext.assetsDir + "/cars.json", 1u << 20).text;
  char carsPrint[24];
  std::snprintf(carsPrint, sizeof carsPrint, "%016llx", static_cast<unsigned long long>(game::levels::FingerprintBytes(cars)));
  std::string version = VersionText();
  while (!version.empty() && version.back() == '\n') version.pop_back();
  const std::string toolsDir = (s.stateDir.empty() ? s.dataDir : s.stateDir) + "/level-tools";
  s.customLevels = std::make_unique<game::CustomLevelCatalogue>(
      s.sceneContext.customLevelsDir, s.sceneContext.dailyDir, toolsDir + "/check", version + " cars " + carsPrint,
      std::make_unique<LevelToolProcesses>(s.levelToolProgram, toolsDir));
  s.customLevels->SetStore(s.store.get());
  s.engine->SetService<game::CustomLevelCatalogue>(s.customLevels.get());
}

std::optional<int> GameApp::LoadFirstScene() {
  State& s = *state_;
  const Options& o = s.options;
  if (!o.scene) {
    s.engine->LoadScene(0);
    return std::nullopt;
  }
  if (s.engine->FindOrResolveScene(*o.scene) < 0) {
    std::fprintf(stderr, "mudlark: no scene named '%s'\n", o.scene->c_str());
    return 2;
  }
  s.engine->LoadScene(*o.scene);
  return std::nullopt;
}

bool GameApp::PollWindow(double& dt, std::chrono::steady_clock::time_point& last) {
  State& s = *state_;
  s.sdlInput->Poll(s.input);
  const auto& flags = s.sdlInput->Window();
  if (flags.quitRequested) return false;
  if (flags.resized) s.window->OnResized();
  if (flags.toggleFullscreen || s.input.KeyDown("F11")) {
    s.window->ToggleFullscreen();
    s.display.windowMode = s.window->Mode();
    s.windowModeFromCommandLine = false;
  }
  ApplyDisplaySettings();
  // A script keeps the virtual clock so its waits mean the same in a window as headless.
  auto now = std::chrono::steady_clock::now();
  // The player's cap; also what keeps a loop without vsync (some drivers refuse it) off a whole core.
  SleepForFrameCap(now, last);
  if (!s.runner && !s.frameHook) {
    // Counted in whole ten-thousandths of a second since the loop began (never drifting from the clock), so
    // a replay keeps a window's frame in a byte or two and gives the engine back the very same length.
    const auto ticks = static_cast<int64_t>(std::llround(std::chrono::duration<double>(now - s.loopStart).count() * 1e4));
    dt = static_cast<double>(ticks - s.loopTicks) / 1e4;
    s.loopTicks = ticks;
  }
  last = now;
  return true;
}

bool GameApp::RunFrame(double dt) {
  State& s = *state_;
  Engine& engine = *s.engine;
  // The UI routes this frame's pointer and keys first, so button handlers run before the frame's steps.
  const glm::vec2 uiSize = s.windowed ? glm::vec2(s.window->DrawableSize()) : glm::vec2(1920, 1080);
  if (s.windowed) s.ui.SetPointerScale(glm::vec2(s.window->PixelScale()));
  s.ui.Update(engine, s.input, uiSize);
  // Keyboard, gamepad and on-screen controls become the car's virtual axes for this frame.
  // Under a full-screen ad or a dialog the car and the race keys get nothing.
  static const input::InputState kNoInput;
  s.touch.Update(s.ui.HoldsControls() ? kNoInput : s.input, static_cast<float>(std::min(dt, 1.0 / 3.0)), uiSize);
  engine.Frame(dt);
  if (s.wantAutopilot && !s.autopilotApplied) s.autopilotApplied = TryAutopilot();
  s.shake.Apply(engine, static_cast<float>(engine.time().unscaledDeltaTime()));
  if (s.windowed && !std::exchange(s.sceneJustActivated, false)) Render();
  s.sceneJustActivated = false;
  s.audio->Update();
  return !s.frameHook || s.frameHook(FrameView{engine, s.ui, s.touch, s.input, s.window.get()});
}

int GameApp::RunFrames() {
  State& s = *state_;
  Engine& engine = *s.engine;
  int exitCode = 0;
  auto last = std::chrono::steady_clock::now();
  s.loopStart = last;
  s.loopTicks = 0;
  const double virtualFrame = 1.0 / std::max(1, s.options.fps);
  while (!engine.quitRequested()) {
    double dt = virtualFrame;
    if (s.windowed && !PollWindow(dt, last)) break;
    if (!RunFrame(dt)) break;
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
  if (exitCode == 0) exitCode = engine.quitExitCode();
  return exitCode;
}

int GameApp::RunVerifyReplay() {
  // A tool of its own: no store, no lock, no window; the re-run's race logs nothing to the terminal.
  const std::string& path = *state_->options.verifyReplay;
  Log::SetQuiet(true);
  std::string error;
  const std::optional<std::string> bytes = game::replay::ReplayLibrary::ReadBytes(path, error);
  // The player's own levels are read where the game keeps them (a run may be on one), never made.
  const Options& o = state_->options;
  const std::string dataDir = o.dataDir ? *o.dataDir : DefaultDataDir();
  scenes::ReplayPlaces places;
  places.assetsDir = scenes::DefaultAssetsDir();
  if (!dataDir.empty()) {
    places.customLevelsDir = dataDir + "/levels";
    places.dailyDir = dataDir + "/daily";
  }
  const scenes::Verdict verdict = bytes ? scenes::VerifyReplay(*bytes, places) : scenes::Verdict{};
  const std::string line = bytes ? verdict.line : "cannot read " + path + ": " + error;
  std::printf("%s\n", PrintableText(line).c_str());
  return bytes ? verdict.ExitCode() : 2;
}

int GameApp::Run() {
  const Options& o = state_->options;
  if (o.verifyReplay) return RunVerifyReplay();
  // The wiring, in order: each step may stop the start with an exit code.
  if (auto stop = OpenSaves()) return *stop;
  if (auto stop = ReadAdProfile()) return *stop;
  CreateEngine();
  if (auto stop = OpenOutputs()) return *stop;
  RegisterServices();
  RegisterGameScenes();
  if (o.scriptPath)
    if (auto stop = StartScript()) return *stop;

  // What this run is: a tool, the demo, or the game's loop from its first scene.
  if (o.bench) return RunBench(*o.bench);
  if (o.validateLevels) return RunValidation();
  if (o.newLevelSeed) return RunNewLevel();
  // Started past the splash (a chosen scene, the demo), analytics still starts before the first event.
  if (o.scene || o.demo) state_->analytics.Initialise(state_->stateDir);
  if (o.demo) return RunDemo();
  OpenCustomLevels();
  if (auto stop = LoadFirstScene()) return *stop;
  return RunFrames();
}

}  // namespace mud::app
