// A race as the headless game runs one, for the replay tests: the game's services, a frame exactly as the app
// runs it (the UI routes input, the touch controls read it, the engine steps), an asynchronous load of the race
// after the clocks have run a while (so a run never starts at a tidy zero), and ways to act as a player does
// (keys, buttons, the window's focus). The race's own recorder records it; the rig hands out its replay.
#pragma once
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/race/game_manager.h"
#include "game/replay/run_recorder.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/autopilot.h"
#include "scenes/scene_catalogue.h"
#include "support/race_services.h"

namespace mud::test {

class ReplayRig {
public:
  // `places`: what the race scenes are built with besides being headless (the assets, the player's own levels,
  // a replays folder to keep the runs in, a ghost file); the assets default to the game's.
  explicit ReplayRig(scenes::SceneContext places = {}) : context_(std::move(places)) {
    if (context_.assetsDir.empty()) context_.assetsDir = scenes::DefaultAssetsDir();
    context_.headless = true;
    engine = std::make_unique<Engine>();
    services.ProvideTo(*engine);
    engine->SetService<input::InputState>(&input);
    engine->SetService<touch::TouchControls>(&touch);
    engine->SetService<ui::UiSystem>(&ui);
    scenes::RegisterScenes(*engine, context_);
    engine->random().Seed(7);
  }
  ~ReplayRig() { engine.reset(); }

  // The menus' hand-over, then the scene loaded as a level button loads it, after `warmFrames` frames of
  // `warmDt` with nothing on (the clocks and the step remainder carry into the race).
  bool Enter(int level, int mode, int carNumber = 1, int warmFrames = 37, double warmDt = 1.0 / 53.0) {
    return EnterScene("Level " + std::to_string(level), level, mode, carNumber, warmFrames, warmDt);
  }
  // A scene by name ("Custom my track"); `level` is what the menus leave under "level".
  bool EnterScene(const std::string& scene, int level, int mode, int carNumber = 1, int warmFrames = 37,
                  double warmDt = 1.0 / 53.0) {
    services.ChooseRace(level, mode);
    services.store->SetInt(game::keys::kSelectedVehicle, carNumber);
    for (int i = 0; i < warmFrames; ++i) Frame(warmDt);
    engine->LoadScene(scene);
    for (int i = 0; i < 600 && (engine->IsLoading() || !game::GameManager::instance); ++i) Frame(warmDt);
    return game::GameManager::instance != nullptr;
  }

  // One frame as the app runs it.
  void Frame(double dt) {
    ui.Update(*engine, input, {1920, 1080});
    static const input::InputState kNoInput;
    touch.Update(ui.HoldsControls() ? kNoInput : input, static_cast<float>(std::min(dt, 1.0 / 3.0)), {1920, 1080});
    engine->Frame(dt);
    if (wantAutopilot && !autopilotOn) {
      std::string error;
      autopilotOn = vehicle::SetPlayerAutopilot(*engine, true, error);
    }
    input.BeginFrame();
  }

  // Presses a button of the race's UI as a click would; false when it is not there or not shown.
  bool Click(const std::string& path) {
    Object* o = engine->Find(path);
    auto* button = o && o->activeInHierarchy() ? o->GetComponent<ui::Button>() : nullptr;
    if (!button) return false;
    button->Click();
    return true;
  }

  game::replay::RunRecorder* Recorder() const { return engine->FindComponent<game::replay::RunRecorder>(); }
  bool Decided() const {
    const game::GameManager* gm = game::GameManager::instance;
    return gm && (gm->isLevelCompleted || gm->isLevelFailed);
  }
  const std::string& assetsDir() const { return context_.assetsDir; }
  // Where a re-run of the rig's races finds their levels.
  const scenes::SceneContext& places() const { return context_; }

  RaceServices services;
  input::InputState input;
  touch::TouchControls touch;
  ui::UiSystem ui;
  std::unique_ptr<Engine> engine;  // after the services it is given, so it goes first
  bool wantAutopilot = false;
  bool autopilotOn = false;

private:
  scenes::SceneContext context_;
};

}  // namespace mud::test
