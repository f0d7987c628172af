/*
 * Looks up the marker setting once per call and recolours every mark whose images are there; a
 * setting that is not found, or any value but 1, gives the standard colours.
 */
#include "game/menus/lock_marks.h"

#include "game/settings/desktop_settings.h"
#include "game/settings/settings_keys.h"

namespace game {

void LockMarks::Apply() {
  const SettingInfo* setting = FindSetting(keys::kMarkers);
  const bool highContrast = setting && ReadSetting(engine(), *setting) == 1;
  for (const Mark& m : marks) {
    if (mud::ui::Image* icon = m.icon.Get()) icon->iconColor = highContrast ? glm::vec4(1.0f) : iconColour;
    if (mud::ui::Image* disc = m.disc.Get()) disc->color = highContrast ? glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) : discColour;
  }
}

}  // namespace game
