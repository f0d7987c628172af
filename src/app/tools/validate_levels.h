// The level validator behind `mudlark --headless --validate-levels [FILE|DIR]`: checks every level file and
// its generated ground, then loads each race scene in each game mode and lets the autopilot drive it,
// printing one row per level and mode (outcome, race time, margin). Needs an engine whose scene catalogue
// holds the levels' scenes ("Level 1".."Level 10", or those the caller added for its files); it swaps in a
// throw-away store while it runs so no progress is written. Whatever a level file holds, the validator
// prints its row: a failure while checking or driving one level is that level's INVALID row, never the end
// of the run. Depends on the game's levels and race rules.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "game/levels/level_checks.h"

namespace mud {
class Engine;
}

namespace mud::app {

struct ValidationOptions {
  std::string assetsDir;             // where levels/ and cars.json live
  std::vector<int> levels;           // empty: 1..10
  std::vector<int> modes{0, 1, 2};   // free, multiplayer, time trial
  double frameSeconds = 1.0 / 60.0;  // virtual frame
  double raceLimitSeconds = 420.0;   // virtual seconds before a race counts as unfinished
  double gapLimitSeconds = 60.0;     // how long to wait for the first opponent after the player's finish
  int carNumber = 1;                 // the garage car driven ("SelectedVehicle"): the first car by default
  int difficulty = 1;                // the rivals' difficulty the races are driven at (Normal)
  // After the races, the rivals' lead in race mode at Easy, Normal and Hard for every level, which must be
  // in that order (the player further ahead the easier the rivals). The built-in levels' check.
  bool difficultyTable = false;
};

// One level to validate: the file the data check reads and the scene that races it.
struct LevelUnderTest {
  std::string fileName;   // "level03.json", "my-track.json": as the table and the messages name it
  std::string sceneName;  // "Level 3", "Custom my-track"
  std::string path;       // the file, read for the data check
  std::string text;       // its bytes when it is not a file (a generated candidate); read instead of path
  int builtInNumber = 0;  // a built-in level's number, written under "level" for its races; 0 otherwise
};
// The built-in levels of options.levels (1..10 when empty).
std::vector<LevelUnderTest> BuiltInLevels(const ValidationOptions& options);

struct ValidationRow {
  int level = 0;
  int mode = 0;
  std::string outcome;       // "completed", "failed", "unfinished", "no scene"
  double raceSeconds = 0.0;  // scaled seconds from the start signal to the outcome
  // Time trial: seconds left on the clock. Multiplayer: seconds the first opponent finished after the player
  // (negative when it beat the player). Unset (NaN) in free mode or when unknown.
  double marginSeconds = 0.0;
  bool hasMargin = false;
  std::string note;
};

// Prints the data checks and the table for `levels`; true when every level's data is valid, the autopilot
// completes every level in every mode of options.modes, and (with options.difficultyTable) the race margins
// at Easy, Normal and Hard come in that order on every level.
bool ValidateLevelSet(mud::Engine& engine, std::ostream& out, const ValidationOptions& options,
                      const std::vector<LevelUnderTest>& levels);
// The same for the built-in levels.
bool ValidateLevels(mud::Engine& engine, std::ostream& out, const ValidationOptions& options);

// The data check alone: the file, its ground and its cars.
struct LevelDataCheck {
  std::vector<std::string> errors;  // every problem found, "FILE: FIELD: what"
  std::string name = "-";           // the level's name once read
  game::levels::LevelFigures figures;
  double milliseconds = 0;          // how long reading and laying it out took
};
LevelDataCheck CheckLevelData(const LevelUnderTest& level, const ValidationOptions& options);

// One race: load the level's scene in `mode`, autopilot on, run to the outcome.
ValidationRow DriveLevel(mud::Engine& engine, const LevelUnderTest& level, int mode, const ValidationOptions& options);
ValidationRow DriveLevel(mud::Engine& engine, int level, int mode, const ValidationOptions& options);
// A row that counts as passed: completed, and in multiplayer ahead of every opponent.
bool RowPassed(const ValidationRow& row);

// A level's race margins at each difficulty (as the race rows give them: + the player ahead), and whether
// they come in order, Easy above Normal above Hard. A margin that is not known because no rival came in
// within the wait counts as the largest.
struct DifficultyMargins {
  std::array<ValidationRow, 3> rows;  // easy, normal, hard
  bool Ordered() const;
};
DifficultyMargins DriveDifficulties(mud::Engine& engine, const LevelUnderTest& level, const ValidationOptions& options,
                                    const ValidationRow& normal);
const char* ModeName(int mode);  // "free", "multiplayer", "time-trial"

}  // namespace mud::app
