// Builders of the non-race scenes: boot (the ad service and the consent gate), the splash (SplashController with its
// loading bar) and "Home", a quick-race menu: mode, level and car, coins, play and quit.
#pragma once
#include "engine/core/engine.h"
#include "scenes/scene_catalogue.h"

namespace scenes {

mud::BuildSteps BuildBootScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);
mud::BuildSteps BuildSplashScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);
mud::BuildSteps BuildHomeScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);

}  // namespace scenes
