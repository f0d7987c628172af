// The one loading screen of the game: the game's name, "LOADING", the progress bar with its percentage and
// a tip, full screen over a canvas. The splash shows it from the start, "Home" while a screen or a race
// loads, a race while it is left. Objects only (named "loadingPanel", "loadingBar", "loadingPercentageText",
// as the rules and scripts know them); the routines that fill the bar live in the game rules.
#pragma once
#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace scenes {

struct LoadingOverlay {
  mud::Object* panel = nullptr;
  mud::ui::Slider* bar = nullptr;  // 0..100
  mud::ui::Text* percentText = nullptr;
};

// Made hidden unless `shown`; drawn over whatever the canvas made before it.
LoadingOverlay BuildLoadingOverlay(mud::Object* canvas, bool shown = false);

}  // namespace scenes
