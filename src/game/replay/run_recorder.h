// The race's recorder: from the moment its race scene goes live to the end of the frame the race is decided
// in, it keeps what the run was made of (see replay_file.h): the clocks it started from, each frame's length,
// the keys the race read and the operations called between frames, the controls the player's driving input
// wrote each physics step, and a keyframe every second; then the outcome and the final state's hash. It is
// the race's one recording hook: one component fed each step and frame. Reads the race controller, the
// player's driving input, the touch controls, the UI system's back key and the window's focus; changes
// nothing in the race.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/replay/replay_file.h"

namespace game {
class GameManager;
class PlayerRun;
class RaceProgress;
}  // namespace game

namespace game::replay {

class RunRecorder : public mud::Component {
public:
  std::string_view TypeName() const override { return "RunRecorder"; }

  // ---- wired by the scene builder; the header fields it cannot know itself
  std::string levelId;
  uint64_t levelHash = 0;
  std::vector<uint64_t> carHashes;  // by car number - 1
  uint64_t seed = 0;
  std::string gameVersion;
  mud::Ref<PlayerRun> run;
  mud::Ref<RaceProgress> progress;
  // Called once, with the whole run, at the end of the frame the race was decided in. Not called for a run
  // longer than a replay may hold, nor for one left before its outcome.
  std::function<void(const Replay&)> onRecorded;

  bool finished() const { return finished_; }
  const Replay& replay() const { return replay_; }
  // Physics steps recorded so far.
  uint32_t steps() const { return steps_; }

protected:
  void Awake() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

private:
  void Finish();
  const GameManager* Controller() const;  // the race's, from its context
  bool TooLong();

  Replay replay_;
  std::vector<Operation> pendingOperations_;  // called since the last frame
  int journal_ = 0;
  uint64_t stepBase_ = 0;
  uint32_t steps_ = 0;
  bool finished_ = false;
  bool overflowed_ = false;
};

}  // namespace game::replay
