/*
 * Picks, for a level in a mode, which of the unassisted and assisted bests to show, and writes it
 * into each level button's text whenever the component is enabled. ShowsAssisted alone makes the
 * choice, so the text and the board reported by ShownBoard agree.
 */
#include "game/race/level_best_times.h"

#include "game/race/best_run.h"
#include "game/race/race_assists.h"
#include "game/race/race_records.h"

namespace game {

namespace {

// The one rule: the assisted board shows where it has a best and the player races with an assist, or where
// it alone has one.
bool ShowsAssisted(std::optional<int> bestMs, std::optional<int> assistedBestMs, bool assistsOn) {
  // True only when assistedBestMs holds a value, which BestText relies on to dereference it. With
  // bests of 83450 and 80000 ms and no assist on it is false, so the slower unassisted time shows.
  return assistedBestMs && (assistsOn || !bestMs);
}

}  // namespace

std::string LevelBestTimes::BestText(std::optional<int> bestMs, std::optional<int> assistedBestMs, bool assistsOn) {
  if (ShowsAssisted(bestMs, assistedBestMs, assistsOn)) return "ASSISTED " + RaceTimeText(*assistedBestMs / 1000.0);
  return bestMs ? "BEST " + RaceTimeText(*bestMs / 1000.0) : std::string();
}

// With no best on either board this answers Unassisted.
RecordBoard LevelBestTimes::ShownBoard(const mud::Engine& engine, int mode, const LevelRef& level) {
  return ShowsAssisted(RaceRecords::BestTimeMs(engine, mode, level),
                       RaceRecords::BestTimeMs(engine, mode, level, kMaxRunTimeMs, RecordBoard::Assisted),
                       RaceAssists::Stored(engine).AnyDriving())
             ? RecordBoard::Assisted
             : RecordBoard::Unassisted;
}

std::string LevelBestTimes::BestTextFor(const mud::Engine& engine, int mode, const LevelRef& level) {
  return BestText(RaceRecords::BestTimeMs(engine, mode, level),
                  RaceRecords::BestTimeMs(engine, mode, level, kMaxRunTimeMs, RecordBoard::Assisted),
                  RaceAssists::Stored(engine).AnyDriving());
}

void LevelBestTimes::OnEnable() {
  // Element 0 is level 1; a level without a best has its old text emptied.
  for (size_t i = 0; i < texts.size(); ++i)
    if (mud::ui::Text* t = texts[i].Get()) t->text = BestTextFor(engine(), mode, LevelRef(static_cast<int>(i) + 1));
}

}  // namespace game
