#include "game/race/back_to_track.h"

#include "engine/core/log.h"
#include "game/race/game_manager.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

void BackToTrack::ListOperations(mud::OperationList& ops) {
  ops.Add("BackToTrackButton", [this] { BackToTrackButton(); });
}

void BackToTrack::BackToTrackButton() {
  GameManager* gm = GameManager::instance;
  RaceProgress* race = progress.Get();
  if (!gm || !race || !race->guide || !race->guide->Valid()) return;
  // The same window as the pause: not while the cars are held at the start, not once the race is decided,
  // not while it is being left.
  if (!gm->isGameStarted || gm->isLevelCompleted || gm->isLevelFailed || gm->isLeaving) return;
  mud::Object* car = gm->activeCar.Get();
  auto* controller = car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
  if (!controller) return;

  std::vector<glm::vec2> occupied;
  for (const mud::ObjectRef& ref : others) {
    const mud::Object* o = ref.Get();
    if (!o || !o->activeInHierarchy()) continue;
    const glm::vec3 p = o->transform().WorldPosition();
    occupied.push_back({p.x, p.z});
  }
  const TrackPlacement placed =
      race->guide->BackOnTrack(race->playerAtM(), race->offTrackM(), race->LastGatePassedAtM(), occupied);
  constexpr float kDegToRad = 3.14159265358979f / 180.0f;
  if (!controller->PlaceOnGround(placed.groundM, placed.headingDeg * kDegToRad)) {
    mud::Log::Line("BackToTrack: the car cannot be moved");
    return;
  }
  race->Relocate(placed.atM);
  last_ = placed;
  ++timesUsed_;
  if (gm->isGamePaused) gm->ResumeButton();
}

}  // namespace game
