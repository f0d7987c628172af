/*
 * Takes a level list from the player's choice to the start of a scene load. The choice is held in
 * levelNum, and the race and replay paths meet in Open, which tests the lock and the build's scene
 * list before it shows the loading overlay and starts the routine Wait returns. LoadLevel and
 * Selectlevel also store the choice; watching a replay stores nothing and sends no design event.
 * Lock tests read unlockLevelNum, a copy of the stored count that OnEnable and Unlocklevelbutton
 * refresh; until one of them has run, its initial 0 locks every level.
 */
#include "game/menus/level_selection.h"

#include <charconv>
#include <optional>

#include "engine/core/log.h"
#include "game/keys/prefs.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel_switch.h"
#include "game/services/design_events.h"
#include "game/shell/scene_load_routine.h"
#include "packages/toast/open_link.h"

namespace game {

using menus::Show;

namespace {

// The whole text as a decimal number, or nothing: no blanks, signs, fractions or trailing letters.
std::optional<int> ParseLevelNumber(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" leaves p short of the end, and
  // a number too big for int sets ec; both are refused.
  if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
  return value;
}

}  // namespace

void LevelListController::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument("LoadLevel", [this](const std::string& name) { LoadLevel(name); },
                      [this](const std::string& name) {
                        // The upper bound is read each time the check runs, so it follows
                        // levelButton as the list is filled.
                        return mud::WholeNumberFrom(1, static_cast<int>(levelButton.size()))(name);
                      });
  ops.Add("Selectlevel", [this] { Selectlevel(); });
  ops.Add("NextButtonFunction", [this] { NextButtonFunction(); });
  ops.Add("OkButtonClick", [this] { OkButtonClick(); });
  ops.Add("BackButton", [this] { BackButton(); });
  ops.AddWithArgument("DoLoadingAnimation", [this](const std::string& path) { DoLoadingAnimation(engine().Find(path)); });
  ops.Add("Unlocklevelbutton", [this] { Unlocklevelbutton(); });
  ops.AddWithArgument("OpenURL", [this](const std::string& url) { OpenURL(url); });
}

void LevelListController::OnEnable() {
  // A count of 0 is raised to 1 in the store before it is read back, so level 1 is open on a first
  // visit.
  if (Prefs::GetInt(engine(), family_.unlockKey) == 0) Prefs::SetInt(engine(), family_.unlockKey, 1);
  const int count = Prefs::GetInt(engine(), family_.unlockKey);
  levelNum = 1;
  unlockLevelNum = count;
  unlockLevels(count);
}

// With a count of 3, indexes 0 to 2 (levels 1 to 3) lose their marks; a count above the number of
// buttons stops at the last one.
void LevelListController::unlockLevels(int num) {
  // Only ever hides marks: the scene shows every mark to begin with.
  for (int i = 0; i < num && i < static_cast<int>(levelButton.size()); ++i)
    if (mud::Object* button = levelButton[i].Get())
      if (mud::Object* mark = button->child(1)) mark->SetActive(false);
}

void LevelListController::LoadLevel(const std::string& levelName) {
  const std::optional<int> parsed = ParseLevelNumber(levelName);
  if (!parsed) {
    mud::Log::Line(std::string(family_.className) + ".LoadLevel: '" + levelName + "' is not a level number");
    return;
  }
  if (family_.logsParsedInLoadLevel) mud::Log::Line(std::to_string(*parsed));
  // Zero and negative numbers end here: from_chars reads "-3" as -3, so parsing alone does not
  // refuse them.
  if (*parsed < 1 || *parsed > static_cast<int>(levelButton.size())) {
    mud::Log::Line(std::string(family_.className) + ".LoadLevel: there is no level " + levelName);
    return;
  }
  levelNum = *parsed;
  // Stored ahead of the lock test, so a locked level is recorded too.
  Prefs::SetInt(engine(), keys::kLevel, levelNum);
  // Open only ever shows the notice; hiding one left from an earlier locked choice happens here.
  Show(lockLevelPanel, IsLocked(levelNum, unlockLevelNum));
  NextButtonFunction();
}

void LevelListController::Selectlevel() {
  Prefs::SetInt(engine(), keys::kLevel, levelNum);
  const bool locked = IsLocked(levelNum, unlockLevelNum);
  if (locked && family_.logsLockedInSelectlevel) mud::Log::Line(std::to_string(levelNum));
  Show(lockLevelPanel, locked);
  NextButtonFunction();
}

void LevelListController::NextButtonFunction() { Open(true); }

// levelNum does change, so a later Selectlevel would store and open the watched level unless
// another is chosen or the list is enabled again first.
bool LevelListController::LoadLevelToWatch(int level) {
  if (level < 1 || level > static_cast<int>(levelButton.size())) return false;
  // "level" stays the level last chosen to race: watching chooses nothing.
  levelNum = level;
  return Open(false);
}

bool LevelListController::Open(bool toRace) {
  menus::PlayClick();
  if (IsLocked(levelNum, unlockLevelNum)) {
    Show(lockLevelPanel, true);
    return false;
  }
  if (engine().BuildIndexOf(scene_names::LevelSceneName(levelNum)) < 0) {
    // Nothing would ever replace the loading screen; the level files are checked when their scenes build.
    mud::Log::Line(std::string(family_.className) + ": no scene " + scene_names::LevelSceneName(levelNum) + " in the build");
    return false;
  }
  // Reached only after both tests pass, so a refused level leaves the overlay as it was.
  Show(loading, true);
  StartRoutine(Wait(toRace));
  return true;
}

// Not a coroutine itself: the request is built at the call, with levelNum as it is then.
mud::Routine LevelListController::Wait(bool toRace) {
  SceneLoadRequest request;
  request.sceneName = scene_names::LevelSceneName(levelNum);
  request.percentSuffix = "%";
  if (toRace) {
    // The callback runs later, so it takes a copy of the level and the engine instead of this
    // list; the mode is read from the store only when it runs.
    const int level = levelNum;
    mud::Engine& e = engine();
    request.afterLoadStarted = [&e, level] {
      DesignEvents::Send(e, DesignEvents::LevelSelected(Prefs::GetInt(e, keys::kMode), level));
    };
  }
  return LoadSceneWithProgress(engine(), std::move(request), loadingbar, loadingPercentageText);
}

void LevelListController::OkButtonClick() {
  menus::PlayClick();
  Show(lockLevelPanel, false);
}

void LevelListController::BackButton() {
  menus::PlayClick();
  Show(loading, true);
  DoLoadingAnimation(previousPanel.Get());
}

void LevelListController::DoLoadingAnimation(mud::Object* gameObjectToActivate) {
  StartPanelSwitch(*this, gameObjectToActivate, loading, loadingbar, loadingPercentageText, timeToLoad);
}

void LevelListController::Unlocklevelbutton() {
  menus::PlayClick();
  // With a count of 3, level 4 is locked (3 < 4); raising it to 4 opens level 4, since 4 < 4 is
  // false.
  Prefs::SetInt(engine(), family_.unlockKey, Prefs::GetInt(engine(), family_.unlockKey) + 1);
  // The lock test follows at once; the marks wait until the panel is shown again.
  unlockLevelNum = Prefs::GetInt(engine(), family_.unlockKey);
}

void LevelListController::OpenURL(const std::string& url) {
  menus::PlayClick();
  mud::toast::OpenLink(engine(), url);
}

}  // namespace game
