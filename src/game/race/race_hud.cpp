/*
 * Pulls race state through the race context in engine callbacks. The mode line is written once at
 * Start, the place and the gear are looked at frame by frame, and the confetti waits for
 * completion. The mode must be chosen before the mode line or the place is written, or mode()
 * asserts.
 */
#include "game/race/race_hud.h"

#include "engine/core/assert.h"
#include "engine/view/mesh_renderer.h"
#include "game/keys/store_keys.h"
#include "game/race/game_manager.h"
#include "game/race/race_standings.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void RacePositionText::Update() {
  mud::ui::Text* label = text.Get();
  const RaceStandings& field = race_.standings();
  if (!label) return;
  if (!race_.mode().ShowsPlace() || field.order().empty()) {
    // Only the label is cleared; position() goes on giving the last place worked out.
    label->text.clear();
    return;
  }
  position_ = field.PlayerPosition();
  label->text = "POS " + std::to_string(position_) + "/" + std::to_string(field.order().size());
}

void GearReadout::LateUpdate() {
  const GameManager& gm = race_.controller();
  auto* text = object().GetComponent<mud::ui::Text>();
  if (!text || !gm.isGameStarted || gm.isGamePaused || gm.isLevelCompleted || gm.isLevelFailed) return;
  const mud::Object* car = gm.activeCar.Get();
  const auto* controller = car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
  // Any gear that is not negative keeps the text the controller wrote.
  if (controller && controller->CurrentGear() < 0) text->text = kReverseText;
}

std::string ModeLine::LineFor(int mode, int opponents, float levelTimeSeconds) {
  if (mode == keys::kModeMultiPlayer) return "RACE  -  BEAT " + std::to_string(opponents) + " RIVALS TO THE LINE";
  if (mode == keys::kModeTimeTrial) {
    // Whole seconds, cut down: 65.9 gives 65, shown as 1:05.
    const int s = static_cast<int>(levelTimeSeconds);
    return "TIME TRIAL  -  " + std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) +
           "  +TIME AT CHECKPOINTS";
  }
  // Unlisted modes get this line too.
  return "FREE RIDE  -  REACH THE FINISH";
}

void ModeLine::Start() {
  mud::ui::Text* t = text.Get();
  MUD_ASSERT(t, "the race builder gives the mode line its text");
  if (t) t->text = LineFor(race_.mode().number(), opponents, levelTime);
}

void FinishConfetti::Update() {
  if (thrown_ || !race_.controller().isLevelCompleted) return;
  // Set before the emitter is looked up, so an object without one is tried only once.
  thrown_ = true;
  if (auto* fx = object().GetComponent<mud::view::ParticleEmitter>()) fx->Burst(burst);
}

}  // namespace game
