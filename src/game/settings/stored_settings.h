// Every setting the player chose, applied to the engine at start-up, before the first scene: quality
// (renderer level and bloom), control scheme, the desktop settings table and the key bindings. The scene
// components apply the control scheme and the quality again when they are created; this makes them hold from the
// first frame and in scenes that have no settings components. Depends on the engine core, the store and
// the services the settings reach.
#pragma once
#include "engine/core/engine.h"
#include "game/settings/setting_choices.h"

namespace game {

void ApplyStoredSettings(mud::Engine& engine);
// The scheme's effect beyond the widgets: the touch controls' scheme (steering feel, on-screen set).
void ApplyControlScheme(mud::Engine& engine, const SchemeChoice& scheme);

}  // namespace game
