// A replay re-run: the race scene of the replay's level built in an engine of its own, headless, the clocks put
// where the recorded run found them, then every recorded frame played with its length, the keys the race read
// and the operations called before it, the player's car driven by the recorded controls. The re-run's own
// recorder takes the same keyframes and final hash, so checking a replay is comparing the two; the viewer and
// the ghost sample the re-run's cars as it goes. Any thread may run one (each thread has its own static
// instances); it never touches the engine of the game that asked for it.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "game/replay/replay_file.h"
#include "game/replay/step_probe.h"
#include "scenes/race_scene.h"
#include "scenes/scene_catalogue.h"

namespace game::replay {
class RunRecorder;
}

namespace scenes {

// Where a re-run finds what the run was driven on: `assetsDir` (the built-in levels, the cars), and the
// player's own levels (`customLevelsDir`, and `dailyDir` for a day's track not yet kept among them). The rest
// of a SceneContext is not read.
using ReplayPlaces = SceneContext;

// The level a replay names ("3", "custom:my track"), where this game would read it from; nullopt, with
// `why`, when the name is not a level's or its file is not there.
std::optional<RaceLevelSource> ReplayLevelSource(const std::string& level, const ReplayPlaces& places, std::string& why);

// Why this game cannot re-run the replay, in one line, or "" when it can: another rules version or step rate,
// a level it does not have, a level or car whose file differs from the one the run was driven on.
std::string RefusalOf(const game::replay::Header& header, const ReplayPlaces& places);

class ReplaySim {
public:
  // Called at every physics step of the re-run with the race as the steps before left it (the viewer samples
  // the cars here); game::replay::StepProbe calls it.
  using StepProbe = game::replay::StepProbe::Look;

  ReplaySim(game::replay::Replay replay, ReplayPlaces places, StepProbe probe = {});
  ~ReplaySim();
  ReplaySim(const ReplaySim&) = delete;
  ReplaySim& operator=(const ReplaySim&) = delete;

  // Builds the level's race scene; false, with `error`, when it cannot be built.
  bool Start(std::string& error);
  // Plays up to `frames` more recorded frames; false once none are left or the re-run's race is decided.
  bool Play(uint64_t frames);
  // Plays to the end.
  void PlayAll() {
    while (Play(4096)) {
    }
  }
  bool done() const;
  uint64_t framesPlayed() const { return framesPlayed_; }
  const game::replay::Replay& replay() const { return replay_; }
  // The re-run's own recording (null before Start).
  const game::replay::RunRecorder* recorder() const;
  mud::Engine* engine() { return engine_.get(); }

private:
  struct Services;
  void PlayFrame(const game::replay::FrameRun& run, size_t firstOperation);

  game::replay::Replay replay_;
  ReplayPlaces places_;
  StepProbe probe_;
  std::unique_ptr<Services> services_;
  std::unique_ptr<mud::Engine> engine_;
  size_t run_ = 0;         // frame run being played
  uint32_t inRun_ = 0;     // frames of it played
  size_t operation_ = 0;   // the next operation of the replay's list
  uint64_t framesPlayed_ = 0;
};

struct Verdict {
  enum class Kind { kVerified, kMismatch, kRefused };
  Kind kind = Kind::kRefused;
  uint32_t step = 0;    // kMismatch: the first step at which the re-run was found to differ
  std::string line;     // what the command line prints
  int ExitCode() const { return kind == Kind::kVerified ? 0 : kind == Kind::kMismatch ? 1 : 2; }
};

// Compares a re-run's recording with the replay it re-ran (keyframes first, then the outcome and the hash).
Verdict Compare(const game::replay::Replay& recorded, const game::replay::Replay& rerun, bool rerunFinished);
// Reads, checks and re-runs a replay's bytes: "VERIFIED <time> <level> <mode>", "MISMATCH at step N", or one
// line naming what is wrong with the file.
Verdict VerifyReplay(std::string_view bytes, const ReplayPlaces& places);

}  // namespace scenes
