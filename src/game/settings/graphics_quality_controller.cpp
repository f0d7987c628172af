/*
 * Switches between three graphics quality levels and restores the stored one when the component
 * wakes. The button operations and Awake both go through the three setters into Apply, which
 * stores the level, then updates the highlights, the renderer's level and bloom.
 */
#include "game/settings/graphics_quality_controller.h"

#include "engine/view/graphics_settings.h"
#include "game/settings/bloom.h"
#include "game/settings/setting_choices.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {
namespace {
void Show(const mud::ObjectRef& ref, bool shown) {
  if (mud::Object* o = ref.Get()) o->SetActive(shown);
}
}  // namespace

void GraphicsQualityController::ListOperations(mud::OperationList& ops) {
  ops.Add("SetLowGraphics", [this] { SetLowGraphics(); });
  ops.Add("SetHighGraphics", [this] { SetHighGraphics(); });
  ops.Add("SetUltraGraphics", [this] { SetUltraGraphics(); });
}

void GraphicsQualityController::Awake() {
  // If the stored text matches none of the three names, nothing is applied and the highlights,
  // renderer level and bloom stay as they were.
  const std::string stored = Prefs::GetString(engine(), keys::kQuality);
  if (stored == keys::kQualityLow) SetLowGraphics();
  if (stored == keys::kQualityHigh) SetHighGraphics();
  if (stored == keys::kQualityUltra) SetUltraGraphics();
}

void GraphicsQualityController::SetLowGraphics() { Apply(keys::kQualityLow); }
void GraphicsQualityController::SetHighGraphics() { Apply(keys::kQualityHigh); }
void GraphicsQualityController::SetUltraGraphics() { Apply(keys::kQualityUltra); }

void GraphicsQualityController::Apply(std::string_view stored) {
  // The result is dereferenced unchecked, so the name must be one QualityFor knows; a new level
  // needs its entry there before a setter passes it.
  const QualityChoice choice = *QualityFor(stored);
  Prefs::SetString(engine(), keys::kQuality, stored);
  Show(lowQualityImg, stored == keys::kQualityLow);
  Show(HighQualityImg, stored == keys::kQualityHigh);
  Show(UltraQualityimg, stored == keys::kQualityUltra);
  if (auto* graphics = engine().service<mud::view::GraphicsSettings>()) graphics->qualityLevel = choice.engineLevel;
  if (bloom* b = bloom::instance) {
    if (choice.bloom)
      b->SetBloomOn();
    else
      b->SetBloomOff();
  }
}

}  // namespace game
