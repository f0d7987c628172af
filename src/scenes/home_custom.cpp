// The player's own levels on the mode screen: three tabs over the level card (LEVELS, CUSTOM, DAILY), the
// CUSTOM page ("CustomLevels": a page of rows, page buttons, what is being made, NEW TRACK) and the DAILY
// entry ("DailyLevel": the day's track and its RACE button), wired to CustomLevelList and DailyLevelEntry,
// and LevelPages, which shows the page of the chosen tab in place of the mode's level list.
#include "game/menus/custom_level_list.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/mode_selection_script.h"
#include "game/race/level_best_times.h"
#include "game/race/race_records.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "scenes/home_parts.h"

#include <algorithm>

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

// The level card of the mode screen, as home_modes.cpp places it (top right, under the header).
constexpr float kCardRightM = 60, kCardTop = 196;
// The level card's box: its right edge is 60 in from the screen's right and its top is at 196, so
// it spans x -1220 to -60 from the right edge and y 196 to 932. These figures repeat what
// home_modes.cpp uses, so a change there has to be made here too.
constexpr glm::vec2 kCardSize{1160, 736};

}  // namespace

// Takes an offset from the card's top-left corner and gives a placement anchored to the screen's
// top right, so the contents keep to the card whatever the screen's width. For {50, 34}: x = -60 -
// 1160 + 50 = -1170 and y = 196 + 34 = 230. The {0, 0} pivot makes that point the widget's own
// top-left corner.
Placement InLevelCard(glm::vec2 fromTopLeft, glm::vec2 size) {
  return Placement::At(anchor::TopRight, {-kCardRightM - kCardSize.x + fromTopLeft.x, kCardTop + fromTopLeft.y}, size, {0, 0});
}

