// The headless demo: one free-mode race on level 1 driven by the autopilot, then a summary of what
// happened (outcome, race time, coins) and how fast the simulation ran. What ./run shows without a display.
#pragma once
#include <functional>
#include <string>

namespace mud {
class Engine;
class Store;
}  // namespace mud

namespace mud::app {

struct RaceSummary {
  std::string scene;
  std::string outcome;  // "completed", "failed" or "unfinished"
  double raceSeconds = 0;  // scaled seconds from the start signal to the outcome
  int earning = 0;
  int totalCoins = 0;
  double wallSeconds = 0;     // everything, scene build included
  double virtualSeconds = 0;
  double loadWallSeconds = 0; // building the race scene
  // Simulated seconds per wall second once the race scene is up (the racing itself).
  double raceSpeedup = 0;
};

// Runs frames of `frameSeconds` until the race in the active scene has an outcome (or the limit),
// calling `tryAutopilot` each frame until it returns true.
RaceSummary RunRaceToOutcome(Engine& engine, Store& store, double frameSeconds, double limitVirtualSeconds,
                             const std::function<bool()>& tryAutopilot);
std::string FormatSummary(const RaceSummary& summary);

}  // namespace mud::app
