// The player's records: the best completed run of each level (built-in or the player's own) and mode, kept in the persistent store as one
// value per level and mode (so a kill mid-write leaves the old best or the new one, never a mix), written
// only when a completed run beats it. Two boards: runs driven with no driving assist, and those with one,
// each with its own best and ghost, so an assisted run never replaces an unassisted best. Reads the store
// through Prefs; knows nothing of the race scene.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "game/race/best_run.h"
#include "game/keys/level_ref.h"

namespace game {

// Which board a run goes on.
enum class RecordBoard { Unassisted, Assisted };

class RaceRecords {
public:
  RaceRecords() = delete;

  // Levels and modes that keep records: the three modes, on the level numbers of the game or a player's
  // own level with an id.
  static bool Keeps(int mode, const LevelRef& level);

  // The best completed time of a level in a mode, milliseconds; nullopt when there is none, or none that a
  // run could have set within maxTimeMs (the level's limit where the caller knows it).
  static std::optional<int> BestTimeMs(const mud::Engine& engine, int mode, const LevelRef& level, int maxTimeMs = kMaxRunTimeMs,
                                       RecordBoard board = RecordBoard::Unassisted);

  // The best run to replay as a ghost: nullopt (with a log line saying why) when there is none, when its
  // recording is empty or damaged, or when it was driven on another version of its car or of the level.
  // `carVersion` gives the current version of a car by its number (0 for a car the game no longer has);
  // `limits` the level's bounds and time, outside which a stored run was not driven there.
  static std::optional<BestRun> GhostFor(const mud::Engine& engine, int mode, const LevelRef& level, uint64_t levelVersion,
                                         const std::function<uint64_t(int carNumber)>& carVersion,
                                         const RunLimits& limits = {}, RecordBoard board = RecordBoard::Unassisted);

  // Keeps `run` as the level's best when there is none yet (a stored one no run could have set within
  // maxTimeMs counts as none) or it is faster; true when it was written. Only completed runs may be
  // offered: the caller checks the outcome.
  static bool OfferCompletedRun(const mud::Engine& engine, int mode, const LevelRef& level, const BestRun& run,
                                int maxTimeMs = kMaxRunTimeMs, RecordBoard board = RecordBoard::Unassisted);
};

}  // namespace game
