#include "game/race/ghost_car.h"

#include "game/race/game_manager.h"
#include "game/race/race_records.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

void GhostCar::Start() {
  const PlayerRun* clock = &race_.run();
  mud::Object* body = race_.screen().ghostCar.Get();
  if (body) body->SetActive(false);
  const RaceMode& mode = race_.mode();
  if (!body || !mode.RacesTheBestRun()) return;
  ghost_ = RaceRecords::GhostFor(engine(), mode.number(), race_.controller().RecordsLevel(),
                                 clock->levelVersion, [clock](int car) { return clock->CarVersion(car); },
                                 clock->limits);
  if (ghost_ && dress) dress(*body, ghost_->carNumber);
}

void GhostCar::LateUpdate() {
  const PlayerRun* clock = &race_.run();
  const GameManager* gm = &race_.controller();
  mud::Object* body = gm->ghostCar.Get();
  if (!body) return;
  std::optional<GhostPose> pose;
  // Paused, the clock stands and so does the ghost; once the race is decided it leaves the track.
  if (ghost_ && gm->isGameStarted && !gm->isLevelCompleted && !gm->isLevelFailed)
    pose = ghost_->recording.PoseAt(static_cast<double>(clock->raceSteps()));
  driving_ = pose.has_value();
  if (body->activeSelf() != driving_) body->SetActive(driving_);
  if (!pose) return;
  body->transform().SetWorldPosition(pose->positionM);
  body->transform().SetWorldRotation(pose->rotation);
}

}  // namespace game
