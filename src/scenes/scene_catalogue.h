// The game's scene catalogue: which scene each build index and name builds.
// Boot (index 0), splash (index 1), "Home", then "Level 1".."Level 10".
#pragma once
#include <string>

namespace mud {
class Engine;
}

namespace scenes {

// What builders need from the app besides the engine.
struct SceneContext {
  std::string stateDir;   // the log and the analytics events
  std::string assetsDir;  // where cars.json and levels/ live
  bool headless = false;
};

void RegisterScenes(mud::Engine& engine, const SceneContext& context);
// $MUDLARK_ASSETS, else the source tree's assets/.
std::string DefaultAssetsDir();

}  // namespace scenes
