#include "game/race/ghost_car.h"

#include "game/race/game_manager.h"
#include "game/race/race_records.h"
#include "game/shell/prefs.h"
#include "game/shell/store_keys.h"

namespace game {

void GhostCar::Start() {
  const PlayerRun* clock = run.Get();
  if (mud::Object* body = ghostCar.Get()) body->SetActive(false);
  if (!clock || Prefs::GetInt(engine(), keys::kMode) != keys::kModeTimeTrial) return;
  ghost_ = RaceRecords::GhostFor(engine(), keys::kModeTimeTrial, Prefs::GetInt(engine(), keys::kLevel),
                                 clock->levelVersion, [clock](int car) { return clock->CarVersion(car); });
  if (ghost_ && dress)
    if (mud::Object* body = ghostCar.Get()) dress(*body, ghost_->carNumber);
}

void GhostCar::LateUpdate() {
  mud::Object* body = ghostCar.Get();
  const PlayerRun* clock = run.Get();
  const GameManager* gm = GameManager::instance;
  if (!body || !clock) return;
  std::optional<GhostPose> pose;
  // Paused, the clock stands and so does the ghost; once the race is decided it leaves the track.
  if (ghost_ && gm && gm->isGameStarted && !gm->isLevelCompleted && !gm->isLevelFailed)
    pose = ghost_->recording.PoseAt(static_cast<double>(clock->raceSteps()));
  driving_ = pose.has_value();
  if (body->activeSelf() != driving_) body->SetActive(driving_);
  if (!pose) return;
  body->transform().SetWorldPosition(pose->positionM);
  body->transform().SetWorldRotation(pose->rotation);
}

}  // namespace game
