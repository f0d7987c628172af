#include "game/replay/level_replays.h"

#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/race/level_best_times.h"
#include "game/race/race_records.h"
#include "game/replay/replay_library.h"

namespace game::replay {

namespace {

Mode ReplayMode(int stored) {
  return stored == keys::kModeMultiPlayer ? Mode::Race : stored == keys::kModeTimeTrial ? Mode::TimeTrial : Mode::Free;
}

bool ListedMode(int stored) {
  return stored == keys::kModeFree || stored == keys::kModeMultiPlayer || stored == keys::kModeTimeTrial;
}

// How often a shown list looks for a best's file or verdict that came in since: often enough to seem at once,
// rarely enough that reading the folder costs nothing.
constexpr double kLookEverySeconds = 0.5;

}  // namespace

std::string LevelReplays::ReplayLevelName(const LevelRef& level) {
  return level.IsCustom() ? "custom:" + level.customId : std::to_string(level.number);
}

void LevelReplays::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument(
      "Watch", [this](const std::string& n) { Watch(mud::ParseWholeNumber(n).value_or(0) - 1); },
      [this](const std::string& n) { return mud::WholeNumberFrom(1, static_cast<int>(replayButtons.size()))(n); });
}

int LevelReplays::Mode() const { return mode == kChosenMode ? Prefs::GetInt(engine(), keys::kMode) : mode; }

std::optional<LevelRef> LevelReplays::LevelOf(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(replayButtons.size())) return std::nullopt;
  if (levelOf) return levelOf(entry);
  return LevelRef(entry + 1);
}

std::string LevelReplays::BestFile(int entry) const {
  const int m = Mode();
  const std::optional<LevelRef> level = LevelOf(entry);
  if (replaysDir.empty() || !level || !ListedMode(m)) return {};
  const bool assisted = LevelBestTimes::ShownBoard(engine(), m, *level) == RecordBoard::Assisted;
  std::string file = ReplayLibrary(replaysDir).BestFile(ReplayMode(m), ReplayLevelName(*level), assisted);
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

bool LevelReplays::HasReplay(int entry) const { return !BestFile(entry).empty(); }

bool LevelReplays::IsVerified(int entry) const {
  const std::string file = BestFile(entry);
  if (file.empty() || !ReplayLibrary(replaysDir).IsVerified(file)) return false;
  // The badge vouches for the time beside it: a best kept only in the store (older, or the file lost) is not.
  const int m = Mode();
  const LevelRef level = *LevelOf(entry);
  const ReadResult read = ReplayLibrary::ReadFile(file);
  const std::optional<int> best = RaceRecords::BestTimeMs(engine(), m, level, kMaxRunTimeMs, LevelBestTimes::ShownBoard(engine(), m, level));
  return read.replay && best &&
         static_cast<int>(std::llround(read.replay->header.raceSteps * 1000.0 / kStepRateHz)) == *best;
}

void LevelReplays::ShowEntry(size_t entry) {
  const int e = static_cast<int>(entry);
  const bool replay = HasReplay(e);
  if (mud::Object* b = replayButtons[entry].Get(); b && b->activeSelf() != replay) b->SetActive(replay);
  if (entry < verifiedBadges.size())
    if (mud::Object* badge = verifiedBadges[entry].Get()) {
      const bool verified = replay && IsVerified(e);
      if (badge->activeSelf() != verified) badge->SetActive(verified);
    }
  if (entry < shown_.size()) shown_[entry] = {Mode(), LevelOf(e)};
}

void LevelReplays::OnEnable() {
  if (waitForWork)
    if (auto* work = engine().service<mud::WorkQueue>()) work->Drain();
  shown_.assign(replayButtons.size(), Shown{});
  for (size_t i = 0; i < replayButtons.size(); ++i) ShowEntry(i);
  nextLookSeconds_ = engine().time().unscaledTime() + kLookEverySeconds;
}

void LevelReplays::Update() {
  // An entry that stands for another level now (a page turned, another mode chosen) shows that level's at once.
  const int m = Mode();
  for (size_t i = 0; i < replayButtons.size() && i < shown_.size(); ++i)
    if (!(shown_[i] == Shown{m, LevelOf(static_cast<int>(i))})) ShowEntry(i);
  const double now = engine().time().unscaledTime();
  if (now < nextLookSeconds_) return;
  nextLookSeconds_ = now + kLookEverySeconds;
  // Only what is still hidden can have come since: a best's file (written on the work queue after the race)
  // or its verdict; an entry with neither costs a look or two at the folder.
  for (size_t i = 0; i < replayButtons.size(); ++i) {
    const mud::Object* button = replayButtons[i].Get();
    const mud::Object* badge = i < verifiedBadges.size() ? verifiedBadges[i].Get() : nullptr;
    if ((button && !button->activeSelf()) || (badge && !badge->activeSelf())) ShowEntry(i);
  }
}

void LevelReplays::Watch(int entry) {
  const std::string file = BestFile(entry);
  if (file.empty() || !open) return;
  // The race scene about to be built takes it; a load that does not begin leaves nothing for a later race.
  Prefs::SetString(engine(), keys::kWatchReplay, file);
  if (!open(entry)) Prefs::SetString(engine(), keys::kWatchReplay, "");
}

}  // namespace game::replay
