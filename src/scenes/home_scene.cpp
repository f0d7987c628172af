// "Home", the menu scene: the garage stage behind everything, then the screens on one canvas — main menu,
// garage, mode selection with its three level lists — and the loading overlay over them all. Each screen is
// built in its own home_*.cpp; this file makes the empty screens, puts the loading overlay over them and makes the glue
// (cues, back key, showcase car, camera views) and hands the screens to each other.
#include "scenes/menu_scenes.h"

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/levels/level_loader.h"
#include "game/settings/audio_script.h"
#include "game/shell/game_links.h"
#include "game/keys/scene_names.h"
#include "scenes/home_parts.h"
#include "scenes/home_replays.h"
#include "scenes/loading_overlay.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;
namespace ui = mud::ui;

mud::BuildSteps BuildHomeScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context) {
  home::HomeData data;
  data.cars = mud::vehicle::LoadCarProfiles(context.assetsDir + "/cars.json");
  data.links = game::LoadGameLinks(context.assetsDir);
  for (int n = 1; n <= game::scene_names::kNumberOfLevels; ++n) {
    const auto level = game::levels::LoadLevelFile(game::levels::LevelFilePath(context.assetsDir, n));
    data.levelNames.push_back(level.ok() ? level.level->name : std::string());
  }
  scene.CreateObject("AudioScript")->AddComponent<game::AudioScript>();
  co_yield 0.2f;

  const home::GarageStage stage = home::BuildGarageStage(scene, data);
  co_yield 0.6f;

  home::HomePanels panels;
  panels.canvas = ui::CreateCanvas(scene, "Canvas");
  panels.mainMenu = home::CreateScreen(panels.canvas, "MainMenuPanel");
  panels.garage = home::CreateScreen(panels.canvas, "CarSelectionPanel");
  panels.modes = home::CreateScreen(panels.canvas, "ModeSelectionPanel");
  const LoadingOverlay loading = BuildLoadingOverlay(panels.canvas);
  panels.loading = loading.panel;
  panels.loadingBar = loading.bar;
  panels.loadingPercentageText = loading.percentText;
  home::BuildMainMenu(scene, data, panels);
  home::BuildGarage(scene, data, stage, panels);
  home::BuildModesAndLevels(scene, data, panels);
  home::BuildCustomAndDaily(scene, engine, panels);
  home::AddLevelReplays(panels, context.replaysDir, context.headless);
  panels.garage->SetActive(false);
  panels.modes->SetActive(false);
  co_yield 0.85f;

  auto* showcase = scene.CreateObject("Showcase")->AddComponent<home::MenuShowcase>();
  showcase->garage = panels.garage;
  for (Object* car : stage.showcaseCars) showcase->cars.push_back(car);
  scene.CreateObject("HomeKeys")->AddComponent<home::HomeKeys>()->panels = panels;
  scene.CreateObject(home::HouseAdLanding::kObjectName)->AddComponent<home::HouseAdLanding>()->panels = panels;

  // One camera, a view per screen: the car beside the main menu's card, centred in the garage, and a
  // look out over the meadow behind the level lists.
  Object* cameraObject = scene.CreateObject("Main Camera");
  auto* camera = cameraObject->AddComponent<mud::view::Camera>();
  camera->fieldOfViewDegrees = 36.0f;
  camera->nearPlane = 0.2f;
  camera->farPlane = 600.0f;
  auto* rig = cameraObject->AddComponent<home::MenuCameraRig>();
  rig->views = {
      // Far enough back that the tallest car's roof stays under the car's name and line, and the platform
      // above the cards at the bottom.
      {panels.garage, {0.0f, 3.1f, 15.0f}, {0.0f, 0.9f, 0.0f}},
      {panels.modes, {6.0f, 3.0f, 13.0f}, {-4.0f, 2.0f, -14.0f}},
      {panels.mainMenu, {-1.4f, 2.6f, 12.0f}, {-3.0f, 0.9f, 0.0f}},
  };
  co_yield 1.0f;
}

}  // namespace scenes
