#include "scenes/home_replays.h"

#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_theme.h"
#include "game/menus/level_selection.h"
#include "game/replay/level_replays.h"

namespace scenes::home {

namespace ui = mud::ui;
using ui::Placement;
namespace anchor = ui::anchor;

void AddLevelReplays(game::HomePanels& panels, const std::string& replaysDir) {
  if (replaysDir.empty()) return;
  const ui::Theme& theme = ui::DefaultTheme();
  for (int mode = 0; mode < static_cast<int>(panels.levelLists.size()); ++mode) {
    mud::Object* list = panels.levelLists[static_cast<size_t>(mode)];
    game::LevelListController* controller = panels.levelScripts[static_cast<size_t>(mode)];
    if (!list || !controller) continue;
    auto* replays = list->AddComponent<game::replay::LevelReplays>();
    replays->mode = mode;
    replays->replaysDir = replaysDir;
    const mud::Ref<game::LevelListController> loads(controller);
    replays->loadLevel = [loads](int level) {
      if (game::LevelListController* c = loads.Get()) c->LoadLevel(std::to_string(level));
    };
    for (size_t i = 0; i < controller->levelButton.size(); ++i) {
      mud::Object* tile = controller->levelButton[i].Get();
      if (!tile) continue;
      // In the corner the lock badge leaves free: the level is open once it has a replay.
      mud::Object* watch = ui::CreateIconButton(tile, "replayButton", "play", Placement::At(anchor::TopLeft, {8, 8}, {58, 58}, {0, 0}));
      ui::ButtonOn(watch)->navigable = false;  // the keys and pad reach it through the list's replay key
      ui::BindOperation(watch, *replays, "Watch", std::to_string(i + 1));
      watch->SetActive(false);
      // Where the lock badge sits on a closed level: a green disc with a check, the best re-run and found the same.
      mud::Object* badge = ui::CreateImage(tile, "verifiedBadge", Placement::At(anchor::TopRight, {-8, 8}, {52, 52}, {1, 0}),
                                           theme.success, ui::ImageShape::Circle);
      badge->GetComponent<ui::Image>()->raycastTarget = false;
      ui::CreateIcon(badge, "Icon", "check", Placement::Fill(), theme.text);
      badge->SetActive(false);
      replays->replayButtons.emplace_back(watch);
      replays->verifiedBadges.emplace_back(badge);
    }
  }
}

}  // namespace scenes::home
