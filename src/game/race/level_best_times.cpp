#include "game/race/level_best_times.h"

#include "game/race/best_run.h"
#include "game/race/race_records.h"

namespace game {

std::string LevelBestTimes::BestText(std::optional<int> bestMs, std::optional<int> assistedBestMs) {
  if (bestMs) return "BEST " + RaceTimeText(*bestMs / 1000.0);
  return assistedBestMs ? "ASSISTED " + RaceTimeText(*assistedBestMs / 1000.0) : std::string();
}

std::string LevelBestTimes::BestTextFor(const mud::Engine& engine, int mode, const LevelRef& level) {
  return BestText(RaceRecords::BestTimeMs(engine, mode, level),
                  RaceRecords::BestTimeMs(engine, mode, level, kMaxRunTimeMs, RecordBoard::Assisted));
}

void LevelBestTimes::OnEnable() {
  for (size_t i = 0; i < texts.size(); ++i)
    if (mud::ui::Text* t = texts[i].Get()) t->text = BestTextFor(engine(), mode, LevelRef(static_cast<int>(i) + 1));
}

}  // namespace game
