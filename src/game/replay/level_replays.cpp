#include "game/replay/level_replays.h"

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/race/race_records.h"
#include "game/replay/replay_library.h"

namespace game::replay {

namespace {

Mode ReplayMode(int stored) {
  return stored == keys::kModeMultiPlayer ? Mode::Race : stored == keys::kModeTimeTrial ? Mode::TimeTrial : Mode::Free;
}

}  // namespace

void LevelReplays::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument("Watch", [this](const std::string& n) { Watch(mud::ParseWholeNumber(n).value_or(0)); },
                      mud::WholeNumberFrom(1, scene_names::kNumberOfLevels));
}

std::string LevelReplays::BestFile(int level) const {
  return replaysDir.empty() ? std::string() : ReplayLibrary(replaysDir).BestFile(ReplayMode(mode), std::to_string(level));
}

bool LevelReplays::HasReplay(int level) const {
  std::error_code ec;
  const std::string file = BestFile(level);
  return !file.empty() && std::filesystem::is_regular_file(file, ec);
}

bool LevelReplays::IsVerified(int level) const {
  if (!HasReplay(level)) return false;
  const std::string file = BestFile(level);
  if (!ReplayLibrary(replaysDir).IsVerified(file)) return false;
  // The badge vouches for the time beside it: a best kept only in the store (older, or the file lost) is not.
  const ReadResult read = ReplayLibrary::ReadFile(file);
  const std::optional<int> best = RaceRecords::BestTimeMs(engine(), mode, level);
  return read.replay && best &&
         static_cast<int>(std::llround(read.replay->header.raceSteps * 1000.0 / kStepRateHz)) == *best;
}

namespace {

// How often a shown list looks for a best's verdict that came in since: often enough to seem at once, rarely
// enough that reading the folder costs nothing.
constexpr double kLookEverySeconds = 0.5;

}  // namespace

void LevelReplays::OnEnable() {
  ShowEntries();
  nextLookSeconds_ = engine().time().unscaledTime() + kLookEverySeconds;
}

void LevelReplays::Update() {
  const double now = engine().time().unscaledTime();
  if (now < nextLookSeconds_) return;
  nextLookSeconds_ = now + kLookEverySeconds;
  // Only a badge still hidden can have come since; an unverified best costs two looks at the folder.
  for (size_t i = 0; i < verifiedBadges.size(); ++i) {
    mud::Object* badge = verifiedBadges[i].Get();
    if (badge && !badge->activeSelf() && IsVerified(static_cast<int>(i) + 1)) badge->SetActive(true);
  }
}

void LevelReplays::ShowEntries() {
  for (size_t i = 0; i < replayButtons.size(); ++i) {
    const int level = static_cast<int>(i) + 1;
    if (mud::Object* b = replayButtons[i].Get()) b->SetActive(HasReplay(level));
    if (i < verifiedBadges.size())
      if (mud::Object* badge = verifiedBadges[i].Get()) badge->SetActive(IsVerified(level));
  }
}

void LevelReplays::Watch(int level) {
  if (!HasReplay(level) || !loadLevel) return;
  Prefs::SetString(engine(), keys::kWatchReplay, BestFile(level));
  loadLevel(level);
}

}  // namespace game::replay
