/*
 * Keeps the stored mode, the visible level list and the highlighted button in step. The three mode
 * buttons and the first display all go through SelectMode, which tests the mode's flag before it
 * changes anything, then stores the mode, clears the panel and shows the chosen part. The mode
 * number indexes both levelSelection and modeButtons, so their order must match the mode keys.
 */
#include "game/menus/mode_selection_script.h"

#include "game/menus/menu_widgets.h"
#include "game/menus/panel_switch.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

using menus::Show;

void ModeSelectionScript::ListOperations(mud::OperationList& ops) {
  ops.Add("FreeModeButton", [this] { FreeModeButton(); });
  ops.Add("MultiPlayerModeButton", [this] { MultiPlayerModeButton(); });
  ops.Add("TimeTrialModeButton", [this] { TimeTrialModeButton(); });
  ops.Add("BackButton", [this] { BackButton(); });
  ops.AddWithArgument("DoLoadingAnimation", [this](const std::string& path) { DoLoadingAnimation(engine().Find(path)); });
}

// Start runs once per component, before its first frame: once per visit to "Home", however often the
// panel is shown again during that visit.
void ModeSelectionScript::Start() {
  Prefs::SetInt(engine(), keys::kMode, keys::kModeFree);
  // Free mode passes the lock test, so this stores the mode again, and it plays the click without
  // a tap.
  FreeModeButton();
}

bool ModeSelectionScript::IsModeOpen(int mode) const {
  if (mode == keys::kModeFree) return true;
  // Any mode that is neither free nor multiplayer is tested against the time-trial flag.
  const std::string_view flag = mode == keys::kModeMultiPlayer ? keys::kUnlockMultiPlayerMode : keys::kUnlockedTimeTrialMode;
  return Prefs::GetInt(engine(), flag) == 1;
}

void ModeSelectionScript::FreeModeButton() { SelectMode(keys::kModeFree); }
void ModeSelectionScript::MultiPlayerModeButton() { SelectMode(keys::kModeMultiPlayer); }
void ModeSelectionScript::TimeTrialModeButton() { SelectMode(keys::kModeTimeTrial); }

void ModeSelectionScript::SelectMode(int mode) {
  if (!IsModeOpen(mode)) {
    Show(modeLockPanel, true);  // no click, nothing written
    return;
  }
  Prefs::SetInt(engine(), keys::kMode, mode);
  // Must come before ShowMode, or it would hide the list just shown.
  Deactivateall();
  menus::PlayClick();
  ShowMode(mode);
}

void ModeSelectionScript::ShowMode(int mode) {
  // Each vector has its own bound, so a mode past the end of one can still show in the other; a
  // negative mode is not caught.
  if (mode < static_cast<int>(levelSelection.size())) Show(levelSelection[mode], true);
  if (mode < static_cast<int>(modeButtons.size()))
    if (mud::Object* button = modeButtons[mode].Get())
      if (mud::Object* highlight = button->child(1)) highlight->SetActive(true);
}

void ModeSelectionScript::Deactivateall() {
  for (size_t i = 0; i < levelSelection.size(); ++i) {
    Show(levelSelection[i], false);
    if (i < modeButtons.size())
      if (mud::Object* button = modeButtons[i].Get())
        if (mud::Object* highlight = button->child(1)) highlight->SetActive(false);
  }
}

void ModeSelectionScript::BackButton() {
  menus::PlayClick();
  Show(loading, true);
  DoLoadingAnimation(previousPanel.Get());
}

void ModeSelectionScript::DoLoadingAnimation(mud::Object* gameObjectToActivate) {
  // This panel writes no percentage text.
  StartPanelSwitch(*this, gameObjectToActivate, loading, loadingbar, {}, timeToLoad);
}

}  // namespace game
