// The player's run through one race: its time is the mode's race clock (physics steps, so exact to a step
// whatever the frame rate, and standing still while paused), it records the player car's pose every few steps,
// shows the race time on the HUD, and at the finish offers the run to the records and fills the result
// panel's own-time and best-time rows. Reads the race controller's state through the race context and
// changes none of it.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "game/race/best_run.h"
#include "game/race/race_context.h"

namespace game {

class PlayerRun : public mud::Component {
public:
  explicit PlayerRun(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "PlayerRun"; }

  // Wired by the scene builder. The texts it writes are the race screen's raceTimeText, yourTimeText and
  // bestTimeText (bestTimeText counts this run), and it shows newBestBadge when this run set the best.
  uint64_t levelVersion = 0;          // what the run was driven on (see RunVersions)
  std::vector<uint64_t> carVersions;  // by car number - 1
  RunLimits limits;                   // the level's bounds, and its time-trial clock's longest run

  // The longest run a record of this mode can hold on the level: the clock's limit in time trial.
  int MaxTimeMs(int mode) const;

  // Physics steps of racing so far: from the start, not while paused, up to the finish or the failure.
  int64_t raceSteps() const;
  double RaceSeconds() const;
  bool finished() const { return finished_; }
  bool setNewBest() const { return newBest_; }
  const GhostRecording& recording() const { return recording_; }

  uint64_t CarVersion(int carNumber) const;

protected:
  void FixedUpdate() override;
  void Update() override;

private:
  void Finish();

  RaceContext& race_;

  int64_t stepsSeen_ = 0;  // the clock's count at the last step looked at
  bool finished_ = false;
  bool newBest_ = false;
  GhostRecording recording_;
};

}  // namespace game
