/*
 * Builds the heading from the difficulty setting's own label, in capitals, each time the component
 * is enabled.
 */
#include "game/menus/rivals_line.h"

#include <cctype>

#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

std::string RivalsLine::LineFor(const std::string& heading, int difficulty) {
  const SettingInfo* setting = FindSetting(keys::kDifficulty);
  std::string label = setting ? FormatSetting(*setting, difficulty) : "Normal";
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return heading + "  \xC2\xB7  RIVALS: " + label;
}

void RivalsLine::OnEnable() {
  const SettingInfo* setting = FindSetting(keys::kDifficulty);
  // The 1 never reaches the text: without the setting LineFor writes "NORMAL" whatever the number.
  if (mud::ui::Text* t = text.Get()) t->text = LineFor(heading, setting ? ReadSetting(engine(), *setting) : 1);
}

}  // namespace game
