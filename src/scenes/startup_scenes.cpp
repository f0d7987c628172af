// The scenes before the menu: boot (the ad service, which runs the consent gate and hands over to the
// splash) and the splash (SplashController over the loading screen).
#include "scenes/menu_scenes.h"

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/services/ads_plugin_script.h"
#include "game/shell/game_links.h"
#include "game/shell/splash_controller.h"
#include "scenes/loading_overlay.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

// The boot scene's backdrop: the game's name on a dark field, behind the terms dialog.
void BuildStartupBackdrop(mud::Scene& scene, Object*& canvasOut) {
  const auto& theme = mud::ui::DefaultTheme();
  Object* cameraObject = scene.CreateObject("Main Camera");
  cameraObject->AddComponent<mud::view::Camera>();
  Object* canvas = mud::ui::CreateCanvas(scene, "Canvas");
  Object* backdrop = mud::ui::CreateImage(canvas, "Backdrop", Placement::Fill(), glm::vec4(0.09f, 0.10f, 0.14f, 1));
  auto* image = backdrop->GetComponent<mud::ui::Image>();
  image->gradient = true;
  image->gradientBottom = glm::vec4(0.03f, 0.035f, 0.05f, 1);
  mud::ui::CreateText(canvas, "Title", "MUDLARK", theme.titleFontSize * 1.6f, Placement::Centered({1400, 200}, {0, -120}),
                      {.color = theme.accent, .bold = true});
  mud::ui::CreateText(canvas, "Tagline", "off-road racing", theme.headingFontSize, Placement::Centered({1200, 90}, {0, 20}),
                      {.color = theme.textMuted});
  canvasOut = canvas;
}

}  // namespace

mud::BuildSteps BuildBootScene(mud::Engine&, mud::Scene& scene, const SceneContext& context) {
  Object* canvas = nullptr;
  BuildStartupBackdrop(scene, canvas);
  // The account identifiers are read once, before the first request.
  if (game::MedaitionSetting::bannerAdId.empty()) game::MedaitionSetting::Load(context.assetsDir);
  const game::GameLinks links = game::LoadGameLinks(context.assetsDir);
  auto* ads = scene.CreateObject("AdsPluginScript")->AddComponent<game::AdsPluginScript>();
  ads->termAndServicesLink = links.termsOfService;
  ads->privacyPolicyLink = links.privacyPolicy;
  ads->advertisingNetworkPrivacyLink = links.advertisingNetworkPrivacy;
  ads->mediatedNetworkPrivacyLink = links.mediatedNetworkPrivacy;
  ads->furtherAdNetworkPrivacyLink = links.furtherAdNetworkPrivacy;
  ads->analyticsPrivacyLink = links.analyticsPrivacy;
  co_return;
}

mud::BuildSteps BuildSplashScene(mud::Engine&, mud::Scene& scene, const SceneContext& context) {
  scene.CreateObject("Main Camera")->AddComponent<mud::view::Camera>();
  // The loading screen from the start: the splash is the first load the player watches.
  const LoadingOverlay loading = BuildLoadingOverlay(mud::ui::CreateCanvas(scene, "Canvas"), true);
  auto* splash = scene.CreateObject("SplashController")->AddComponent<game::SplashController>();
  splash->sceneToLoad = "Home";
  // Long enough to read the title; the menu is then up within about half a second of launch.
  splash->timetoLoad = 0.1f;
  splash->analyticsStateDir = context.stateDir;
  splash->loadingBar = loading.bar;
  splash->loadingPercentageText = loading.percentText;
  co_return;
}

}  // namespace scenes
