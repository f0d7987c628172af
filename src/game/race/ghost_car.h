// The time-trial ghost: the best run so far of this level, driven again pose by pose in step with the
// player's race clock as a see-through car. In time-trial mode only, and only when the stored best run was
// driven on today's version of its car and of the level; the race screen's `ghostCar` is shown while the
// ghost drives (from the start until its recording ends, while the race runs). Decides nothing about the race.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/engine.h"
#include "game/race/best_run.h"
#include "game/race/player_run.h"
#include "game/race/race_context.h"

namespace game {

class GhostCar : public mud::Component {
public:
  // The race clock the ghost keeps step with (and the versions it checks) is the race context's run.
  explicit GhostCar(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "GhostCar"; }

  // Builds the look of the recorded car under `ghostCar` (the run may be of another car than the player's).
  std::function<void(mud::Object& ghostCar, int carNumber)> dress;

  bool hasGhost() const { return ghost_.has_value(); }
  const BestRun* ghost() const { return ghost_ ? &*ghost_ : nullptr; }
  bool driving() const { return driving_; }

protected:
  void Start() override;
  void LateUpdate() override;

private:
  RaceContext& race_;
  std::optional<BestRun> ghost_;
  bool driving_ = false;
};

}  // namespace game
