// The pieces the "Home" builders share (home_*.cpp): the panels made up front so each builder can wire
// references to the others, the common widgets of the menu screens (screen header, coin pill, notices),
// and the scene glue components: focus placement for keys and pads, the back key on the inner panels and
// the main menu's showcase car. Scene-side only: it wires and places, the menu rules decide.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "game/shell/game_links.h"
#include "packages/ads/house_ad_card.h"
#include "packages/vehicle/car_profile.h"
#include "scenes/banner_room.h"
#include "scenes/scene_catalogue.h"

namespace game {
class CarSelectionScript;
class ModeSelectionScript;
class LevelListController;
class MainMenuScript;
}  // namespace game

namespace scenes::home {

inline constexpr int kModeCount = 3;

// Everything the Home builders read: the car data (one list, the race's order), the game's links and the
// level names for the level buttons.
struct HomeData {
  mud::vehicle::CarProfileList cars;
  game::GameLinks links;
  std::vector<std::string> levelNames;  // element i for level i + 1; "" when its file cannot be read
};

// A notice the back key closes, with what closing it does (its own OK / No / Close answer).
struct NoticeCloser {
  mud::ObjectRef notice;
  std::function<void()> close;
};

// The screens of Home, made empty first so every builder can point at every other.
struct HomePanels {
  mud::Object* canvas = nullptr;
  mud::Object* mainMenu = nullptr;  // "MainMenuPanel"
  mud::Object* garage = nullptr;    // "CarSelectionPanel"
  mud::Object* modes = nullptr;     // "ModeSelectionPanel"
  std::array<mud::Object*, kModeCount> levelLists{};  // named after their controllers
  mud::Object* loading = nullptr;   // "loadingPanel", over everything
  mud::Ref<mud::ui::Slider> loadingBar;
  mud::Ref<mud::ui::Text> loadingPercentageText;
  game::MainMenuScript* mainMenuScript = nullptr;
  game::CarSelectionScript* garageScript = nullptr;
  game::ModeSelectionScript* modeScript = nullptr;
  std::array<game::LevelListController*, kModeCount> levelScripts{};
  std::vector<NoticeCloser> backClosers;  // topmost first
};

// The 3D side of the garage: the car models in car order on their turntable and the browse sparks.
struct GarageStage {
  std::vector<mud::Object*> cars;  // inactive; the garage shows one at a time
  mud::Object* sparks = nullptr;   // carries the ParticleEmitter
  std::vector<mud::Object*> showcaseCars;  // the main menu's copies, same meshes
};

inline constexpr float kTimeToLoadSeconds = 0.8f;

// ---- builders, one file each
GarageStage BuildGarageStage(mud::Scene& scene, const HomeData& data);
void BuildMainMenu(mud::Scene& scene, const HomeData& data, HomePanels& panels);
void BuildGarage(mud::Scene& scene, const HomeData& data, const GarageStage& stage, HomePanels& panels);
void BuildModesAndLevels(mud::Scene& scene, const HomeData& data, HomePanels& panels);
// After BuildModesAndLevels: the CUSTOM page, the DAILY entry and the tabs over the level card.
void BuildCustomAndDaily(mud::Scene& scene, mud::Engine& engine, HomePanels& panels);

// ---- common widgets
// A full-screen rect for one screen of Home.
mud::Object* CreateScreen(mud::Object* canvas, const std::string& name);
// The title at the top of a screen, with a round back button (named backButtonName) on its left.
mud::Object* CreateScreenHeader(mud::Object* screen, const std::string& title, const std::string& backButtonName);
// A rounded pill with a coin and a text named `textName`, at the top right of its parent, under the banner.
mud::ui::Text* CreateCoinPill(mud::Object* parent, const std::string& name, const std::string& textName,
                              glm::vec2 position = {-60, kTopRightBannerClearance});
// A modal notice: title, a body text, and room at the bottom for its answer buttons. Returns the dimmer
// (hidden); its panel is child "Panel".
mud::Object* CreateNotice(mud::Object* parent, const std::string& name, const std::string& title, const std::string& body,
                          glm::vec2 size = {1000, 520});
// An answer button on a notice's panel, `slot` of `slots` along the bottom.
mud::Object* CreateNoticeButton(mud::Object* notice, const std::string& name, const std::string& label, int slot,
                                int slots, mud::ui::ButtonStyle style);

// ---- scene glue components

// Puts the key and pad focus on `target` when its object is shown (the ring appears only while the player
// uses keys or a pad), and gives the focus back when it hides. On a field it starts
// the text entry, so typing goes straight in. It never takes the focus from a field being typed in. The
// focus moves on the frame after the showing, once every widget shown with it is live.
class FocusOnShow : public mud::Component {
public:
  std::string_view TypeName() const override { return "FocusOnShow"; }
  mud::ObjectRef target;
  // For the next showing only, instead of target, with the ring shown: a link that leads to one widget of
  // the screen (a house ad's level) points the player at it.
  mud::ObjectRef nextTarget;
  bool restoreOnHide = true;
  // Where the focus goes on hiding when what had it before is gone too (the screen's main button).
  mud::ObjectRef fallback;

protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

private:
  mud::ObjectRef previous_;
  bool pending_ = false;
};

// A FocusOnShow on `dialog` for `target`, falling back to `fallback` when it hides.
FocusOnShow* AddFocus(mud::Object* dialog, mud::Object* target, mud::Object* fallback);

// The back key (Escape, pad B) on the inner screens: it closes the notice that is open, else goes back a
// screen through that screen's own Back operation. The main menu handles its back key itself (the quit
// question); nothing happens while the loading overlay is up.
class HomeKeys : public mud::Component {
public:
  std::string_view TypeName() const override { return "HomeKeys"; }
  HomePanels panels;

protected:
  void Update() override;
};

// While the garage is closed, shows the copy of the chosen car ("SelectedVehicle"; the first car when that
// names none) on the turntable, so every other screen has the player's car behind it.
class MenuShowcase : public mud::Component {
public:
  std::string_view TypeName() const override { return "MenuShowcase"; }
  mud::ObjectRef garage;
  std::vector<mud::ObjectRef> cars;

protected:
  void LateUpdate() override;
};

// Where a house ad's call to action lands in Home: the mode screen with free ride chosen and the focus on
// the level's button, or the garage showing the car. Whatever screen, notice or panel switch was under way
// gives way. Takes over a destination a race left for Home (HouseAdLinks) once Home is up.
class HouseAdLanding : public mud::Component {
public:
  std::string_view TypeName() const override { return "HouseAdLanding"; }
  static constexpr const char* kObjectName = "HouseAdLanding";
  HomePanels panels;

