// The Controls screen: a card listing every race action with its keyboard keys and pad control as bound
// now (the player's rebinding included, read again each time the screen is shown), the steering stick, how
// the chosen control scheme steers, and the menu keys. Built into a parent the caller provides: the main
// menu's controls dialogue, the race's pause panel. Shows only; rebinding lives on the settings panel.
#pragma once
#include <functional>
#include <string>

#include "engine/core/engine.h"

namespace scenes {

struct ControlsPanelOptions {
  // When set, a close button sits in the card's top-right corner, bound under this name.
  std::string closeHandlerName;
  std::function<void()> onClose;
};

inline constexpr float kControlsCardWidth = 1600.0f;
inline constexpr float kControlsCardHeight = 930.0f;  // the notes under the eleventh action's row included

// Returns the card ("controlsCard"), centred in the parent. Each action's texts are named after its id:
// "NitroKeys", "NitroPad".
mud::Object* BuildControlsPanel(mud::Object* parent, const ControlsPanelOptions& options = {});

}  // namespace scenes
