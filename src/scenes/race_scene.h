// The race scenes: "Level 1".."Level 10" from the built-in level files (assets/levels/levelNN.json), and the
// player's own levels ("Custom NAME" from levels/NAME.json of the data directory, "Daily" from the day's
// generated track), each built by one builder — ground, props, track objects, the player cars of the garage, the opponents, the race HUD and
// panels, and the race controller with every field wired — and checked before it goes live: a broken level
// file or a missing scene requirement fails the build with a message naming the level file and the object.
// Scene content only; the rules live in src/game.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "game/levels/custom_levels.h"
#include "scenes/scene_catalogue.h"

namespace scenes {

// Adds "Level 1".."Level 10" to the catalogue (after "Home", so build indices 3..12) and the resources the
// race scenes use ("Prefab/PopUptextparent", "Prefab/PopUptextparentTime", "Prefab/Level1".."Prefab/Level10").
void RegisterRaceScenes(mud::Engine& engine, const SceneContext& context);

// Where a race scene's level comes from, and how the race names it.
struct RaceLevelSource {
  std::string sceneName;  // "Level 3", "Custom my-track", "Daily"
  std::string path;       // the level file; its name is the one messages give
  std::string text;       // the level's bytes when it is not (yet) a file, as a candidate being tried; else read from path
  int builtInNumber = 0;  // 1..10 for the built-in levels, 0 for the player's own
  std::string customId;   // the player's own: the id its records go under ("my-track", "daily-2025-03-07")
  std::string badge;      // written before the level's name on the HUD and the start card: "LEVEL 3", "CUSTOM"
};
RaceLevelSource BuiltInLevelSource(const SceneContext& context, int levelNumber);
// "Custom ID" from <customLevelsDir>/ID.json (the file is read when the scene is built).
RaceLevelSource CustomLevelSource(const SceneContext& context, const std::string& id);

// Builds the race scene of `source` into `scene`, yielding progress between its stages.
mud::BuildSteps BuildRaceScene(mud::Engine& engine, mud::Scene& scene, SceneContext context, RaceLevelSource source);
mud::BuildSteps BuildRaceScene(mud::Engine& engine, mud::Scene& scene, SceneContext context, int levelNumber);
// "Daily" (today's track from context.dailyDir) and the "Custom NAME" scenes, found on demand in
// context.customLevelsDir; part of RegisterRaceScenes.
void RegisterPlayerLevelScenes(mud::Engine& engine, const SceneContext& context);
RaceLevelSource DailyLevelSource(const SceneContext& context, game::levels::LocalDate date);
// Adds a race scene named source.sceneName to the catalogue; its build index.
int AddRaceScene(mud::Engine& engine, const SceneContext& context, RaceLevelSource source);

// The scene requirements of a race scene; throws std::runtime_error naming the level file and the object
// at the first one broken. Run by the builder as its last step; public for tests and tools.
void CheckRaceScene(const mud::Scene& scene, const std::string& levelFile, int carCount, int checkpointCount);

}  // namespace scenes
