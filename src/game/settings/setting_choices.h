// The stored quality and control-scheme strings and what each means to the engine: quality → renderer
// level and bloom, scheme → the touch-controls scheme. One table each, used by the settings components and
// by the start-up alike; comparisons are exact. Depends on the touch-controls service.
#pragma once
#include <optional>
#include <string_view>

#include "packages/touchcontrols/touch_controls.h"

namespace game {

struct QualityChoice {
  std::string_view stored;  // "Low", "High", "Ultra"
  int engineLevel;          // the renderer's quality level index
  bool bloom;
};
// The choice a stored "Quality" string names; nullopt for anything else ("" included).
std::optional<QualityChoice> QualityFor(std::string_view stored);

struct SchemeChoice {
  std::string_view stored;  // "Steering", "TouchScreen"
  mud::touch::ControlScheme touchScheme;
};
std::optional<SchemeChoice> SchemeFor(std::string_view stored);

}  // namespace game
