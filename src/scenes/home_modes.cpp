// The mode screen of "Home": three mode buttons (name, line, highlight, lock badge) on the left and, on the
// right, the chosen mode's level list, one screen per mode named after its controller (LevelSelection,
// MultiPlayerLevelSelectionScript, TimeTrialLevelSelectionScript), each with ten level buttons and its
// own lock notice; plus the mode lock notice. Wired to ModeSelectionScript and the level lists.
#include "game/menus/level_selection.h"
#include "game/race/level_best_times.h"
#include "game/menus/lock_marks.h"
#include "game/menus/rivals_line.h"
#include "game/menus/mode_selection_script.h"
#include "game/settings/audio_script.h"
#include "game/keys/scene_names.h"
#include "scenes/home_parts.h"

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

// Each button is named after the mode selection's operation it runs.
struct ModeLook {
  const char* buttonName;
  const char* title;
  const char* line;
  const char* listHeading;
};
const ModeLook kModes[kModeCount] = {
    {"FreeModeButton", "FREE RIDE", "The track to yourself: learn every corner.", "FREE RIDE"},
    {"MultiPlayerModeButton", "RACE", "Rivals on the track: be first to the line.", "RACE"},
    {"TimeTrialModeButton", "TIME TRIAL", "Beat the clock: checkpoints buy you time.", "TIME TRIAL"},
};

constexpr glm::vec2 kLevelButtonSize{196, 262};
// Between a level tile's edge and its words.
constexpr float kTileMarginRef = 14.0f;
// The number starts under the tile's corner marks, so a two-digit number never runs into one.
constexpr float kTileNumberTopRef = kTileCornerInsetRef + kTileCornerMarkRef + 4.0f;

Object* ModeButton(Object* screen, const ModeLook& look, int index, game::ModeSelectionScript* modes, Object*& badge) {
  const auto& theme = ui::DefaultTheme();
  Object* button = ui::CreateButton(screen, look.buttonName, look.title,
                                    Placement::At(anchor::TopLeft, {60, 196 + index * 256.0f}, {620, 224}, {0, 0}),
                                    ui::ButtonStyle::Secondary);
  Object* label = button->Find("Label");
  ui::Placement::At(anchor::TopLeft, {40, 36}, {520, 70}, {0, 0}).ApplyTo(*label->GetComponent<ui::RectTransform>());
  auto* labelText = label->GetComponent<ui::Text>();
  labelText->fontSize = 54;
  labelText->align = ui::TextAlign::Left;
  // Child 1: the selection highlight the mode selection shows on the chosen mode.
  Object* highlight = ui::CreateImage(button, "highlight", Placement::Fill(-6), {0, 0, 0, 0}, ui::ImageShape::Rounded);
  auto* ring = highlight->GetComponent<ui::Image>();
  ring->borderColor = theme.accent;
  ring->borderWidth = 7;
  ring->cornerRadius = theme.buttonCornerRadius + 6;
  highlight->SetActive(false);
  ui::CreateText(button, "Line", look.line, theme.smallFontSize + 2, Placement::At(anchor::TopLeft, {40, 116}, {540, 80}, {0, 0}),
                 {.align = ui::TextAlign::Left, .verticalAlign = ui::TextVAlign::Top, .color = theme.textMuted, .wordWrap = true});
  badge = ui::CreateIcon(button, "lockBadge", "lock", Placement::At(anchor::TopRight, {-30, 30}, {80, 80}, {1, 0}), theme.textMuted);
  ui::BindOperation(button, *modes);
  return button;
}

