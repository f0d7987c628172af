// A race scene's replays: the run recorder with what the scene knows of the run (the level and its file's
// fingerprint, the garage's cars, the rivals' seed), and, when the scene keeps replays, the writing of the
// finished run's file and, for a new best, its check by re-running it, both on the game's work queue (or
// at once without one). Scene content only; the recording is game/replay's.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/race/ghost_car.h"
#include "game/replay/replay_file.h"
#include "game/replay/replay_timeline.h"
#include "scenes/race_scene.h"
#include "scenes/scene_catalogue.h"

namespace mud {
class WorkQueue;
}

namespace scenes::race {

// What a replay calls a level: its number for a built-in one, "custom:" + its id for the player's own
// ("custom:my track", "custom:daily-2025-03-07").
std::string ReplayLevelId(const RaceLevelSource& source);

// The race's replay viewer and recorder and, when the scene keeps replays, the time trial's ghost from them
// (see FindGhost), with its notice on the start card; or, when a level list asked for this scene to show a
// replay (ReplayViewer::TakeWatchRequest), the viewer alone, opening it as the scene starts, over a race that
// is never run. `levelName`: the level's own name; `levelVersion`: the fingerprint of the level's bytes, as
// the race read them.
void AddReplays(mud::Scene& scene, const SceneContext& context, const RaceLevelSource& source, const std::string& levelName,
                uint64_t levelVersion, const std::vector<uint64_t>& carVersions, uint64_t rivalSeed);

// The time trial's ghost, found on a worker thread: `context.ghostFile` (--ghost FILE) when it is a run of this
// level against the clock, else the fastest such run a player dropped into the replays folder, else the
// player's own best replay on the race's board (`assisted`: the best run driven with a driving assist). Each is re-run first (after the work queue, if any, has written what it was
// handed), and its car's poses are taken from the re-run, so the ghost is what this version of the game makes
// of the run; a file that cannot be raced here is passed over with the reason.
game::GhostOffer FindGhost(const SceneContext& context, const std::string& levelId, bool assisted, mud::WorkQueue* writes,
                           const std::atomic<bool>& cancelled);

// Lays a replay out for the viewer by re-running it (on the calling thread: a worker's); null, with `error`,
// when it cannot be re-run here. Stops early once `cancelled` reads true; `progress` goes from 0 to 1.
std::shared_ptr<const game::replay::ReplayTimeline> BakeTimeline(const game::replay::Replay& run, const SceneContext& places,
                                                                 const std::atomic<bool>& cancelled,
                                                                 std::atomic<float>& progress, std::string& error);

// Writes a finished run into `context.replaysDir` and checks a new best by re-running it with the levels
// `context` names (marking it verified when it re-runs the same); logs what it did. The work the race's
// recorder hands to the work queue.
void KeepReplay(const game::replay::Replay& replay, const SceneContext& context);

}  // namespace scenes::race
