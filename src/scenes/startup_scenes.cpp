// The scenes before the menu: boot (hands over to the splash) and the splash (SplashController with its
// loading bar). The consent flow and the ad service will live in the boot scene.
#include "scenes/menu_scenes.h"

#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "engine/view/camera.h"
#include "game/shell/splash_controller.h"

namespace scenes {

using mud::Object;
using mud::ui::Placement;
namespace anchor = mud::ui::anchor;

namespace {

// The boot scene hands over to the splash at once; the consent flow and the ad service will live here.
class BootLoader : public mud::Component {
public:
  std::string_view TypeName() const override { return "BootLoader"; }

protected:
  void Start() override { engine().LoadScene(1); }
};

}  // namespace

mud::BuildSteps BuildBootScene(mud::Engine&, mud::Scene& scene) {
  scene.CreateObject("BootLoader")->AddComponent<BootLoader>();
  co_return;
}

mud::BuildSteps BuildSplashScene(mud::Engine&, mud::Scene& scene, const SceneContext& context) {
  const auto& theme = mud::ui::DefaultTheme();
  Object* cameraObject = scene.CreateObject("Main Camera");
  cameraObject->AddComponent<mud::view::Camera>();
  Object* canvas = mud::ui::CreateCanvas(scene, "Canvas");
  mud::ui::CreateImage(canvas, "Backdrop", Placement::Fill(), glm::vec4(0.05f, 0.06f, 0.09f, 1));
  mud::ui::CreateText(canvas, "Title", "MUDLARK", theme.titleFontSize * 1.6f, Placement::Centered({1400, 200}, {0, -120}),
                      {.color = theme.accent, .bold = true});
  mud::ui::CreateText(canvas, "Tagline", "off-road racing", theme.headingFontSize, Placement::Centered({1200, 90}, {0, 20}),
                      {.color = theme.textMuted});
  Object* bar = mud::ui::CreateLoadingBar(canvas, "loadingBar", 100, Placement::At(anchor::Bottom, {0, -160}, {900, 30}));
  Object* text = mud::ui::CreateText(canvas, "loadingPercentageText", "", theme.bodyFontSize,
                                     Placement::At(anchor::Bottom, {0, -100}, {400, 60}));
  auto* splash = scene.CreateObject("SplashController")->AddComponent<game::SplashController>();
  splash->sceneToLoad = "Home";
  splash->timetoLoad = 1.5f;
  splash->analyticsStateDir = context.dataDir;
  splash->loadingBar = bar->GetComponent<mud::ui::Slider>();
  splash->loadingPercentageText = text->GetComponent<mud::ui::Text>();
  co_return;
}

}  // namespace scenes