Object* LevelButton(Object* list, int level, const std::string& levelName) {
  const auto& theme = ui::DefaultTheme();
  const int column = (level - 1) % 5, row = (level - 1) / 5;
  const glm::vec2 at{-60 - 1160 + 50 + column * (kLevelButtonSize.x + 20), 318 + row * (kLevelButtonSize.y + 26)};
  Object* button = ui::CreateButton(list, "LevelButton" + std::to_string(level), std::to_string(level),
                                    Placement::At(anchor::TopRight, at, kLevelButtonSize, {0, 0}), ui::ButtonStyle::Secondary);
  // On their card the buttons need no shadow of their own; ten of them are a lot of blended fill for a
  // software rasteriser.
  button->GetComponent<ui::Image>()->dropShadow = 0;
  // Number, name and best time each keep kTileMarginRef inside the tile and clear of one another.
  Object* label = button->Find("Label");
  ui::Placement::At(anchor::Top, {0, kTileNumberTopRef}, {kLevelButtonSize.x - 2 * kTileMarginRef, 64}, {0.5f, 0})
      .ApplyTo(*label->GetComponent<ui::RectTransform>());
  label->GetComponent<ui::Text>()->fontSize = 76;
  // Child 1: the lock mark, hidden by the list for every open level.
  // A dimmed face with a lock badge in the corner: the number still reads, the lock at a glance.
  Object* mark = ui::CreateImage(button, "lockMark", Placement::Fill(), {0.02f, 0.03f, 0.05f, 0.55f}, ui::ImageShape::Rounded);
  mark->GetComponent<ui::Image>()->cornerRadius = theme.buttonCornerRadius;
  Object* badge = ui::CreateImage(mark, "Badge", Placement::At(anchor::TopRight, {-kTileCornerInsetRef, kTileCornerInsetRef},
                                                                {kTileCornerMarkRef, kTileCornerMarkRef}, {1, 0}),
                                  {0.02f, 0.03f, 0.05f, 0.9f}, ui::ImageShape::Circle);
  ui::CreateIcon(badge, "Icon", "lock", Placement::Fill(), theme.textMuted);
  // Child 2: room for the best time on this level.
  const float inner = kLevelButtonSize.x - 2 * kTileMarginRef;
  ui::TextOn(ui::CreateText(button, "bestText", "", theme.smallFontSize - 6,
                            Placement::At(anchor::Bottom, {0, -kTileMarginRef}, {inner, 30}, {0.5f, 1}),
                            {.color = theme.accent, .bold = true}))
      ->shrinkToFit = true;  // an assisted best's mark is the longer line
  ui::CreateText(button, "LevelName", levelName, theme.smallFontSize - 2, Placement::At(anchor::Top, {0, 140}, {inner, 66}, {0.5f, 0}),
                 {.color = theme.text, .wordWrap = true});
  return button;
}

