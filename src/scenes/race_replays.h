// A race scene's replays: the run recorder with what the scene knows of the run (the level and its file's
// fingerprint, the garage's cars, the rivals' seed), and, when the scene keeps replays, the writing of the
// finished run's file and, for a new best, its check by re-running it, both on the game's work queue (or
// at once without one). Scene content only; the recording is game/replay's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/replay/replay_file.h"
#include "scenes/race_scene.h"
#include "scenes/scene_catalogue.h"

namespace scenes::race {

// What a replay calls a level: its number for a built-in one, "custom:" + its id for the player's own
// ("custom:my track", "custom:daily-2025-03-07").
std::string ReplayLevelId(const RaceLevelSource& source);

// `levelVersion`: the fingerprint of the level's bytes, as the race read them.
void AddRunRecorder(mud::Scene& scene, const SceneContext& context, const std::string& levelId, uint64_t levelVersion,
                    const std::vector<uint64_t>& carVersions, uint64_t rivalSeed);

// Writes a finished run into `context.replaysDir` and checks a new best by re-running it with the levels
// `context` names (marking it verified when it re-runs the same); logs what it did. The work the race's
// recorder hands to the work queue.
void KeepReplay(const game::replay::Replay& replay, const SceneContext& context);

}  // namespace scenes::race