namespace {

Placement InCard(glm::vec2 fromTopLeft, glm::vec2 size) { return InLevelCard(fromTopLeft, size); }

// Returns a callable that looks a time up when it is called, not when the page is built. It holds
// the engine by reference, so the engine must outlive the components that store it.
game::BestTimeText BestFromRecords(mud::Engine& engine) {
  return [&engine](int mode, const game::LevelRef& level) {
    return game::LevelBestTimes::BestTextFor(engine, mode, level);
  };
}

// Makes a text that starts empty for a script to fill, and returns the text component rather than
// its object.
ui::Text* Label(Object* parent, const std::string& name, float size, const Placement& at, ui::TextOptions options) {
  return ui::CreateText(parent, name, "", size, at, options)->GetComponent<ui::Text>();
}

// Builds a fixed set of row buttons once; the list script then works on these same objects through
// the cells stored in its rows.
void BuildRows(Object* page, game::CustomLevelList* list) {
  const auto& theme = ui::DefaultTheme();
  for (int r = 0; r < game::CustomLevelList::kRowsPerPage; ++r) {
    // Rows are 90 tall on a step of 100, so they start at 112, 212, 312 and so on. The fifth ends
    // at 112 + 400 + 90 = 602, just above the bottom strip that begins at 630; a sixth would run
    // into it.
    Object* row = ui::CreateButton(page, "Row" + std::to_string(r + 1), "", InCard({50, 112 + r * 100.0f}, {1060, 90}),
                                   ui::ButtonStyle::Secondary);
    row->GetComponent<ui::Image>()->dropShadow = 0;
    game::CustomLevelList::Row cells;
    cells.button = row;
    // The name stops short of the replay entry (its button and badge, left of the best time).
    cells.name = Label(row, "Name", theme.bodyFontSize - 4, Placement::At(anchor::TopLeft, {24, 6}, {590, 46}, {0, 0}),
                       {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
    cells.detail = Label(row, "Detail", theme.smallFontSize - 4, Placement::At(anchor::TopLeft, {24, 52}, {760, 32}, {0, 0}),
                         {.align = ui::TextAlign::Left, .color = theme.textMuted});
    // Has the same box as Detail, so the two would print over each other if both held text at
    // once.
    cells.reason = Label(row, "Reason", theme.smallFontSize - 4, Placement::At(anchor::TopLeft, {24, 52}, {760, 32}, {0, 0}),
                         {.align = ui::TextAlign::Left, .color = theme.danger});
    // Starts at 1060 - 24 - 300 = 736 within the row while the name's box ends at 24 + 590 = 614,
    // which leaves 122 for the replay entry.
    cells.best = Label(row, "Best", theme.smallFontSize, Placement::At(anchor::TopRight, {-24, 8}, {300, 40}, {1, 0}),
                       {.align = ui::TextAlign::Right, .color = theme.accent, .bold = true});
    cells.status = Label(row, "Status", theme.smallFontSize - 4, Placement::At(anchor::TopRight, {-24, 52}, {260, 32}, {1, 0}),
                         {.align = ui::TextAlign::Right, .color = theme.textMuted, .bold = true});
    // The argument is the number in the row's name, counted from 1: Row1 sends "1" although its
    // cells sit at index 0 of the rows.
    ui::BindOperation(row, *list, "ChooseRow", std::to_string(r + 1));
    // The finished cells go in last, and in building order, so a cell filled in after this line
    // would not reach the list.
    list->rows.push_back(cells);
  }
}

// Builds the page under the mode screen and returns it hidden. The loading objects are taken from
// the panels here, so they must be set before this runs.
Object* BuildCustomPage(mud::Engine& engine, const HomePanels& panels) {
  const auto& theme = ui::DefaultTheme();
  Object* page = CreateScreen(panels.modes, "CustomLevels");
  // Covers exactly the level card's rectangle, here measured from its top-right corner, so
  // changing tabs does not move the frame.
  ui::CreatePanel(page, "CustomCard", Placement::At(anchor::TopRight, {-kCardRightM, kCardTop}, kCardSize, {1, 0}));
  ui::CreateText(page, "Heading", "YOUR LEVELS", theme.bodyFontSize, InCard({50, 34}, {520, 60}),
                 {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  auto* list = page->AddComponent<game::CustomLevelList>();
  list->loading = panels.loading;
  list->loadingbar = panels.loadingBar;
  list->loadingPercentageText = panels.loadingPercentageText;
  list->bestTime = BestFromRecords(engine);
  // Filled by position, so the order matters: swapping two entries swaps the colours of two
  // states.
  list->statusColours = {theme.textMuted, theme.accent, theme.success, theme.danger};
  BuildRows(page, list);
  // Its box, 200 to 500 down the card, lies over the rows, so the message and the rows cannot both
  // be shown readably.
  list->emptyText = Label(page, "EmptyText", theme.bodyFontSize - 6, InCard({80, 200}, {1000, 300}),
                          {.color = theme.textMuted, .wordWrap = true});
  // Each button is named after the operation it runs.
  auto bound = [list](Object* button) {
    // No operation name is passed, so the button's own name decides what runs; renaming a button
    // here breaks its press.
    ui::BindOperation(button, *list);
    return button;
  };
  // The bottom strip runs from 50 to 1110, the same edges as the rows: arrow to 130, page number
  // 140 to 290, arrow 300 to 380, progress 400 to 800, NEW TRACK from 810. Widening one piece
  // means moving its neighbours.
  list->previousPageButton = bound(ui::CreateIconButton(page, "PreviousPage", "left", InCard({50, 632}, {80, 80})));
  list->pageText = Label(page, "PageText", theme.smallFontSize, InCard({140, 640}, {150, 64}), {.color = theme.textMuted});
  list->nextPageButton = bound(ui::CreateIconButton(page, "NextPage", "right", InCard({300, 632}, {80, 80})));
  list->progressText = Label(page, "ProgressText", theme.smallFontSize - 4, InCard({400, 630}, {400, 84}),
                             {.align = ui::TextAlign::Left, .color = theme.accent, .bold = true, .wordWrap = true});
  Object* make = bound(ui::CreateButton(page, "NewTrackButton", "NEW TRACK", InCard({810, 630}, {300, 84})));
  list->newTrackButton = make;
  auto* focus = page->AddComponent<FocusOnShow>();
  focus->target = make;
  focus->restoreOnHide = false;
  page->SetActive(false);
  return page;
}

Object* BuildDailyPage(mud::Engine& engine, const HomePanels& panels) {
  const auto& theme = ui::DefaultTheme();
  Object* page = CreateScreen(panels.modes, "DailyLevel");
  ui::CreatePanel(page, "DailyCard", Placement::At(anchor::TopRight, {-kCardRightM, kCardTop}, kCardSize, {1, 0}));
  ui::CreateText(page, "Heading", "DAILY TRACK", theme.bodyFontSize, InCard({50, 34}, {520, 60}),
                 {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  auto* daily = page->AddComponent<game::DailyLevelEntry>();
  daily->loading = panels.loading;
  daily->loadingbar = panels.loadingBar;
  daily->loadingPercentageText = panels.loadingPercentageText;
  daily->bestTime = BestFromRecords(engine);
  const ui::TextOptions left{.align = ui::TextAlign::Left, .color = theme.textMuted};
  daily->dateText = Label(page, "DateText", theme.bodyFontSize, InCard({50, 130}, {1000, 56}), left);
  daily->nameText = Label(page, "NameText", theme.titleFontSize - 16, InCard({50, 196}, {1060, 110}),
                          {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  daily->detailText = Label(page, "DetailText", theme.bodyFontSize, InCard({50, 316}, {1000, 56}), left);
  daily->bestText = Label(page, "BestText", theme.bodyFontSize, InCard({50, 380}, {1000, 56}),
                          {.align = ui::TextAlign::Left, .color = theme.accent, .bold = true});
  daily->statusText = Label(page, "StatusText", theme.smallFontSize, InCard({50, 450}, {1060, 80}),
                            {.align = ui::TextAlign::Left, .color = theme.textMuted, .wordWrap = true});
  // Bound by its own name, as the buttons of the custom page are. It ends at x 470 and the line to
  // its right starts at 680, so 210 is left between them for the replay entry.
  Object* start = ui::CreateButton(page, "StartButton", "RACE IT", InCard({50, 600}, {420, 100}));
  ui::BindOperation(start, *daily);
  daily->startButton = start;
  // Right of RACE IT stands the day's replay entry (home_replays.cpp), then this line.
  ui::CreateText(page, "KeptLine", "A NEW TRACK EVERY DAY. YESTERDAY'S STAYS ON THE CUSTOM PAGE.", theme.smallFontSize - 4,
                 InCard({680, 606}, {440, 90}), {.align = ui::TextAlign::Left, .color = theme.textMuted, .wordWrap = true});
  auto* focus = page->AddComponent<FocusOnShow>();
  focus->target = start;
  focus->restoreOnHide = false;
  page->SetActive(false);
  return page;
}

}  // namespace

// Needs the mode screen, the loading objects and the mode level lists already in the panels, and
// adds to them the page switcher and the two page scripts.
void BuildCustomAndDaily(mud::Scene& scene, mud::Engine& engine, HomePanels& panels) {
  (void)scene;
  const auto& theme = ui::DefaultTheme();
  Object* custom = BuildCustomPage(engine, panels);
  Object* daily = BuildDailyPage(engine, panels);
  auto* pages = panels.modes->AddComponent<LevelPages>();
  panels.levelPages = pages;
  panels.customLevels = custom->GetComponent<game::CustomLevelList>();
  panels.dailyLevel = daily->GetComponent<game::DailyLevelEntry>();
  // The lists are taken over at this moment, so a mode list put into the panels later would not be
  // switched by the tabs.
  for (int m = 0; m < kModeCount; ++m) pages->lists[m] = panels.levelLists[m];
  pages->custom = custom;
  pages->daily = daily;
  // The tabs go last, over every card.
  const char* names[3] = {"LevelsTab", "CustomTab", "DailyTab"};
  const char* labels[3] = {"LEVELS", "CUSTOM", "DAILY"};
  // Names, labels and operations are matched by index, and the highlights below follow the same
  // order: 0 levels, 1 custom, 2 daily.
  const char* operations[3] = {"ShowLevels", "ShowCustom", "ShowDaily"};
  for (int t = 0; t < 3; ++t) {
    // Tabs are 195 wide on a step of 205: they start at 500, 705 and 910, and the last ends at
    // 1105, inside the card's 1160.
    Object* tab = ui::CreateButton(panels.modes, names[t], labels[t], InCard({500 + t * 205.0f, 26}, {195, 68}), ui::ButtonStyle::Secondary);
    tab->GetComponent<ui::Image>()->dropShadow = 0;
    tab->Find("Label")->GetComponent<ui::Text>()->fontSize = theme.smallFontSize;
    // The fill is fully transparent, so just the border shows. The ring reaches 4 past the tab on
    // each side, and its corner radius grows by the same 4 to stay parallel with the tab's
    // corners.
    Object* ring = ui::CreateImage(tab, "highlight", Placement::Fill(-4), {0, 0, 0, 0}, ui::ImageShape::Rounded);
    auto* image = ring->GetComponent<ui::Image>();
    image->borderColor = theme.accent;
    image->borderWidth = 5;
    image->cornerRadius = theme.buttonCornerRadius + 4;
    // The first tab starts lit because both pages built above start hidden, which leaves the
    // mode's level list in view.
    ring->SetActive(t == 0);
    pages->tabHighlights[t] = ring;
    ui::BindOperation(tab, *pages, operations[t]);
  }
}

}  // namespace scenes::home
