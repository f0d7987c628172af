// The race scene's guides, records and feedback, built beside the race screen: the minimap, gate count,
// race time and off-track sign on the HUD; back to the track, Settings and the Controls screen on the pause
// panel; the marker over the next gate; the time-trial ghost; sparks and dust for knocks; and the components
// behind them (RaceProgress, Minimap, PlayerRun, GhostCar, BackToTrack, ContactFeedback). Scene content only:
// the rules live in those components.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "game/levels/level_data.h"
#include "game/levels/level_layout.h"
#include "game/race/best_run.h"

namespace game {
class RaceContext;
class TrackGuide;
}

namespace scenes::race {

// How opaque the HUD's cards are (the map, the clock, the speed strip): the scene behind them shows only as a
// faint tint, so a tree or a gate never reads as part of what the card shows.
inline constexpr float kHudCardOpacity = 0.97f;

// Into the race UI's panels (found by name under the canvas), before the race screen is wired by name:
// the HUD's minimap, raceTimeText, gateCountText and offTrackSign; the pause panel's BackToTrackButton and
// its Settings and Controls screens. (The completion panel's yourTimeText, bestTimeText and newBestBadge are
// its rows, race_results.h.)
// `backToTrackKey` names the key the off-track sign suggests.
void BuildGuideWidgets(mud::Scene& scene, const std::string& backToTrackKey);

// The track as the guides read it: centre line, road heights, width, the grid's place, the checkpoints and
// the finish, and the stretches where back-to-track must not set a car down (ramps with their landings,
// fords).
std::shared_ptr<const game::TrackGuide> MakeTrackGuide(const game::levels::LevelData& level,
                                                       const game::levels::LevelLayout& layout);

struct GuideCars {
  std::vector<mud::Object*> playerCars;  // the garage's cars, in garage order
  std::vector<uint64_t> carVersions;     // their driving fingerprints, in the same order
  std::vector<mud::Object*> opponents;
  std::vector<glm::vec3> opponentColours;  // each opponent's body paint, for its dot on the map
  glm::vec3 ghostColour{0.55f, 0.85f, 1.0f};
  // Builds the look of garage car number n (from 1) under the ghost's body.
  std::function<void(mud::Object& body, int carNumber)> dressGhost;
};

// What a run on this level can hold: poses over its ground (with room for jumps above and drops below) and,
// against the time-trial clock, no longer than the allowance with every checkpoint's time added.
game::RunLimits LevelRunLimits(const game::levels::LevelData& level, const game::levels::LevelLayout& layout);

// The world objects and components: the next-gate marker, the ghost, and the components on their objects
// and on the player cars, each made with the race context (whose guide is set already), which gets the race
// progress and the player's run wired. `levelVersion` fingerprints the level file, for the records; `limits`
// bound what a record of this level can hold.
void BuildRaceGuides(mud::Scene& scene, game::RaceContext& race, const game::levels::LevelData& level,
                     const GuideCars& cars, uint64_t levelVersion, const game::RunLimits& limits);

// FNV-1a of a file's bytes (0 when it cannot be read): what a level was when a run was driven on it.
uint64_t FileFingerprint(const std::string& path);

}  // namespace scenes::race
