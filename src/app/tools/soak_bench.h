// `--bench soak N`: N autopilot races one after another through the menus in one process, as a player
// plays an evening: Home, Play, the garage, the mode list, a level, the race to its result, Home again. It
// prints the memory the process holds at the start, its peak and at the end, and the wall time of the first
// and last ten races, so a leak or a slowdown across races shows. The game is reached only through hooks.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace mud::app {

// What the soak needs from the running game; the app fills these over its own frame loop and scenes.
struct SoakHooks {
  std::function<void()> frame;                          // one frame of the game, as its loop runs it
  std::function<bool(const std::string& path)> click;   // presses the button there, as a player's click
  std::function<bool(const std::string& path)> shown;   // the object is shown
  std::function<std::string()> sceneName;               // the active scene, "" while none
  std::function<double()> virtualSeconds;               // the game's unscaled clock
};

// Runs `races` races (free mode, levels 1..10 in turn; every level is open) and prints the figures to `out`.
// Returns 0, or 1 when a step did not happen within its time (the step is named).
int RunSoakBench(const SoakHooks& hooks, int races, std::FILE* out);

// The process's resident memory now and at its peak, in MiB (0 where the system does not say).
double ResidentMiB();
double PeakResidentMiB();

}  // namespace mud::app
