// The race scenes "Level 1".."Level 10": each is built from its level file (assets/levels/levelNN.json) by
// one builder — ground, props, track objects, the player cars of the garage, the opponents, the race HUD and
// panels, and the race controller with every field wired — and checked before it goes live: a broken level
// file or a missing scene requirement fails the build with a message naming the level file and the object.
// Scene content only; the rules live in src/game.
#pragma once
#include <string>

#include "engine/core/engine.h"
#include "scenes/scene_catalogue.h"

namespace scenes {

// Adds "Level 1".."Level 10" to the catalogue (after "Home", so build indices 3..12) and the resources the
// race scenes use ("Prefab/PopUptextparent", "Prefab/PopUptextparentTime", "Prefab/Level1".."Prefab/Level10").
void RegisterRaceScenes(mud::Engine& engine, const SceneContext& context);

// Builds the race scene of level `levelNumber` into `scene`, yielding progress between its stages.
mud::BuildSteps BuildRaceScene(mud::Engine& engine, mud::Scene& scene, SceneContext context, int levelNumber);

// The scene requirements of a race scene; throws std::runtime_error naming the level file and the object
// at the first one broken. Run by the builder as its last step; public for tests and tools.
void CheckRaceScene(const mud::Scene& scene, const std::string& levelFile, int carCount, int checkpointCount);

}  // namespace scenes
