// Home's replay entries: on each level tile of the three level lists, on each row of the CUSTOM page and on
// the DAILY entry, a replay button for the mode's best replay of that level and a badge beside a verified
// best (game::replay::LevelReplays does the rules). Scene content only.
#pragma once
#include <string>

#include "game/menus/home_screens.h"

namespace scenes::home {

// After the level lists and the CUSTOM and DAILY pages are built; `replaysDir` empty: no entries. `headless`:
// a list waits for the game's worker as it shows (LevelReplays::waitForWork).
void AddLevelReplays(game::HomePanels& panels, const std::string& replaysDir, bool headless);

}  // namespace scenes::home
