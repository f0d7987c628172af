// The rows of the race's two result cards, each one line that game::RaceSummary stacks so the card fits
// what it shows: on the completed card the heading with the level and the mode, the race controller's
// figures (earning, bonus, time, total, star points), this run's and the best time, the finishing order
// (race mode) and what the race opened; on the failed card the heading, the hint, the reason and the
// finishing order. Scene content only: the figures are written by the race controller, the guides and
// the summary.
#pragma once
#include "engine/core/engine.h"
#include "game/race/race_summary.h"

namespace scenes::race {

// The most cars a result card lists (the player and five rivals).
inline constexpr int kMostRacers = 6;

// Into a card made with its title and buttons (the modal's "Panel"): every row, named for automation
// (ResultLevelText, EarningRow with EARNINGLabel and earningText, ..., RacePositionRow, Standing1..6 each
// with StandingName and StandingGap, UnlockedText), and the sheet that lays them out.
game::RaceSummary::Sheet BuildCompletedRows(mud::Object* card);
game::RaceSummary::Sheet BuildFailedRows(mud::Object* card);

}  // namespace scenes::race
