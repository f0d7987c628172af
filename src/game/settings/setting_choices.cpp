/*
 * Looks a stored string up in a small constant table and returns a copy of the matching row, whose
 * text view points at the key constants and so outlives the call.
 */
#include "game/settings/setting_choices.h"

#include "game/keys/store_keys.h"

namespace game {

std::optional<QualityChoice> QualityFor(std::string_view stored) {
  static constexpr QualityChoice kChoices[] = {
      {keys::kQualityLow, 0, false},
      {keys::kQualityHigh, 2, false},
      {keys::kQualityUltra, 5, true},
  };
  for (const QualityChoice& c : kChoices)
    if (c.stored == stored) return c;
  // "high" also ends here, so callers must test the result before reading it.
  return std::nullopt;
}

std::optional<SchemeChoice> SchemeFor(std::string_view stored) {
  static constexpr SchemeChoice kChoices[] = {
      {keys::kControlsSteering, mud::touch::ControlScheme::SteeringWheel},
      {keys::kControlsTouchScreen, mud::touch::ControlScheme::TouchScreen},
  };
  for (const SchemeChoice& c : kChoices)
    if (c.stored == stored) return c;
  return std::nullopt;
}

}  // namespace game
