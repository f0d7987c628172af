#include "scenes/home_replays.h"

#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_theme.h"
#include "game/menus/custom_level_list.h"
#include "game/menus/level_selection.h"
#include "game/replay/level_replays.h"
#include "scenes/home_parts.h"

namespace scenes::home {

namespace ui = mud::ui;
using ui::Placement;
namespace anchor = ui::anchor;
using game::replay::LevelReplays;

namespace {

LevelReplays* AddReplays(mud::Object* list, int mode, const std::string& replaysDir, bool headless) {
  auto* replays = list->AddComponent<LevelReplays>();
  replays->mode = mode;
  replays->replaysDir = replaysDir;
  replays->waitForWork = headless;
  return replays;
}

// One entry: the replay button (a play icon, reached by clicks, keys and pad like any button) and the badge
// beside a verified best (a green disc with a check), both hidden until the entry's level has them.
void AddEntry(LevelReplays& replays, mud::Object* parent, const Placement& button, const Placement& badge) {
  const ui::Theme& theme = ui::DefaultTheme();
  mud::Object* watch = ui::CreateIconButton(parent, "replayButton", "play", button);
  mud::Object* check = ui::CreateImage(parent, "verifiedBadge", badge, theme.success, ui::ImageShape::Circle);
  check->GetComponent<ui::Image>()->raycastTarget = false;
  ui::CreateIcon(check, "Icon", "check", Placement::Fill(), theme.text);
  watch->SetActive(false);
  check->SetActive(false);
  replays.replayButtons.emplace_back(watch);
  replays.verifiedBadges.emplace_back(check);
  ui::BindOperation(watch, replays, "Watch", std::to_string(replays.replayButtons.size()));
}

}  // namespace

void AddLevelReplays(game::HomePanels& panels, const std::string& replaysDir, bool headless) {
  if (replaysDir.empty()) return;
  // The built-in lists: an entry per level tile.
  for (int mode = 0; mode < static_cast<int>(panels.levelLists.size()); ++mode) {
    mud::Object* list = panels.levelLists[static_cast<size_t>(mode)];
    game::LevelListController* controller = panels.levelScripts[static_cast<size_t>(mode)];
    if (!list || !controller) continue;
    LevelReplays* replays = AddReplays(list, mode, replaysDir, headless);
    const mud::Ref<game::LevelListController> loads(controller);
    replays->open = [loads](int entry) {
      game::LevelListController* c = loads.Get();
      return c && c->LoadLevelToWatch(entry + 1);
    };
    for (const mud::ObjectRef& ref : controller->levelButton)
      if (mud::Object* tile = ref.Get())
        // The button in the corner the lock badge leaves free (the level is open once it has a replay); the
        // badge where the lock sits on a closed level.
        AddEntry(*replays, tile,
                 Placement::At(anchor::TopLeft, {kTileCornerInsetRef, kTileCornerInsetRef},
                               {kTileCornerMarkRef, kTileCornerMarkRef}, {0, 0}),
                 Placement::At(anchor::TopRight, {-kTileCornerInsetRef, kTileCornerInsetRef},
                               {kTileCornerMarkRef, kTileCornerMarkRef}, {1, 0}));
  }

  // The CUSTOM page: an entry per row, for the level the row shows, in the mode chosen on the screen. Left of
  // the row's best time: the button, then the badge beside the time.
  if (game::CustomLevelList* custom = panels.customLevels) {
    LevelReplays* replays = AddReplays(&custom->object(), LevelReplays::kChosenMode, replaysDir, headless);
    const mud::Ref<game::CustomLevelList> rows(custom);
    replays->levelOf = [rows](int entry) -> std::optional<game::LevelRef> {
      const game::CustomLevelList* c = rows.Get();
      const std::optional<std::string> id = c ? c->ReadyLevelOnRow(entry) : std::nullopt;
      return id ? std::optional<game::LevelRef>(game::LevelRef::Custom(*id)) : std::nullopt;
    };
    replays->open = [rows](int entry) {
      game::CustomLevelList* c = rows.Get();
      return c && c->ChooseRow(entry);
    };
    for (const game::CustomLevelList::Row& row : custom->rows)
      if (mud::Object* button = row.button.Get())
        AddEntry(*replays, button, Placement::At(anchor::TopRight, {-360, 13}, {64, 64}, {1, 0}),
                 Placement::At(anchor::TopRight, {-306, 23}, {44, 44}, {1, 0}));
  }

  // The DAILY entry: beside RACE IT, for the day's track once it is ready.
  if (game::DailyLevelEntry* daily = panels.dailyLevel) {
    LevelReplays* replays = AddReplays(&daily->object(), LevelReplays::kChosenMode, replaysDir, headless);
    const mud::Ref<game::DailyLevelEntry> entry(daily);
    replays->levelOf = [entry](int) -> std::optional<game::LevelRef> {
      const game::DailyLevelEntry* d = entry.Get();
      const std::optional<std::string> id = d ? d->ReadyLevel() : std::nullopt;
      return id ? std::optional<game::LevelRef>(game::LevelRef::Custom(*id)) : std::nullopt;
    };
    replays->open = [entry](int) {
      game::DailyLevelEntry* d = entry.Get();
      return d && d->StartButton();
    };
    AddEntry(*replays, &daily->object(), InLevelCard({490, 600}, {100, 100}), InLevelCard({606, 624}, {52, 52}));
  }
}

}  // namespace scenes::home
