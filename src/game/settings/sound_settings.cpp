/*
 * Reads, flips and applies the sound and vibration switches without keeping a copy of them: each
 * query goes to the store, so both screens see the same setting. The apply calls bring the volume
 * or an indicator in line with the stored value, while the toggles write the new value first. A
 * missing audio or vibration service is skipped.
 */
#include "game/settings/sound_settings.h"

#include "engine/audio/audio.h"
#include "engine/platform/vibration.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"

namespace game {

namespace {
void Show(mud::Object* object, bool shown) {
  if (object) object->SetActive(shown);
}
}  // namespace

bool SoundSettings::IsSoundOn(const mud::Engine& engine) { return Prefs::GetInt(engine, keys::kSound) == 0; }

bool SoundSettings::IsVibrationOn(const mud::Engine& engine) { return Prefs::GetInt(engine, keys::kVibration) == 0; }

void SoundSettings::SetListenerVolume(const mud::Engine& engine, float volume) {
  if (auto* device = engine.service<mud::audio::AudioDevice>()) device->SetVolume(volume);
}

bool SoundSettings::ApplySoundSetting(const mud::Engine& engine, mud::Object* soundOffIndicator) {
  const bool on = IsSoundOn(engine);
  SetListenerVolume(engine, on ? 1.0f : 0.0f);
  Show(soundOffIndicator, !on);
  return on;
}

void SoundSettings::ApplyVibrationIndicator(const mud::Engine& engine, mud::Object* vibrateOffIndicator) {
  Show(vibrateOffIndicator, !IsVibrationOn(engine));
}

bool SoundSettings::ToggleSound(const mud::Engine& engine, mud::Object* soundOffIndicator) {
  const bool turnOn = !IsSoundOn(engine);
  // Writes only 0 or 1 whatever was stored: a 5 counts as off, so the toggle stores 0, and the
  // next one stores 1.
  Prefs::SetInt(engine, keys::kSound, turnOn ? 0 : 1);
  SetListenerVolume(engine, turnOn ? 1.0f : 0.0f);
  Show(soundOffIndicator, !turnOn);
  return turnOn;
}

bool SoundSettings::ToggleVibration(const mud::Engine& engine, mud::Object* vibrateOffIndicator) {
  const bool turnOn = !IsVibrationOn(engine);
  Prefs::SetInt(engine, keys::kVibration, turnOn ? 0 : 1);
  Show(vibrateOffIndicator, !turnOn);
  return turnOn;
}

bool SoundSettings::VibrateIfOn(const mud::Engine& engine) {
  if (!IsVibrationOn(engine)) return false;
  if (auto* vibration = engine.service<mud::Vibration>()) vibration->Vibrate();
  // True means the setting allowed the buzz, even when there was no vibration service to ask.
  return true;
}

}  // namespace game
