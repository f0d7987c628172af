// The sound and vibration settings as both screens with the two toggles use them (the main menu and the
// race): the stored values are inverted, 0 = on and any other value = off. Sound off silences the global
// listener volume; vibration off suppresses the level-complete buzz. The listener volume always goes
// through the audio device service. Depends on the engine core, the store, audio and platform vibration.
#pragma once
#include "engine/core/engine.h"

namespace game {

class SoundSettings {
public:
  SoundSettings() = delete;

  static bool IsSoundOn(const mud::Engine& engine);      // "sound" reads 0
  static bool IsVibrationOn(const mud::Engine& engine);  // "vibration" reads 0

  // The global listener volume (0..1); without an audio device nothing is heard anyway.
  static void SetListenerVolume(const mud::Engine& engine, float volume);

  // A screen comes up: volume 1 or 0 by the setting, the sound-off indicator shown exactly while sound is
  // off. Returns whether sound is on. The indicator may be null.
  static bool ApplySoundSetting(const mud::Engine& engine, mud::Object* soundOffIndicator);
  // The vibration-off indicator is shown exactly while vibration is off.
  static void ApplyVibrationIndicator(const mud::Engine& engine, mud::Object* vibrateOffIndicator);

  // The sound toggle: stores the flipped setting, changes the volume at once (also while paused) and the
  // indicator. Returns whether sound is now on. No click cue.
  static bool ToggleSound(const mud::Engine& engine, mud::Object* soundOffIndicator);
  // The vibration toggle: stores the flipped setting and shows or hides the indicator. Returns whether
  // vibration is now on. No click cue.
  static bool ToggleVibration(const mud::Engine& engine, mud::Object* vibrateOffIndicator);

  // The level-complete vibration: one default short buzz when "vibration" reads 0; true when it asked.
  static bool VibrateIfOn(const mud::Engine& engine);
};

}  // namespace game
