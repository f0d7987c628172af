#include "game/race/race_mode.h"

#include "engine/core/time.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"

namespace game {

namespace {

// Every fifth level of a mode opens the next mode.
constexpr int kModeUnlockEvery = 5;

// The track to yourself: completing a level opens the next free-ride level, every fifth opens racing.
class FreeRide final : public RaceMode {
public:
  FreeRide() : RaceMode(keys::kModeFree) {}
  bool listed() const override { return true; }

protected:
  std::string_view CountKey() const override { return keys::kUnlockedSingleLevel; }
  std::string_view OpensModeFlag() const override { return keys::kUnlockMultiPlayerMode; }
  int OpensMode() const override { return keys::kModeMultiPlayer; }
};

// Rivals on the track and the place in the field; every fifth level opens the time trial.
class RivalRace final : public RaceMode {
public:
  RivalRace() : RaceMode(keys::kModeMultiPlayer) {}
  bool listed() const override { return true; }
  bool RivalsRace() const override { return true; }
  bool ShowsPlace() const override { return true; }

protected:
  std::string_view CountKey() const override { return keys::kUnlockedMultiLevel; }
  std::string_view OpensModeFlag() const override { return keys::kUnlockedTimeTrialMode; }
  int OpensMode() const override { return keys::kModeTimeTrial; }
};

// The clock counts the allowance down (checkpoints add to it) and the best run drives as a ghost; it opens
// no further mode.
class TimeTrial final : public RaceMode {
public:
  TimeTrial() : RaceMode(keys::kModeTimeTrial) {}
  bool listed() const override { return true; }
  bool RunsCountdown() const override { return true; }
  bool RacesTheBestRun() const override { return true; }

protected:
  std::string_view CountKey() const override { return keys::kUnlockedTimeLevel; }
};

// A stored value the game never writes: neither clock nor rivals, and completing it opens nothing.
class UnlistedMode final : public RaceMode {
public:
  explicit UnlistedMode(int number) : RaceMode(number) {}
};

// A real level number: "level" reads 0 when a race scene is entered without a level list (development
// starts), and 0 must not count as a multiple of 5.
bool IsLevelMultipleOf(int level, int every) { return level >= 1 && level % every == 0; }

}  // namespace

double RaceClock::Seconds() const { return static_cast<double>(steps_) * mud::Time::kFixedDeltaSeconds; }

int64_t RaceClock::TakeNewSteps() {
  const int64_t fresh = steps_ - taken_;
  taken_ = steps_;
  return fresh;
}

std::unique_ptr<RaceMode> RaceMode::For(int storedMode) {
  switch (storedMode) {
    case keys::kModeFree: return std::make_unique<FreeRide>();
    case keys::kModeMultiPlayer: return std::make_unique<RivalRace>();
    case keys::kModeTimeTrial: return std::make_unique<TimeTrial>();
    default: return std::make_unique<UnlistedMode>(storedMode);
  }
}

RaceMode::Opened RaceMode::UnlockAfterCompleting(mud::Engine& engine, int level) const {
  Opened opened;
  const std::string_view countKey = CountKey();
  if (countKey.empty()) return opened;
  // Only completing the highest open level opens the next one; replays change nothing.
  const int count = Prefs::GetInt(engine, countKey);
  const bool raised = count == level;
  if (raised) Prefs::SetInt(engine, countKey, count + 1);
  // By "level" alone, raised count or not: replaying free level 5 opens racing too. The flag is written again
  // on every qualifying completion; only the first one opens anything.
  if (const std::string_view flag = OpensModeFlag(); !flag.empty() && IsLevelMultipleOf(level, kModeUnlockEvery)) {
    const bool wasOpen = Prefs::GetInt(engine, flag) == 1;
    Prefs::SetInt(engine, flag, 1);
    if (!wasOpen) opened.mode = OpensMode();
  }
  // The count names the highest open level; past the last level it opens nothing a player can race.
  if (raised && level + 1 <= scene_names::kNumberOfLevels) opened.level = level + 1;
  return opened;
}

}  // namespace game
