// The main menu screen of "Home": the menu card (title, greeting, play, settings, controls, quit, the sound
// and vibration toggles, privacy and web links), the coin pill and driver card, and the main menu's dialogs
// (settings and the controls list from their own builders, name, quit), wired to MainMenuScript and
// InputNameField.
#include "game/menus/main_menu_script.h"
#include "game/services/design_events.h"
#include "game/services/on_enable_disable_event_handler.h"
#include "game/settings/audio_script.h"
#include "scenes/controls_panel.h"
#include "scenes/home_parts.h"
#include "scenes/settings_panel.h"

namespace scenes::home {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

namespace {

// The name field's limit: long enough for most names, short enough for the driver card and the label over
// the car in a race.
constexpr int kNameCharacters = static_cast<int>(game::MainMenuScript::kNameLabelCharacters);

// Anchor and pivot are both the parent's top left, so x and y give the button's own top left
// corner inside the card.
Object* RoundButton(Object* parent, const std::string& name, const std::string& icon, float x, float y) {
  return ui::CreateIconButton(parent, name, icon, Placement::At(anchor::TopLeft, {x, y}, {96, 96}, {0, 0}));
}

void BuildMenuCard(Object* screen, const HomeData& data, game::MainMenuScript* menu, Object*& greeting) {
  const auto& theme = ui::DefaultTheme();
  Object* card = ui::CreatePanel(screen, "MenuCard", Placement::At(anchor::Left, {80, 30}, {640, 960}, {0, 0.5f}));
  ui::CreateText(card, "Title", "MUDLARK", 100, Placement::At(anchor::Top, {0, 34}, {600, 130}, {0.5f, 0}),
                 {.color = theme.accent, .bold = true});
  ui::CreateText(card, "Tagline", "OFF-ROAD RACING", theme.smallFontSize + 2, Placement::At(anchor::Top, {0, 160}, {600, 44}, {0.5f, 0}),
                 {.color = theme.textMuted, .bold = true});
  greeting = ui::CreateText(card, "greetingText", "", theme.bodyFontSize + 4, Placement::At(anchor::Top, {0, 222}, {600, 60}, {0.5f, 0}),
                            {.color = theme.text});
  // A long name (twenty wide letters) is drawn smaller rather than past the card's edges.
  ui::TextOn(greeting)->shrinkToFit = true;

  Object* play = ui::CreateButton(card, "PlayButton", "PLAY", Placement::At(anchor::Top, {0, 306}, {540, 136}, {0.5f, 0}),
                                  ui::ButtonStyle::Success);
  ui::LabelOf(play)->fontSize = 60;
  ui::BindOperation(play, *menu);
  ui::BindOperation(ui::CreateButton(card, "SettingsButton", "SETTINGS", Placement::At(anchor::Top, {0, 464}, {540, 92}, {0.5f, 0}),
                                     ui::ButtonStyle::Secondary),
                    *menu);
  ui::CreateButton(card, "ControlsButton", "CONTROLS", Placement::At(anchor::Top, {0, 572}, {540, 92}, {0.5f, 0}),
                   ui::ButtonStyle::Secondary);
  ui::BindOperation(ui::CreateButton(card, "Exitbtn", "QUIT", Placement::At(anchor::Top, {0, 680}, {540, 92}, {0.5f, 0}),
                                     ui::ButtonStyle::Danger),
                    *menu);

  // The round buttons along the bottom of the card: sound, vibration, privacy, website, more games.
  ui::CreateText(card, "TogglesCaption", "SOUND  \u00B7  VIBRATION  \u00B7  PRIVACY  \u00B7  LINKS", theme.smallFontSize - 4,
                 Placement::At(anchor::Top, {0, 790}, {600, 40}, {0.5f, 0}), {.color = theme.textMuted});
  const float y = 836, x0 = 40, step = 112;
  Object* sound = RoundButton(card, "SoundButton", "sound", x0, y);
  ui::BindOperation(sound, *menu);
  Object* audioLine = ui::CreateIcon(sound, "audioLine", "slash", Placement::Fill());
  Object* vibrate = RoundButton(card, "VibrateButton", "vibrate", x0 + step, y);
  ui::BindOperation(vibrate, *menu);
  Object* vibrateLine = ui::CreateIcon(vibrate, "vibrateLine", "slash", Placement::Fill());
  ui::BindOperation(RoundButton(card, "PrivacyButton", "info", x0 + 2 * step, y), *menu, "OpenPrivacyPolicy");
  ui::BindOperation(RoundButton(card, "WebsiteButton", "web", x0 + 3 * step, y), *menu, "OpenURL", data.links.website);
  ui::BindOperation(RoundButton(card, "MoreGamesButton", "plus", x0 + 4 * step, y), *menu, "OpenURL", data.links.moreGames);
  audioLine->SetActive(false);
  vibrateLine->SetActive(false);
  menu->audioLine = audioLine;
  menu->vibrateLine = vibrateLine;
}

void BuildDriverCorner(Object* screen, const HomeData& data, game::MainMenuScript* menu) {
  const auto& theme = ui::DefaultTheme();
  menu->totalEarningTxt = CreateCoinPill(screen, "CoinPill", "totalEarningTxt");
  Object* driver = ui::CreatePanel(screen, "DriverCard", Placement::At(anchor::TopRight, {-60, kTopRightBannerClearance + 120}, {520, 124}));
  ui::CreateText(driver, "Caption", "DRIVER", theme.smallFontSize, Placement::At(anchor::TopLeft, {32, 16}, {300, 40}, {0, 0}),
                 {.align = ui::TextAlign::Left, .color = theme.textMuted, .bold = true});
  Object* name = ui::CreateText(driver, "nameToShowOnMainMenu", "", theme.bodyFontSize + 2,
                                Placement::At(anchor::TopLeft, {32, 54}, {370, 56}, {0, 0}),
                                {.align = ui::TextAlign::Left, .color = theme.text, .bold = true});
  menu->nameToShowOnMainMenu = name->GetComponent<ui::Text>();
  menu->nameToShowOnMainMenu->shrinkToFit = true;  // a long name keeps clear of the edit button
  ui::BindOperation(ui::CreateIconButton(driver, "ChangePlayerNameButton", "edit", Placement::At(anchor::Right, {-22, 0}, {84, 84}, {1, 0.5f})),
                    *menu, "ChangePlayerName");

  // The small print: the game's policy pages.
  Object* links = ui::CreateRect(screen, "Links", Placement::At(anchor::BottomRight, {-60, -40}, {760, 70}, {1, 1}));
  ui::BindOperation(ui::CreateButton(links, "PrivacyPolicyButton", "PRIVACY POLICY", Placement::At(anchor::Right, {-380, 0}, {360, 64}, {1, 0.5f}),
                                     ui::ButtonStyle::Ghost),
                    *menu, "OpenURL", data.links.privacyPolicy);
  ui::BindOperation(ui::CreateButton(links, "TermsButton", "TERMS OF SERVICE", Placement::At(anchor::Right, {0, 0}, {360, 64}, {1, 0.5f}),
                                     ui::ButtonStyle::Ghost),
                    *menu, "OpenURL", data.links.termsOfService);
  ui::CreateText(screen, "DragHint", "Drag the car to turn it", theme.smallFontSize,
                 Placement::At(anchor::Bottom, {260, -150}, {600, 44}), {.color = {1, 1, 1, 0.7f}});
}

void BuildNameDialog(Object* screen, game::MainMenuScript* menu, Object* greeting) {
  const auto& theme = ui::DefaultTheme();
  Object* dialog = ui::CreateModal(screen, "playerNameInputDialogue", {1200, 960}, "WHAT'S YOUR NAME?");
  Object* panel = dialog->Find("Panel");
  ui::CreateText(panel, "Body", "It rides over your car in every race.", theme.bodyFontSize,
                 Placement::At(anchor::Top, {0, 160}, {1000, 56}, {0.5f, 0}), {.color = theme.textMuted});
  // Over the line above when OK finds no name.
  Object* refused = ui::CreateImage(panel, "nameRefusedNotice", Placement::At(anchor::Top, {0, 156}, {1040, 64}, {0.5f, 0}),
                                    theme.danger, ui::ImageShape::Rounded);
  refused->GetComponent<ui::Image>()->cornerRadius = 32;
  ui::CreateText(refused, "Text", "Type a name first: it can't be empty", theme.bodyFontSize, Placement::Fill(),
                 {.color = theme.text, .bold = true});
  refused->SetActive(false);
  menu->nameRefusedNotice = refused;
  Object* fieldObject = ui::CreateInputField(panel, "playerNameInputField", "Type your name", kNameCharacters,
                                             Placement::At(anchor::Top, {0, 236}, {780, 104}, {0.5f, 0}));
  auto* field = fieldObject->GetComponent<ui::InputField>();
  field->fontSize = 48;
  ui::CreateOnScreenKeyboard(panel, "Keyboard", field, Placement::At(anchor::Top, {0, 372}, {970, 420}, {0.5f, 0}));
  Object* ok = ui::CreateButton(panel, "OkButton", "OK", Placement::At(anchor::Bottom, {0, -44}, {420, 110}, {0.5f, 1}),
                                ui::ButtonStyle::Success);
  ui::BindOperation(ok, *menu, "PlayerNameOKButton");

  // The greeting on the menu card follows what is typed.
  auto* echo = fieldObject->AddComponent<game::InputNameField>();
  echo->inputField = fieldObject;
  echo->textDisplay = greeting;
  mud::Ref<game::InputNameField> echoRef(echo);
  mud::Ref<game::MainMenuScript> menuRef(menu);
  field->onValueChanged.Add([echoRef, menuRef](const std::string&) {
    if (game::InputNameField* e = echoRef.Get()) e->StoreName();
    if (game::MainMenuScript* m = menuRef.Get()) m->PlayerNameTyped();
  });
  field->onSubmit.Add([menuRef](const std::string&) {
    if (game::MainMenuScript* m = menuRef.Get()) m->PlayerNameOKButton();
  });
  AddFocus(dialog, fieldObject, screen->Find("PlayButton"));
  dialog->SetActive(false);
  menu->playerNameInputDialogue = dialog;
  menu->playerNameInputField = fieldObject;
}

// A dimmed full-screen layer that fades in, for a card built into it. It is a dialog's backdrop, as the pause
// card under the race's settings is: the banner above dims with the screen and takes no press meanwhile,
// and the layer draws over whatever the screen added after it.
Object* CreateDimmedLayer(Object* screen, const std::string& name) {
  Object* layer = ui::CreateImage(screen, name, Placement::Fill(), ui::DefaultTheme().backdrop, ui::ImageShape::Rect, true);
  layer->GetComponent<ui::Image>()->backdrop = true;
  auto* fade = layer->AddComponent<ui::AnimationPlayer>();
  fade->clips.push_back({"Show", 0.18f, ui::AnimationPlayer::Effect::FadeIn});
  fade->defaultClip = "Show";
  fade->unscaledTime = true;
  return layer;
}

// The dialog reports its opening and closing as design events through its panel companion (no pop-up of
// its own: counter 0), so the analytics see how often players look at settings and controls.
void ReportShowAndHide(Object* dialog, std::string_view shownEvent, std::string_view hiddenEvent) {
  auto* handler = dialog->AddComponent<game::OnEnableDisableEventHandler>();
  handler->counter = 0;
  const mud::Ref<game::OnEnableDisableEventHandler> ref(handler);
  // The event name is copied into a std::string because the parameter is a view, whose text need
  // not outlive this call.
  handler->onEnableEvent.Add([ref, name = std::string(shownEvent)] {
    if (auto* h = ref.Get()) h->RegisterDesignEvent(name);
  });
  handler->onDisableEvent.Add([ref, name = std::string(hiddenEvent)] {
    if (auto* h = ref.Get()) h->RegisterDesignEvent(name);
  });
}

// Opening and closing both go through MainMenuScript: BuildMenuCard bound the button, and the
// close action is passed to the panel builder as a name with its handler.
void BuildSettingsDialog(Object* screen, game::MainMenuScript* menu) {
  Object* dialog = CreateDimmedLayer(screen, "settingsDialogue");
  mud::Ref<game::MainMenuScript> ref(menu);
  const SettingsPanel panel = BuildSettingsPanel(dialog, {"MainMenuScript.SettingsCloseButton", [ref] {
                                                           if (game::MainMenuScript* m = ref.Get()) m->SettingsCloseButton();
                                                         }});
  AddFocus(dialog, panel.card->Find("SettingsCloseButton"), screen->Find("SettingsButton"));
  dialog->SetActive(false);
  // Attached after the dialog has been hidden, so that hiding it during the build is not reported
  // as a close.
  ReportShowAndHide(dialog, game::DesignEvents::kSettingsOpened, game::DesignEvents::kSettingsClosed);
  menu->settingsDialogue = dialog;
}

// The current bindings, read only; rebinding is on the settings panel.
void BuildControlsDialog(Object* screen, game::MainMenuScript* menu) {
  Object* dialog = CreateDimmedLayer(screen, "controlsDialogue");
  mud::Ref<game::MainMenuScript> ref(menu);
  Object* card = BuildControlsPanel(dialog, {"MainMenuScript.ControlsCloseButton", [ref] {
                                               if (game::MainMenuScript* m = ref.Get()) m->ControlsCloseButton();
                                             }});
  AddFocus(dialog, card->Find("ControlsCloseButton"), screen->Find("ControlsButton"));
  dialog->SetActive(false);
  ReportShowAndHide(dialog, game::DesignEvents::kControlsOpened, game::DesignEvents::kControlsClosed);
  ui::BindOperation(screen->Find("ControlsButton"), *menu);
  menu->controlsDialogue = dialog;
}

void BuildExitDialog(Object* screen, game::MainMenuScript* menu) {
  Object* dialog = CreateNotice(screen, "exitDialogue", "QUIT MUDLARK?", "Your cars and progress are saved.", {960, 480});
  ui::BindOperation(CreateNoticeButton(dialog, "YesButton", "QUIT", 0, 2, ui::ButtonStyle::Danger), *menu);
  Object* no = CreateNoticeButton(dialog, "NoButton", "STAY", 1, 2, ui::ButtonStyle::Secondary);
  ui::BindOperation(no, *menu);
  // Keys and pads land on the answer that changes nothing.
  AddFocus(dialog, no, screen->Find("PlayButton"));
  menu->exitDialogue = dialog;
}

}  // namespace

void BuildMainMenu(mud::Scene&, const HomeData& data, HomePanels& panels) {
  Object* screen = panels.mainMenu;
  auto* menu = screen->AddComponent<game::MainMenuScript>();
  panels.mainMenuScript = menu;
  menu->MainMenuPanel = screen;
  menu->nextPanel = panels.garage;
  menu->loading = panels.loading;
  menu->loadingbar = panels.loadingBar;
  menu->loadingPercentageText = panels.loadingPercentageText;
  menu->timeToLoad = kTimeToLoadSeconds;

  Object* greeting = nullptr;
  BuildMenuCard(screen, data, menu, greeting);
  BuildDriverCorner(screen, data, menu);
  BuildSettingsDialog(screen, menu);
  BuildControlsDialog(screen, menu);
  BuildNameDialog(screen, menu, greeting);
  BuildExitDialog(screen, menu);  // last, so the quit question draws over any other dialog
  auto* focus = screen->AddComponent<FocusOnShow>();
  focus->target = screen->Find("PlayButton");
  focus->restoreOnHide = false;
}

}  // namespace scenes::home
