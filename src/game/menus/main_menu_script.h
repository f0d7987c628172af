// The main menu panel of "Home": greets the player by name (asking for one on the first visit), shows the
// coin total, carries the sound and vibration toggles, opens the settings panel and the exit question,
// opens the game's web links and the privacy dialog, and leads on to the next panel through the panel
// switch with loading animation. InputNameField echoes a typed name as a greeting. Game rules only: no
// SDL, GL or race code; the scene builder wires every field.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/keys/store_keys.h"

namespace game {

class MainMenuScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "MainMenuScript"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::ObjectRef MainMenuPanel;  // the panel this sits on (kept for the scene; nothing reads it)
  mud::ObjectRef nextPanel;      // where Play leads
  mud::ObjectRef loading;        // the loading overlay
  mud::ObjectRef exitDialogue;
  mud::ObjectRef settingsDialogue;
  mud::ObjectRef controlsDialogue;  // the list of what every control is bound to
  mud::ObjectRef audioLine;    // shown while sound is off
  mud::ObjectRef vibrateLine;  // shown while vibration is off
  mud::ObjectRef playerNameInputDialogue;
  mud::Ref<mud::ui::Slider> loadingbar;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  int isMusicOn = 0;  // kept for the scene; nothing reads it
  mud::Ref<mud::ui::Text> totalEarningTxt;
  // False at launch; the first Play press of the run sets it, so only that press asks for an interstitial.
  static inline bool isfirsttimeplay = false;
  std::string theName;                 // the last name confirmed in the name dialog
  mud::ObjectRef playerNameInputField;  // its input field (or text) holds the typed name
  mud::ObjectRef nameRefusedNotice;     // in the name dialog: says an empty name cannot be taken
  mud::Ref<mud::ui::Text> nameToShowOnMainMenu;
  float timeToLoad = 1.0f;  // seconds the panel switch takes
  // The most recently created main menu; cleared when it goes (only if it still points here).
  static inline thread_local MainMenuScript* instance = nullptr;

  // The label shows at most this many characters of a stored name (the name field's own limit), so a long
  // name from an older store is cut with "…" rather than pushed off the card.
  static constexpr size_t kNameLabelCharacters = keys::kPlayerNameShownCharacters;

  void PlayButton();
  void DoLoadingAnimation(mud::Object* gameObjectToActivate);
  void SettingsButton();
  void SettingsCloseButton();
  void ControlsButton();
  void ControlsCloseButton();
  void Exitbtn();
  void YesButton();
  void NoButton();
  void ChangePlayerName();
  void PlayerNameOKButton();
  // The name field changed: the refusal of an empty name has been answered.
  void PlayerNameTyped();
  void SoundButton();
  void VibrateButton();
  void OpenURL(const std::string& url);
  void OpenPrivacyPolicy();

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

private:
  // The back key's press on the menu: closes the topmost dialog open on it; false when none is.
  bool CloseTopDialog();
  // The press that is held now was made on the menu with no dialog open, so each frame it is held asks
  // before quitting; a press that closed a dialog never goes on to ask.
  bool backHoldAsks_ = false;
};

class InputNameField : public mud::Component {
public:
  std::string_view TypeName() const override { return "InputNameField"; }
  void ListOperations(mud::OperationList& ops) override;

  std::string theName;
  mud::ObjectRef inputField;   // holds the typed name
  mud::ObjectRef textDisplay;  // shows the greeting

  // theName = the typed text; the greeting becomes "Hello" + name + " " (no blank after "Hello").
  void StoreName();
};

}  // namespace game
