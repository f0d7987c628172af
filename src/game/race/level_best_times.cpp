/*
 * Enabling the list looks up each level's best time in milliseconds and writes it, or an empty
 * string, into that level's text.
 */
#include "game/race/level_best_times.h"

#include "game/race/best_run.h"
#include "game/race/race_records.h"

namespace game {

std::string LevelBestTimes::BestText(std::optional<int> bestMs) {
  return bestMs ? "BEST " + RaceTimeText(*bestMs / 1000.0) : std::string();
}

void LevelBestTimes::OnEnable() {
  for (size_t i = 0; i < texts.size(); ++i)
    if (mud::ui::Text* t = texts[i].Get()) t->text = BestText(RaceRecords::BestTimeMs(engine(), mode, static_cast<int>(i) + 1));
}

}  // namespace game
