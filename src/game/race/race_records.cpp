/*
 * Reads and writes best runs in the preference store, under a key built from mode, level and
 * board. Keeps comes first in each of the three store operations, so an unknown mode or level
 * never reaches the store. A time can be read under looser conditions than a ghost: the ghost must
 * also have a recording and match the current level and car versions. OfferCompletedRun compares
 * through BestTimeMs, so a stored value that does not decode to a time cannot block a new run.
 */
#include "game/race/race_records.h"

#include "engine/core/log.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"

namespace game {

namespace {
// Longer than any id a file name or a date gives; the key stays short whatever is asked.
constexpr size_t kMaxCustomIdBytes = 64;
}  // namespace

bool RaceRecords::Keeps(int mode, const LevelRef& level) {
  const bool knownMode = mode == keys::kModeFree || mode == keys::kModeMultiPlayer || mode == keys::kModeTimeTrial;
  if (level.IsCustom()) return knownMode && level.customId.size() <= kMaxCustomIdBytes;
  return knownMode && level.number >= 1 && level.number <= scene_names::kNumberOfLevels;
}

std::optional<int> RaceRecords::BestTimeMs(const mud::Engine& engine, int mode, const LevelRef& level, int maxTimeMs,
                                           RecordBoard board) {
  if (!Keeps(mode, level)) return std::nullopt;
  const std::string stored = Prefs::GetString(engine, keys::BestRunKey(mode, level, board == RecordBoard::Assisted));
  if (stored.empty()) return std::nullopt;
  return DecodeBestTimeMs(stored, maxTimeMs);
}

std::optional<BestRun> RaceRecords::GhostFor(const mud::Engine& engine, int mode, const LevelRef& level, uint64_t levelVersion,
                                             const std::function<uint64_t(int carNumber)>& carVersion,
                                             const RunLimits& limits, RecordBoard board) {
  if (!Keeps(mode, level)) return std::nullopt;
  const std::string key = keys::BestRunKey(mode, level, board == RecordBoard::Assisted);
  const std::string stored = Prefs::GetString(engine, key);
  // Having no record yet is ordinary, so it returns without the log line that a refused run gets.
  if (stored.empty()) return std::nullopt;
  std::string reason;
  std::optional<BestRun> run = DecodeBestRun(stored, &reason, limits);
  auto refuse = [&](const std::string& why) -> std::optional<BestRun> {
    mud::Log::Line("ghost: " + key + " is not replayed: " + why);
    return std::nullopt;
  };
  if (!run) return refuse(reason);
  // A run can decode and still have no recording; the decoder's reason, if it gave one, is logged
  // first.
  if (run->recording.Empty()) return refuse(reason.empty() ? "it has no recording" : reason);
  if (run->versions.level != levelVersion) return refuse("the level has changed since it was driven");
  // Without a carVersion function no car can be matched, so the ghost is refused.
  if (!carVersion || run->versions.car != carVersion(run->carNumber))
    return refuse("car " + std::to_string(run->carNumber) + " has changed since it was driven");
  return run;
}

bool RaceRecords::OfferCompletedRun(const mud::Engine& engine, int mode, const LevelRef& level, const BestRun& run,
                                    int maxTimeMs, RecordBoard board) {
  if (!Keeps(mode, level) || run.timeMs <= 0 || run.timeMs > maxTimeMs) return false;
  const std::string key = keys::BestRunKey(mode, level, board == RecordBoard::Assisted);
  const std::optional<int> best = BestTimeMs(engine, mode, level, maxTimeMs, board);
  // A tie keeps the stored run: against 61000 ms, another 61000 is turned down and 60999 is
  // written.
  if (best && *best <= run.timeMs) return false;
  // Text is stored but gave no time within maxTimeMs; the log notes this before it is overwritten.
  if (!best && !Prefs::GetString(engine, key).empty())
    mud::Log::Line("records: " + key + " holds no time a run on this level could set; this run takes its place");
  Prefs::SetString(engine, key, EncodeBestRun(run));
  return true;
}

}  // namespace game
