// The best times on a level list: each level button's small text shows the player's best completed time
// of that level in the list's mode from the board the player races on now: with no driving assist on, the
// unassisted best ("BEST 1:23.45"); with one on, the assisted board's, marked ("ASSISTED 1:23.45"). Where
// that board has none the other shows, marked as it is; nothing before a first completion. Read from the
// records whenever the list is shown, so a new best shows on the way back from the race. Display only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/keys/level_ref.h"
#include "game/race/race_records.h"

namespace game {

class LevelBestTimes : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelBestTimes"; }

  int mode = 0;                                // the list's mode
  std::vector<mud::Ref<mud::ui::Text>> texts;  // element i shows level i + 1

  // From both boards' bests; `assistsOn`: the player would race with a driving assist now.
  static std::string BestText(std::optional<int> bestMs, std::optional<int> assistedBestMs = std::nullopt,
                              bool assistsOn = false);
  // The board whose best a list shows for a level (its replay too), as above.
  static RecordBoard ShownBoard(const mud::Engine& engine, int mode, const LevelRef& level);
  // The text for a level from the records of both boards and the assists the player has on.
  static std::string BestTextFor(const mud::Engine& engine, int mode, const LevelRef& level);

protected:
  void OnEnable() override;
};

}  // namespace game
