#include "scenes/scene_catalogue.h"

#include "engine/core/engine.h"

namespace scenes {

namespace {

// The boot scene hands over to the splash at once; the consent flow and the ad service will live here.
class BootLoader : public mud::Component {
public:
  std::string_view TypeName() const override { return "BootLoader"; }

protected:
  void Start() override { engine().LoadScene(1); }
};

}  // namespace

void RegisterScenes(mud::Engine& engine, const SceneContext& context) {
  engine.AddScene("Boot", [](mud::Engine&, mud::Scene& scene) -> mud::BuildSteps {
    scene.CreateObject("BootLoader")->AddComponent<BootLoader>();
    co_return;
  });
  engine.AddScene("Splash", [](mud::Engine&, mud::Scene& scene) -> mud::BuildSteps {
    scene.CreateObject("SplashController");
    co_return;
  });
  engine.AddScene("Home", [](mud::Engine&, mud::Scene& scene) -> mud::BuildSteps {
    scene.CreateObject("Canvas");
    co_return;
  });
}

}  // namespace scenes
