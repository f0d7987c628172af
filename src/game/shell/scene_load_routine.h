// The scene load behind a progress bar: starts an asynchronous scene load that may take over as soon as
// it is ready, and until it is done writes the whole part of progress x 112 into the bar and " " + the
// bar's value + a suffix into the percentage text, once per frame. The race controller's leave routines
// run it; the level lists and the splash run the same steps with their own suffix and follow-up.
// Depends on the engine core and the UI widgets only.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

struct SceneLoadRequest {
  // The target: a build index when it is 0 or more, otherwise the scene name.
  int buildIndex = -1;
  std::string sceneName;
  // Set the game time scale to 1 before the load starts (restart and splash), so a paused or slowed game
  // loads at normal speed.
  bool resetTimeScale = false;
  // What follows the number: "%" for scene loads, " %" for the splash.
  std::string percentSuffix = "%";
  // Runs once right after the load has started (the level lists send their design event there).
  std::function<void()> afterLoadStarted;
};

// The whole part of progress × 112, kept inside the bar's range by the bar itself.
float ProgressBarValue(float progress);
// " " + the bar's value in its shortest decimal form + suffix ("%" or " %").
std::string ProgressText(float barValue, std::string_view suffix);

// Start it with owner.StartRoutine(...): it lives as long as the owner, which the new scene replaces.
// A scene that is not in the build ends the routine after the engine's log line.
mud::Routine LoadSceneWithProgress(mud::Engine& engine, SceneLoadRequest request, mud::Ref<mud::ui::Slider> bar,
                                   mud::Ref<mud::ui::Text> percentageText);

}  // namespace game
