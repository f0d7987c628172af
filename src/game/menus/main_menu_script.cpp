#include "game/menus/main_menu_script.h"

#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8_text.h"
#include "game/menus/menu_ads.h"
#include "game/menus/menu_widgets.h"
#include "game/menus/panel_switch.h"
#include "game/settings/key_binding_script.h"
#include "game/settings/sound_settings.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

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

void MainMenuScript::Start() {
  engine().time().SetTimeScale(1.0f);
  menus::SetText(totalEarningTxt, std::to_string(Prefs::GetInt(engine(), keys::kTotalEarning)) + " ");
  SoundSettings::ApplySoundSetting(engine(), audioLine.Get());
  SoundSettings::ApplyVibrationIndicator(engine(), vibrateLine.Get());
}

void MainMenuScript::Update() {
  // The device back key asks before quitting, on every frame it is held (the exit question just stays up).
  // Not while the loading overlay covers the menu on the way to another panel.
  // Nor while the settings' key rebinding waits for a key: Escape cancels that wait.
  const mud::ui::UiSystem* ui = mud::ui::UiSystem::Of(engine());
  if (ui && ui->BackHeld() && !menus::IsShown(loading) && !KeyBindingScript::BlocksBackKey(engine())) Exitbtn();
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
  Show(playerNameInputDialogue, true);
}

void MainMenuScript::PlayerNameOKButton() {
  const std::string typed = TrimmedName(menus::TextOf(playerNameInputField.Get()));
  if (typed.empty()) return;  // refused: the dialog stays open until there is a name
  theName = typed;
  Prefs::SetString(engine(), keys::kPlayerName, theName);
  Show(playerNameInputDialogue, false);
  Prefs::SetInt(engine(), keys::kNameSet, 1);
}

void MainMenuScript::SoundButton() { SoundSettings::ToggleSound(engine(), audioLine.Get()); }

void MainMenuScript::VibrateButton() { SoundSettings::ToggleVibration(engine(), vibrateLine.Get()); }

void MainMenuScript::OpenURL(const std::string& url) {
  PlayClick();
  mud::OpenUrl(url);  // only plain absolute http/https links open; anything else writes one log line
}

void MainMenuScript::OpenPrivacyPolicy() { menus::MenuAds::ShowPrivacyDialog(); }

void InputNameField::ListOperations(mud::OperationList& ops) { ops.Add("StoreName", [this] { StoreName(); }); }

void InputNameField::StoreName() {
  theName = menus::TextOf(inputField.Get());
  if (mud::Object* display = textDisplay.Get())
    if (auto* text = display->GetComponentInChildren<mud::ui::Text>()) text->text = "Hello" + theName + " ";
}

}  // namespace game
