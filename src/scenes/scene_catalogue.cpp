#include "scenes/scene_catalogue.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/engine.h"
#include "scenes/menu_scenes.h"
#include "scenes/race_scene.h"

namespace scenes {

std::string ChooseAssetsDir(const char* environment, const std::string& exeDir, const std::string& installedRelative,
                            const std::string& buildDir, const std::string& sourceAssets) {
  namespace fs = std::filesystem;
  if (environment && *environment) return environment;
  std::error_code ec;
  const fs::path installed = (fs::path(exeDir) / installedRelative).lexically_normal();
  if (!exeDir.empty() && fs::exists(installed / "cars.json", ec)) return installed.string();
  // A program in its build tree reads the source tree it was built from.
  const fs::path relative = fs::path(exeDir).lexically_relative(buildDir);
  if (!exeDir.empty() && !buildDir.empty() && !relative.empty() && *relative.begin() != "..") return sourceAssets;
  return installed.string();  // missing: every loader says which file it could not read
}

std::string DefaultAssetsDir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ChooseAssetsDir(std::getenv("MUDLARK_ASSETS"), ec ? std::string() : exe.parent_path().string(),
                         MUDLARK_INSTALLED_ASSETS, MUDLARK_BUILD_DIR, MUDLARK_ASSETS_DIR);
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