  // The landing of this Home scene, or null.
  static HouseAdLanding* In(const mud::Scene& scene);
  void Open(const mud::ads::HouseAdCard& card);

protected:
  void Update() override;

private:
  void ClearTheWay();
};

// Moves the menu camera to the view of the screen that shows (the first listed whose panel is shown),
// easing over a fraction of a second of real time, so the car sits beside each screen's widgets.
class MenuCameraRig : public mud::Component {
public:
  std::string_view TypeName() const override { return "MenuCameraRig"; }
  struct View {
    mud::ObjectRef panel;
    glm::vec3 eyeM;
    glm::vec3 lookAtM;
  };
  std::vector<View> views;
  float easePerSecond = 5.0f;

protected:
  void Start() override;
  void LateUpdate() override;

private:
  const View* Current() const;
};

// Shows `target` exactly while every watched object is hidden (the garage's "in your garage" line, where
// the price and buy button stood).
class ShowWhenAllHidden : public mud::Component {
public:
  std::string_view TypeName() const override { return "ShowWhenAllHidden"; }
  std::vector<mud::ObjectRef> watched;
  mud::ObjectRef target;

protected:
  void LateUpdate() override;
};

// The lock badges of the mode buttons: a badge shows while its mode is locked by the mode selection's own
// rule, checked each frame the mode screen shows.
class ModeLockBadges : public mud::Component {
public:
  std::string_view TypeName() const override { return "ModeLockBadges"; }
  mud::Ref<game::ModeSelectionScript> modes;
  std::array<mud::ObjectRef, kModeCount> badges;

protected:
  void LateUpdate() override;
};

// The tabs of the mode screen's level card: the mode's level list, the player's own levels or the day's
// track. The chosen page stays through mode changes (a mode button shows its list; this puts the chosen
// page back over it in the same frame) and for the rest of the visit.
class LevelPages : public mud::Component {
public:
  std::string_view TypeName() const override { return "LevelPages"; }
  void ListOperations(mud::OperationList& ops) override;  // ShowLevels, ShowCustom, ShowDaily: the tabs
  enum class Page { Levels = 0, Custom = 1, Daily = 2 };
  Page page = Page::Levels;
  std::array<mud::ObjectRef, kModeCount> lists;  // the level lists by mode
  mud::ObjectRef custom, daily;
  std::array<mud::ObjectRef, 3> tabHighlights;   // by page

  void Show(Page chosen);

protected:
  void OnEnable() override;
  void LateUpdate() override;

private:
  void Choose(Page chosen);  // a tab: the click, then Show
};

}  // namespace scenes::home
