// The level tools as the running game uses them: another copy of this program, headless, with
// `--validate-levels FILE` to prove a custom level and `--new-level SEED --out DIR` to make one, read line by
// line for progress and for the reason a level fails. A separate process because a race needs the game's one
// race controller and its other static instances, and so a hostile file can take down only the copy that
// checks it; each runs under a time and memory limit. Depends on the platform's child processes.
#pragma once
#include <string>

#include "game/menus/custom_level_catalogue.h"

namespace mud::app {

class LevelToolProcesses : public game::LevelTools {
public:
  // `executable`: this program; `dataDir`: where the helper copies keep their own log and store.
  LevelToolProcesses(std::string executable, std::string dataDir) : executable_(std::move(executable)), dataDir_(std::move(dataDir)) {}

  Outcome Prove(const std::string& path, const Progress& progress, const std::atomic<bool>& cancel) override;
  Outcome Make(uint64_t seed, const std::string& out, const Progress& progress, const std::atomic<bool>& cancel) override;

  static constexpr double kProveSeconds = 180.0;
  static constexpr double kMakeSeconds = 900.0;

private:
  std::string executable_, dataDir_;
};

// What the validator's table says about a level, line by line: the first problem with its data, the races
// driven so far and the first one that did not pass ("time trial: unfinished"), as a player reads it.
struct ValidatorReading {
  std::string dataProblem;
  int races = 0;
  std::string raceProblem;
  void Read(const std::string& line);
  std::string Reason() const { return !dataProblem.empty() ? dataProblem : raceProblem; }
};

}  // namespace mud::app
