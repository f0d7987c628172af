// The best times on a level list: each level button's small text shows the player's best completed time
// of that level in the list's mode ("BEST 1:23.45"), the best of the assisted board, marked, when only
// runs with a driving assist have finished it ("ASSISTED 1:23.45"), or nothing before a first completion. Read from the
// records whenever the list is shown, so a new best shows on the way back from the race. Display only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/keys/level_ref.h"

namespace game {

class LevelBestTimes : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelBestTimes"; }

  int mode = 0;                                // the list's mode
  std::vector<mud::Ref<mud::ui::Text>> texts;  // element i shows level i + 1

  static std::string BestText(std::optional<int> bestMs, std::optional<int> assistedBestMs = std::nullopt);
  // The text for a level from the records of both boards.
  static std::string BestTextFor(const mud::Engine& engine, int mode, const LevelRef& level);

protected:
  void OnEnable() override;
};

}  // namespace game
