// The scene's one player of short sound cues (clicks, checkpoints, countdown, race result, the race's
// warnings), reached through its static instance; callers skip the cue when there is none. Clips left unset
// by the scene are taken from the game's synthesised sounds. A cue that tells the player something also
// puts its caption on the scene's caption strip while captions are on. Depends on the engine core and the
// audio device.
#pragma once
#include <array>
#include <cstdint>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "game/settings/captions.h"

namespace game {

class AudioScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "AudioScript"; }
  void ListOperations(mud::OperationList& ops) override;

  enum class Cue { CountDown, LevelComplete, LevelFailed, CheckPoint, Click, SettingsClick, WrongWay, ClockTick, NitroEmpty };
  static constexpr int kCueCount = 9;

  // Scene values; a null clip is filled on creation from the synthesised sound named by SoundFor.
  mud::audio::ClipId countDownClip;
  mud::audio::ClipId levelCompleteClip;
  mud::audio::ClipId levelFailedClip;
  mud::audio::ClipId checkPointSound;
  mud::audio::ClipId clickSoundClip;
  mud::audio::ClipId settingsClickClip;
  mud::audio::ClipId wrongWayClip;
  mud::audio::ClipId clockTickClip;
  mud::audio::ClipId nitroEmptyClip;
  // Where the captions of this scene's cues go (the race screen's strip); unset, no captions.
  mud::Ref<CaptionStrip> captions;

  // The most recently created instance; cleared when that instance is destroyed, so a scene without an
  // AudioScript has no cues instead of a dangling one.
  static inline thread_local AudioScript* instance = nullptr;
  // The device the one-shots play on, found on creation (the engine's audio service; null without sound).
  mud::audio::AudioDevice* audioSource = nullptr;

  // Each plays its clip once as a one-shot at full volume, overlapping whatever is playing.
  void PlayClickSound();
  void PlaySettingsClickSound();
  void PlayCheckPointSound();
  void PlayLevelCompleteSound();
  void PlayLevelFailedSound();
  // The start countdown; triggered from the scene (the countdown display), never by the rules themselves.
  // `shown` is what the display shows with it ("3", "GO!"), for the caption.
  void PlayCountDownSound(std::string_view shown = {});
  // The race's warnings: the wrong way, each of the clock's last seconds (`secondsLeft` for the caption),
  // the nitro run dry.
  void PlayWrongWaySound();
  void PlayClockTickSound(int secondsLeft);
  void PlayNitroEmptySound();

  // Cues started by this instance, also without a device (tests and automation).
  int playCount(Cue cue) const { return counts_[static_cast<int>(cue)]; }
  static mud::audio::Sound SoundFor(Cue cue);

protected:
  void Awake() override;
  void OnDestroy() override;

private:
  void Play(Cue cue, mud::audio::ClipId clip, float pitch = 1.0f);
  void Caption(CaptionedCue cue, std::string_view detail = {});
  std::array<int, kCueCount> counts_{};
};

}  // namespace game
