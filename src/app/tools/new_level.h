// The level generator behind `mudlark --headless --new-level SEED [--theme NAME] [--out FILE]`: makes the
// seed's candidates in turn (game/levels/level_generator.h), checks each as the loader and the validator
// would, drives it in every mode with the autopilot, and writes the first that passes with a margin in
// each. The file is written whole or not at all (a hidden temporary beside it, then renamed). Progress goes
// to `out` a line per candidate; the last line names the file written. Depends on the validator.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "app/tools/validate_levels.h"

namespace mud {
class Engine;
}

namespace mud::app {

struct NewLevelOptions {
  uint64_t seed = 0;
  std::string theme;    // empty: the seed chooses
  std::string outPath;  // a file, or an existing folder to write <name>.json into
  int maxCandidates = 40;
  // What a candidate must beat by, beyond completing: the hardest built-in levels keep these margins.
  double minRaceLeadSeconds = 1.0;   // multiplayer: ahead of the first rival
  double minClockLeftSeconds = 3.0;  // time trial: left on the clock
  ValidationOptions validation;
};

// Adds a race scene for a candidate's bytes (named for messages `fileName`) and returns its scene name.
using CandidateSceneMaker = std::function<std::string(const std::string& text, const std::string& fileName)>;

// 0 when a level was written; 1 when no candidate passed; 2 for an unknown theme or an unusable --out, both
// found before any candidate is made.
int MakeNewLevel(mud::Engine& engine, std::ostream& out, std::ostream& err, const NewLevelOptions& options,
                 const CandidateSceneMaker& addScene);

// Why a level cannot be written at `outPath` (an --out naming a folder that is not there), or empty when it can.
std::string OutputPathProblem(const std::string& outPath);

// Where a level called `name` goes for --out `outPath`: the path itself, or a free NAME.json in a folder
// (NAME-2.json and so on when taken).
std::string ChooseOutputPath(const std::string& outPath, const std::string& slug);

}  // namespace mud::app
