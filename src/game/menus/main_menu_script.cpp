#include "game/menus/main_menu_script.h"

#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8_text.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/menus/menu_ads.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel_switch.h"
#include "game/settings/key_binding_script.h"
#include "game/settings/sound_settings.h"
#include "packages/toast/open_link.h"

namespace game {

using menus::PlayClick;
using menus::Show;

namespace {

// Blanks at either end of a typed name are dropped; a name of blanks only counts as empty, which is refused.
std::string TrimmedName(const std::string& typed) {
  const size_t first = typed.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return typed.substr(first, typed.find_last_not_of(' ') - first + 1);
}

}  // namespace

void MainMenuScript::ListOperations(mud::OperationList& ops) {
  ops.Add("PlayButton", [this] { PlayButton(); });
  ops.AddWithArgument("DoLoadingAnimation", [this](const std::string& path) { DoLoadingAnimation(engine().Find(path)); });
  ops.Add("SettingsButton", [this] { SettingsButton(); });
  ops.Add("SettingsCloseButton", [this] { SettingsCloseButton(); });
  ops.Add("ControlsButton", [this] { ControlsButton(); });
  ops.Add("ControlsCloseButton", [this] { ControlsCloseButton(); });
  ops.Add("Exitbtn", [this] { Exitbtn(); });
  ops.Add("YesButton", [this] { YesButton(); });
  ops.Add("NoButton", [this] { NoButton(); });
  ops.Add("ChangePlayerName", [this] { ChangePlayerName(); });
  ops.Add("PlayerNameOKButton", [this] { PlayerNameOKButton(); });
  ops.Add("SoundButton", [this] { SoundButton(); });
  ops.Add("VibrateButton", [this] { VibrateButton(); });
  ops.AddWithArgument("OpenURL", [this](const std::string& url) { OpenURL(url); });
  ops.Add("OpenPrivacyPolicy", [this] { OpenPrivacyPolicy(); });
}

void MainMenuScript::Awake() {
  mud::ClaimInstance(instance, *this);
  if (Prefs::GetInt(engine(), keys::kFirstPlay) == 0) Prefs::SetInt(engine(), keys::kFirstPlay, 1);
  if (Prefs::GetInt(engine(), keys::kNameSet) == 0) Show(playerNameInputDialogue, true);
}

void MainMenuScript::OnEnable() {
  // Each time the menu comes back, so a name confirmed meanwhile shows from then on.
  menus::SetText(nameToShowOnMainMenu,
                 mud::ui::utf8::Truncate(Prefs::GetString(engine(), keys::kPlayerName), kNameLabelCharacters));
}

void MainMenuScript::OnDisable() { backHoldAsks_ = false; }

void MainMenuScript::Start() {
  engine().time().SetTimeScale(1.0f);
  menus::SetText(totalEarningTxt, std::to_string(Prefs::GetInt(engine(), keys::kTotalEarning)) + " ");
  SoundSettings::ApplySoundSetting(engine(), audioLine.Get());
  SoundSettings::ApplyVibrationIndicator(engine(), vibrateLine.Get());
}

void MainMenuScript::Update() {
  // The device back key goes back one step at a time: a press closes the topmost dialog open on the menu
  // (the quit question included), and only on the menu itself does it ask before quitting, then on every
  // frame it is held (the question just stays up). Not while the loading overlay covers the menu on the way
  // to another panel, nor while the settings' key rebinding waits for a key: Escape cancels that wait.
  const mud::ui::UiSystem* ui = mud::ui::UiSystem::Of(engine());
  if (!ui || !ui->BackHeld()) {
    backHoldAsks_ = false;
    return;
  }
  if (menus::IsShown(loading) || KeyBindingScript::BlocksBackKey(engine())) return;
  if (ui->BackPressedThisFrame()) backHoldAsks_ = !CloseTopDialog();
  if (backHoldAsks_) Exitbtn();
}

bool MainMenuScript::CloseTopDialog() {
  if (menus::IsShown(exitDialogue)) {
    NoButton();
  } else if (menus::IsShown(playerNameInputDialogue)) {
    // A name change can be called off; the first name cannot be skipped, so the dialog stays.
    if (Prefs::GetInt(engine(), keys::kNameSet) == 1) {
      PlayClick();
      Show(playerNameInputDialogue, false);
    }
  } else if (menus::IsShown(controlsDialogue)) {
    ControlsCloseButton();
  } else if (menus::IsShown(settingsDialogue)) {
    SettingsCloseButton();
  } else {
    return false;
  }
  return true;
}

void MainMenuScript::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

void MainMenuScript::PlayButton() {
  if (!isfirsttimeplay) {
    isfirsttimeplay = true;
    menus::MenuAds::ShowInterstitial("MainMenuScript.PlayButton");
  }
  PlayClick();
  Show(loading, true);
  DoLoadingAnimation(nextPanel.Get());
}

void MainMenuScript::DoLoadingAnimation(mud::Object* gameObjectToActivate) {
  StartPanelSwitch(*this, gameObjectToActivate, loading, loadingbar, loadingPercentageText, timeToLoad);
}

void MainMenuScript::SettingsButton() {
  PlayClick();
  Show(settingsDialogue, true);
}

void MainMenuScript::SettingsCloseButton() {
  PlayClick();
  Show(settingsDialogue, false);
}

void MainMenuScript::ControlsButton() {
  PlayClick();
  Show(controlsDialogue, true);
}

void MainMenuScript::ControlsCloseButton() {
  PlayClick();
  Show(controlsDialogue, false);
}

void MainMenuScript::Exitbtn() {
  PlayClick();
  Show(exitDialogue, true);
}

void MainMenuScript::YesButton() {
  PlayClick();
  engine().RequestQuit();
}

void MainMenuScript::NoButton() {
  PlayClick();
  Show(exitDialogue, false);
}

void MainMenuScript::ChangePlayerName() {
  PlayClick();
  Show(nameRefusedNotice, false);
  Show(playerNameInputDialogue, true);
}

void MainMenuScript::PlayerNameOKButton() {
  const std::string typed = TrimmedName(menus::TextOf(playerNameInputField.Get()));
  if (typed.empty()) {
    // Refused: the dialog stays open until there is a name, says why, and the field takes typing again
    // (Enter or a click on OK had ended its text entry).
    Show(nameRefusedNotice, true);
    if (auto* ui = mud::ui::UiSystem::Of(engine()))
      if (mud::Object* field = playerNameInputField.Get(); field && field->activeInHierarchy()) ui->Activate(*field);
    return;
  }
  Show(nameRefusedNotice, false);
  theName = typed;
  Prefs::SetString(engine(), keys::kPlayerName, theName);
  Show(playerNameInputDialogue, false);
  Prefs::SetInt(engine(), keys::kNameSet, 1);
}

void MainMenuScript::PlayerNameTyped() { Show(nameRefusedNotice, false); }

void MainMenuScript::SoundButton() { SoundSettings::ToggleSound(engine(), audioLine.Get()); }

void MainMenuScript::VibrateButton() { SoundSettings::ToggleVibration(engine(), vibrateLine.Get()); }

void MainMenuScript::OpenURL(const std::string& url) {
  PlayClick();
  // Only plain absolute http/https links open; one that cannot (no browser) says so with its address.
  mud::toast::OpenLink(engine(), url);
}

void MainMenuScript::OpenPrivacyPolicy() { menus::MenuAds::ShowPrivacyDialog(); }

void InputNameField::ListOperations(mud::OperationList& ops) { ops.Add("StoreName", [this] { StoreName(); }); }

void InputNameField::StoreName() {
  theName = menus::TextOf(inputField.Get());
  if (mud::Object* display = textDisplay.Get())
    if (auto* text = display->GetComponentInChildren<mud::ui::Text>()) text->text = "Hello" + theName + " ";
}

}  // namespace game
