// The game's scene catalogue: which scene each build index and name builds.
// Boot (index 0), splash (index 1), "Home", then "Level 1".."Level 10".
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace mud {
class Engine;
}

namespace scenes {

// What builders need from the app besides the engine.
struct SceneContext {
  std::string stateDir;   // the log and the analytics events
  std::string assetsDir;  // where cars.json and levels/ live
  // The player's own levels: the data directory's levels/ ("Custom NAME" scenes) and the day's track
  // (the "Daily" scene). Empty: no such scenes.
  std::string customLevelsDir;
  std::string dailyDir;
  std::string replaysDir; // where a race keeps its replay files; empty keeps none (tests, re-runs of a replay)
  std::string ghostFile;  // a replay whose ghost the time trials race when it fits them (--ghost FILE)
  bool headless = false;
  // The rivals' drivers draw from this seed instead of the level's own (a replay re-run gives the recorded one).
  std::optional<uint64_t> rivalSeed;
};

void RegisterScenes(mud::Engine& engine, const SceneContext& context);
// Where the game's data files are: $MUDLARK_ASSETS; else the installed copy beside the program
// (<bindir>/../share/mudlark/assets); else, for a program still in its build tree, the source tree's assets/.
// An installed copy never reads the source tree, even on the machine it was built on.
std::string DefaultAssetsDir();
// The same choice from given places (tests): `exeDir` is the program's own folder.
std::string ChooseAssetsDir(const char* environment, const std::string& exeDir, const std::string& installedRelative,
                            const std::string& buildDir, const std::string& sourceAssets);

}  // namespace scenes
