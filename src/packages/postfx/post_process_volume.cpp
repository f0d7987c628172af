/*
 * Copies the bloom switch from the graphics settings into the profile at Awake, then back on Apply
 * while the volume is active and enabled.
 */
#include "packages/postfx/post_process_volume.h"

#include "engine/view/graphics_settings.h"

namespace mud::postfx {

void PostProcessVolume::Awake() {
  if (const auto* graphics = engine().service<view::GraphicsSettings>()) profile.bloom.active = graphics->bloomEnabled;
}

void PostProcessVolume::Apply() {
  if (!isActiveAndEnabled()) return;
  if (auto* graphics = engine().service<view::GraphicsSettings>()) graphics->bloomEnabled = profile.bloom.active;
}

}  // namespace mud::postfx
