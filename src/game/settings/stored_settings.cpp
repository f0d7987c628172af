/*
 * Pushes the stored choices into the engine's services in one pass. A string without a match or an
 * absent service skips just its own step, and the desktop settings and bindings are applied
 * regardless.
 */
#include "game/settings/stored_settings.h"

#include "engine/view/graphics_settings.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/key_bindings.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

void ApplyControlScheme(mud::Engine& engine, const SchemeChoice& scheme) {
  // Reaches only the running touch controls; the store is not written.
  if (auto* touch = mud::touch::TouchControls::Of(engine)) touch->SetScheme(scheme.touchScheme);
}

void ApplyStoredSettings(mud::Engine& engine) {
  // A string other than the listed ones applies nothing, as in the settings components.
  if (const auto quality = QualityFor(Prefs::GetString(engine, keys::kQuality)))
    if (auto* graphics = engine.service<mud::view::GraphicsSettings>()) {
      // "Ultra" gives level 5 with bloom, "High" level 2 without.
      graphics->qualityLevel = quality->engineLevel;
      graphics->bloomEnabled = quality->bloom;
    }
  if (const auto scheme = SchemeFor(Prefs::GetString(engine, keys::kControls))) ApplyControlScheme(engine, *scheme);
  ApplyDesktopSettings(engine);
  ApplyBindings(engine);
}

}  // namespace game
