// The pieces the "Home" builders share (home_*.cpp): the data they read, the common widgets of the menu
// screens (screen header, coin pill, notices), and the screens and their glue components from game/menus
// (home_screens.h), made up front so each builder can wire references to the others. Scene-side only: it
// makes and places, the components and the menu rules decide.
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
#include "game/menus/home_screens.h"
#include "game/menus/house_ad_landing.h"
#include "game/menus/level_pages.h"

namespace scenes::home {

// ---- the screens and their glue components, from game/menus
using game::AddFocus;
using game::FocusOnShow;
using game::HomeKeys;
using game::HomePanels;
using game::HouseAdLanding;
using game::kModeCount;
using game::LevelPages;
using game::MenuCameraRig;
using game::MenuShowcase;
using game::ModeLockBadges;
using game::NoticeCloser;
using game::ShowWhenAllHidden;


// Everything the Home builders read: the car data (one list, the race's order), the game's links and the
// level names for the level buttons.
struct HomeData {
  mud::vehicle::CarProfileList cars;
  game::GameLinks links;
  std::vector<std::string> levelNames;  // element i for level i + 1; "" when its file cannot be read
};

// The 3D side of the garage: the car models in car order on their turntable and the browse sparks.
struct GarageStage {
  std::vector<mud::Object*> cars;  // inactive; the garage shows one at a time
  mud::Object* sparks = nullptr;   // carries the ParticleEmitter
  std::vector<mud::Object*> showcaseCars;  // the main menu's copies, same meshes
};

inline constexpr float kTimeToLoadSeconds = 0.8f;
// The marks in a level tile's top corners (the lock, the replay button, the verified badge): their size and
// their inset from the tile's edges, in reference pixels. The tile's number starts below them.
inline constexpr float kTileCornerMarkRef = 50.0f;
inline constexpr float kTileCornerInsetRef = 8.0f;

// ---- builders, one file each
GarageStage BuildGarageStage(mud::Scene& scene, const HomeData& data);
void BuildMainMenu(mud::Scene& scene, const HomeData& data, HomePanels& panels);
void BuildGarage(mud::Scene& scene, const HomeData& data, const GarageStage& stage, HomePanels& panels);
void BuildModesAndLevels(mud::Scene& scene, const HomeData& data, HomePanels& panels);
// After BuildModesAndLevels: the CUSTOM page, the DAILY entry and the tabs over the level card.
void BuildCustomAndDaily(mud::Scene& scene, mud::Engine& engine, HomePanels& panels);

// A place on the mode screen's level card (its pages: the level lists, CUSTOM and DAILY), from the card's top
// left corner, in the canvas's reference pixels.
mud::ui::Placement InLevelCard(glm::vec2 fromTopLeft, glm::vec2 size);

// ---- common widgets
// The least room, in reference pixels, Home's screens are laid out in: at a UI size that leaves the canvas
// smaller than this, a screen keeps this room and is drawn smaller as one. Their parts are laid out edge to
// edge across the whole reference canvas, so a screen grows no larger than the window lets its layout be;
// the dialogs over them, the settings and the race's readouts grow with the UI size.
inline constexpr glm::vec2 kScreenLeastRoom{1920.0f, 1080.0f};
// A full-screen rect for one screen of Home, framed so (kScreenLeastRoom).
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

}  // namespace scenes::home
