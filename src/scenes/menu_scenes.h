// Builders of the non-race scenes: boot (the ad service and the consent gate), the splash (SplashController with its
// loading bar) and "Home": main menu, garage, mode selection and the level lists.
#pragma once
#include "engine/core/engine.h"
#include "scenes/scene_catalogue.h"

namespace scenes {

mud::BuildSteps BuildBootScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);
mud::BuildSteps BuildSplashScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);
mud::BuildSteps BuildHomeScene(mud::Engine& engine, mud::Scene& scene, const SceneContext& context);

}  // namespace scenes
