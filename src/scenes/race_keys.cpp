#include "scenes/race_keys.h"

#include "engine/ui/ui_system.h"
#include "game/race/game_manager.h"
#include "packages/touchcontrols/touch_controls.h"

namespace scenes::race {

void RaceKeys::Update() {
  game::GameManager* gm = gameManager.Get();
  if (!gm) gm = game::GameManager::instance;
  if (!gm) return;
  const auto* touch = mud::touch::TouchControls::Of(engine());
  const auto* ui = mud::ui::UiSystem::Of(engine());
  const bool pauseKey = touch && touch->GetKeyDown(mud::touch::key::kPause);
  // Escape raises both; either one alone (pad Start, pad B) counts the same, once per press.
  const bool back = ui && ui->BackPressedThisFrame();
  if (gm->isGamePaused) {
    if (pauseKey || back) gm->ResumeButton();
  } else if (pauseKey) {
    gm->PauseButton();  // refused by the controller before the start and once the race is over
  }
}

RaceKeys* AddRaceKeys(mud::Scene& scene, game::GameManager* gameManager) {
  auto* keys = scene.CreateObject("RaceKeys")->AddComponent<RaceKeys>();
  keys->gameManager = gameManager;
  return keys;
}

}  // namespace scenes::race
