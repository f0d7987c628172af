// Home's screens as the menu scene's components see them, and the components that glue them together:
// focus placement for keys and pads, the back key on the inner screens, the showcase car behind the main
// menu, the menu camera's view per screen, the garage's "in your garage" line and the mode buttons' lock
// badges. The builders in src/scenes make the screens and wire these; the menu rules decide the rest.
// Depends on the engine core and UI and the menus' own controllers.
#pragma once
#include <array>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

class CarSelectionScript;
class CustomLevelList;
class DailyLevelEntry;
class LevelListController;
class LevelPages;
class MainMenuScript;
class ModeSelectionScript;

inline constexpr int kModeCount = 3;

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
  MainMenuScript* mainMenuScript = nullptr;
  CarSelectionScript* garageScript = nullptr;
  ModeSelectionScript* modeScript = nullptr;
  std::array<LevelListController*, kModeCount> levelScripts{};
  LevelPages* levelPages = nullptr;        // the level card's tabs
  CustomLevelList* customLevels = nullptr; // the CUSTOM page ("CustomLevels")
  DailyLevelEntry* dailyLevel = nullptr;   // the DAILY entry ("DailyLevel")
  std::vector<NoticeCloser> backClosers;  // topmost first
};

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
  mud::Ref<ModeSelectionScript> modes;
  std::array<mud::ObjectRef, kModeCount> badges;

protected:
  void LateUpdate() override;
};

}  // namespace game
