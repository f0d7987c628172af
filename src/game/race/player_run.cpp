#include "game/race/player_run.h"

#include <cmath>

#include "engine/core/time.h"
#include "game/race/game_manager.h"
#include "game/race/race_records.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

namespace {

void SetText(const mud::Ref<mud::ui::Text>& text, std::string value) {
  if (mud::ui::Text* t = text.Get()) t->text = std::move(value);
}

}  // namespace

int64_t PlayerRun::raceSteps() const { return race_.mode().clock().steps(); }

double PlayerRun::RaceSeconds() const { return race_.mode().clock().Seconds(); }

uint64_t PlayerRun::CarVersion(int carNumber) const {
  // Car 1 reads element 0; a number outside the list gives 0 instead of reading past its end.
  return carNumber >= 1 && carNumber <= static_cast<int>(carVersions.size()) ? carVersions[carNumber - 1] : 0;
}

int PlayerRun::MaxTimeMs(int mode) const { return mode == keys::kModeTimeTrial ? limits.maxTimeMs : kMaxRunTimeMs; }

void PlayerRun::FixedUpdate() {
  const GameManager* gm = &race_.controller();
  if (finished_) return;
  // The finish is reported after the step that crossed the line, so that step has already been counted.
  if (gm->isLevelCompleted) {
    Finish();
    return;
  }
  // The controller counted this step on the mode's clock when it was one of racing: the pose is taken at
  // the start of every few such steps.
  const int64_t steps = race_.mode().clock().steps();
  if (steps == stepsSeen_) return;
  stepsSeen_ = steps;
  if ((steps - 1) % GhostRecording::kStepsPerSample == 0) {
    if (const mud::Object* car = gm->activeCar.Get()) {
      const mud::Transform& t = car->transform();
      recording_.Add({t.WorldPosition(), t.WorldRotation()});
    }
  }
}

void PlayerRun::Update() {
  const GameManager* gm = &race_.controller();
  if (gm->isLevelCompleted && !finished_) Finish();
  SetText(gm->raceTimeText, RaceTimeText(RaceSeconds()));
}

void PlayerRun::Finish() {
  finished_ = true;
  const GameManager* gm = &race_.controller();
  const int mode = race_.mode().number();
  const LevelRef level = gm->customLevelId.empty() ? LevelRef(gm->currentLevel) : LevelRef::Custom(gm->customLevelId);
  BestRun run;
  run.timeMs = static_cast<int>(std::llround(RaceSeconds() * 1000.0));
  run.carNumber = gm->currentCar;
  run.versions = {levelVersion, CarVersion(gm->currentCar)};
  // A recording cut off by its length limit would replay a ghost that stops halfway: keep the time only.
  if (!recording_.Full()) run.recording = recording_;
  // A run with a driving assist goes on the assisted board, beside the unassisted one, never over it.
  const RecordBoard board = race_.assists.AnyDriving() ? RecordBoard::Assisted : RecordBoard::Unassisted;
  newBest_ = RaceRecords::OfferCompletedRun(engine(), mode, level, run, MaxTimeMs(mode), board);
  SetText(gm->yourTimeText, RaceTimeText(run.timeMs / 1000.0));
  const std::optional<int> best = RaceRecords::BestTimeMs(engine(), mode, level, MaxTimeMs(mode), board);
  SetText(gm->bestTimeText, best ? RaceTimeText(*best / 1000.0) : std::string("-"));
  if (mud::Object* badge = gm->newBestBadge.Get()) badge->SetActive(newBest_);
}

}  // namespace game