template <class List>
void BuildLevelList(Object* modesScreen, const game::LevelListFamily& family, const HomeData& data, HomePanels& panels) {
  const auto& theme = ui::DefaultTheme();
  const int mode = family.mode;
  Object* list = CreateScreen(modesScreen, std::string(family.className));
  auto* controller = list->AddComponent<List>();
  controller->loading = panels.loading;
  controller->loadingbar = panels.loadingBar;
  controller->loadingPercentageText = panels.loadingPercentageText;
  controller->previousPanel = panels.modes;
  controller->timeToLoad = kTimeToLoadSeconds;

  Object* card = ui::CreatePanel(list, "LevelsCard", Placement::At(anchor::TopRight, {-60, 196}, {1160, 736}, {1, 0}));
  // The mode alone: the right of the heading's row holds the LEVELS, CUSTOM and DAILY tabs.
  Object* heading = ui::CreateText(card, "Heading", std::string(kModes[mode].listHeading), theme.bodyFontSize,
                                   Placement::At(anchor::TopLeft, {50, 34}, {440, 60}, {0, 0}),
                                   {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  if (mode == game::keys::kModeMultiPlayer) {
    // The rivals' difficulty beside the mode it changes.
    ui::TextOn(heading)->shrinkToFit = true;
    auto* rivals = list->AddComponent<game::RivalsLine>();
    rivals->text = ui::TextOn(heading);
    rivals->heading = kModes[mode].listHeading;
  }
  // Each level's best time in this mode, on the button, read each time the list shows.
  auto* best = list->AddComponent<game::LevelBestTimes>();
  best->mode = mode;
  for (int n = 1; n <= game::scene_names::kNumberOfLevels; ++n) {
    const std::string name = n <= static_cast<int>(data.levelNames.size()) ? data.levelNames[n - 1] : std::string();
    Object* button = LevelButton(list, n, name);
    controller->levelButton.push_back(button);
    ui::BindOperation(button, *controller, "LoadLevel", std::to_string(n));  // the list takes the levels it has buttons for
    best->texts.push_back(button->Find("bestText")->GetComponent<ui::Text>());
  }

  Object* notice = CreateNotice(list, "lockLevelPanel", "LEVEL LOCKED", "Win the level before it to open this one.");
  mud::Ref<game::LevelListController> ref(controller);
  Object* ok = CreateNoticeButton(notice, "OkButton", "OK", 0, 1, ui::ButtonStyle::Primary);
  ui::BindOperation(ok, *controller, "OkButtonClick");
  AddFocus(notice, ok, controller->levelButton.front().Get());
  controller->lockLevelPanel = notice;
  panels.backClosers.push_back({notice, [ref] { if (auto* c = ref.Get()) c->OkButtonClick(); }});

  list->SetActive(false);  // the mode selection shows one list at a time
  panels.levelLists[mode] = list;
  panels.levelScripts[mode] = controller;
}

}  // namespace

void BuildModesAndLevels(mud::Scene&, const HomeData& data, HomePanels& panels) {
  Object* screen = panels.modes;
  auto* modes = screen->AddComponent<game::ModeSelectionScript>();
  panels.modeScript = modes;
  modes->loadingbar = panels.loadingBar;
  modes->timeToLoad = kTimeToLoadSeconds;
  modes->loading = panels.loading;
  modes->previousPanel = panels.garage;

  ui::BindOperation(CreateScreenHeader(screen, "CHOOSE YOUR RACE", "BackButton")->Find("BackButton"), *modes);
  auto* badges = screen->AddComponent<ModeLockBadges>();
  badges->modes = modes;
  for (int m = 0; m < kModeCount; ++m) {
    Object* badge = nullptr;
    modes->modeButtons.push_back(ModeButton(screen, kModes[m], m, modes, badge));
    badges->badges[m] = badge;
  }

  BuildLevelList<game::LevelSelection>(screen, game::kFreeModeList, data, panels);
  BuildLevelList<game::MultiPlayerLevelSelectionScript>(screen, game::kMultiPlayerList, data, panels);
  BuildLevelList<game::TimeTrialLevelSelectionScript>(screen, game::kTimeTrialList, data, panels);
  for (Object* list : panels.levelLists) modes->levelSelection.push_back(list);
  // Every lock on the screen in the markers' colours the player chose.
  auto* locks = screen->AddComponent<game::LockMarks>();
  locks->iconColour = ui::DefaultTheme().textMuted;
  locks->discColour = {0.02f, 0.03f, 0.05f, 0.9f};
  for (int m = 0; m < kModeCount; ++m) locks->marks.push_back({ui::ImageOn(badges->badges[m].Get()), {}});
  for (Object* list : panels.levelLists)
    for (int n = 1; n <= game::scene_names::kNumberOfLevels; ++n)
      if (Object* disc = list->Find("LevelButton" + std::to_string(n) + "/lockMark/Badge"))
        locks->marks.push_back({ui::ImageOn(ui::PartOf(disc, "Icon")), ui::ImageOn(disc)});

  Object* lock = CreateNotice(screen, "modeLockPanel", "MODE LOCKED",
                              "Win free ride level 5 to open Race, and race level 5 to open Time Trial.");
  const mud::ObjectRef lockRef(lock);
  auto close = [lockRef] {
    if (game::AudioScript* cues = game::AudioScript::instance) cues->PlayClickSound();
    if (Object* l = lockRef.Get()) l->SetActive(false);
  };
  Object* ok = CreateNoticeButton(lock, "OkButton", "OK", 0, 1, ui::ButtonStyle::Primary);
  ui::ButtonOn(ok)->Bind("modeLockPanel.Close", close);
  AddFocus(lock, ok, modes->modeButtons.front().Get());
  modes->modeLockPanel = lock;
  panels.backClosers.push_back({lock, close});

  auto* focus = screen->AddComponent<FocusOnShow>();
  focus->target = modes->modeButtons.front();
  focus->restoreOnHide = false;
}

}  // namespace scenes::home
