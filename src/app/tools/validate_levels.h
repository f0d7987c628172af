// The level validator behind `mudlark --headless --validate-levels`: checks every level file and its
// generated ground, then loads each race scene in each game mode and lets the autopilot drive it, printing
// one row per level and mode (outcome, race time, margin). Needs an engine whose scene catalogue holds
// "Level 1".."Level 10"; it swaps in a throw-away store while it runs so no progress is written. Whatever a
// level file holds, the validator prints its row: a failure while checking or driving one level is that
// level's INVALID row, never the end of the run. Depends on the game's levels and race rules.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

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
};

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

// Prints the data checks and the table; true when every level's data is valid and the autopilot completes
// every level in free mode.
bool ValidateLevels(mud::Engine& engine, std::ostream& out, const ValidationOptions& options);
// One race: load level `level` in `mode`, autopilot on, run to the outcome.
ValidationRow DriveLevel(mud::Engine& engine, int level, int mode, const ValidationOptions& options);

}  // namespace mud::app
