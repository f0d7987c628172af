#include "scenes/scene_catalogue.h"

#include <cstdlib>

#include "engine/core/engine.h"
#include "scenes/menu_scenes.h"
#include "scenes/race_scene.h"

namespace scenes {

std::string DefaultAssetsDir() {
  if (const char* env = std::getenv("MUDLARK_ASSETS"); env && *env) return env;
  return MUDLARK_ASSETS_DIR;
}

void RegisterScenes(mud::Engine& engine, const SceneContext& given) {
  SceneContext context = given;
  if (context.assetsDir.empty()) context.assetsDir = DefaultAssetsDir();
  // Build indices: 0 boot, 1 splash, 2 "Home", then the race levels.
  engine.AddScene("Boot", [context](mud::Engine& e, mud::Scene& s) { return BuildBootScene(e, s, context); });
  engine.AddScene("Splash", [context](mud::Engine& e, mud::Scene& s) { return BuildSplashScene(e, s, context); });
  engine.AddScene("Home", [context](mud::Engine& e, mud::Scene& s) { return BuildHomeScene(e, s, context); });
  // Race levels ("Level 1".."Level 10"), build indices 3..12.
  RegisterRaceScenes(engine, context);
}

}  // namespace scenes
