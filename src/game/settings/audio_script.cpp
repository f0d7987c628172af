/*
 * Plays a sound cue as a one-shot clip, counts it and, for cues that carry a message, shows a
 * caption. On creation the component claims the static instance, finds the audio device and fills
 * its unset clips from a sound bank that is found or made once and shared as an engine service.
 * The public methods then go through Play and, where the cue has a caption, Caption; the two work
 * independently, so captions still appear when there is no device.
 */
#include "game/settings/audio_script.h"

#include "engine/core/log.h"
#include "engine/core/static_instance.h"

namespace game {

namespace {

// The browse arrows share the click sound, a little higher so they are told apart from buttons.
constexpr float kSettingsClickPitch = 1.25f;

// Keeps the synthesised sounds for the rest of the run when the app has not provided them as a service:
// made once, on the first AudioScript, in the surviving scene. The clips are never destroyed here, since
// the device may be gone by the time the engine is torn down; the device frees them itself.
class SoundBankHolder : public mud::Component {
public:
  std::string_view TypeName() const override { return "SoundBankHolder"; }
  mud::audio::SoundBank bank;

protected:
  void OnDestroy() override {
    // The service points into this component, so it must be cleared before the bank goes; the
    // comparison leaves a different bank registered in its place alone.
    if (engine().service<mud::audio::SoundBank>() == &bank) engine().SetService<mud::audio::SoundBank>(nullptr);
  }
};

const mud::audio::SoundBank* FindOrMakeSoundBank(mud::Engine& engine, mud::audio::AudioDevice& device) {
  if (const auto* bank = engine.service<mud::audio::SoundBank>()) return bank;
  auto* holder = engine.survivingScene().CreateObject("SoundBank")->AddComponent<SoundBankHolder>();
  holder->bank = mud::audio::LoadSoundBank(device);
  // From here on the lookup at the top finds this bank, so later scenes reuse it rather than
  // loading another.
  engine.SetService<mud::audio::SoundBank>(&holder->bank);
  return &holder->bank;
}

}  // namespace

mud::audio::Sound AudioScript::SoundFor(Cue cue) {
  using mud::audio::Sound;
  switch (cue) {
    case Cue::CountDown: return Sound::CountdownBeep;
    case Cue::LevelComplete: return Sound::CrowdCheer;
    case Cue::LevelFailed: return Sound::FailSting;
    case Cue::CheckPoint: return Sound::CheckpointChime;
    case Cue::Click: return Sound::ButtonClick;
    case Cue::SettingsClick: return Sound::ButtonClick;
    case Cue::WrongWay: return Sound::WrongWayBuzz;
    case Cue::ClockTick: return Sound::ClockTick;
    case Cue::NitroEmpty: return Sound::NitroEmpty;
  }
  // Every cue is handled above; only a value outside the enum gets here.
  return Sound::ButtonClick;
}

void AudioScript::ListOperations(mud::OperationList& ops) {
  ops.Add("PlayClickSound", [this] { PlayClickSound(); });
  ops.Add("PlaySettingsClickSound", [this] { PlaySettingsClickSound(); });
  ops.Add("PlayCheckPointSound", [this] { PlayCheckPointSound(); });
  ops.Add("PlayLevelCompleteSound", [this] { PlayLevelCompleteSound(); });
  ops.Add("PlayLevelFailedSound", [this] { PlayLevelFailedSound(); });
  // No text is passed here, so the caption reads "[beep] Get ready".
  ops.Add("PlayCountDownSound", [this] { PlayCountDownSound(); });
  ops.Add("PlayWrongWaySound", [this] { PlayWrongWaySound(); });
  ops.Add("PlayNitroEmptySound", [this] { PlayNitroEmptySound(); });
}

void AudioScript::Awake() {
  mud::ClaimInstance(instance, *this);
  audioSource = engine().service<mud::audio::AudioDevice>();
  // Without a device the clips stay as the scene set them, and cues are still counted and
  // captioned.
  if (!audioSource) return;
  const mud::audio::SoundBank* bank = FindOrMakeSoundBank(engine(), *audioSource);
  auto fill = [&](mud::audio::ClipId& clip, Cue cue) {
    if (clip.IsNull()) clip = (*bank)[SoundFor(cue)];
  };
  fill(countDownClip, Cue::CountDown);
  fill(levelCompleteClip, Cue::LevelComplete);
  fill(levelFailedClip, Cue::LevelFailed);
  fill(checkPointSound, Cue::CheckPoint);
  fill(clickSoundClip, Cue::Click);
  fill(settingsClickClip, Cue::SettingsClick);
  fill(wrongWayClip, Cue::WrongWay);
  fill(clockTickClip, Cue::ClockTick);
  fill(nitroEmptyClip, Cue::NitroEmpty);
}

void AudioScript::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

void AudioScript::Play(Cue cue, mud::audio::ClipId clip, float pitch) {
  // Counted before the device check, so silent runs count too. The cue is the array index:
  // NitroEmpty is 8, the last of the 9 slots kCueCount gives, so a new cue needs that constant
  // raised.
  ++counts_[static_cast<int>(cue)];
  if (audioSource) audioSource->PlayOneShot(clip, 1.0f, pitch);
}

void AudioScript::Caption(CaptionedCue cue, std::string_view detail) {
  // The setting is asked for at each cue, so turning captions off leaves those already on the
  // strip to expire.
  if (CaptionStrip* strip = captions.Get(); strip && CaptionsOn(engine())) strip->Show(CaptionFor(cue, detail));
}

void AudioScript::PlayClickSound() { Play(Cue::Click, clickSoundClip); }
void AudioScript::PlaySettingsClickSound() { Play(Cue::SettingsClick, settingsClickClip, kSettingsClickPitch); }
void AudioScript::PlayCheckPointSound() {
  Play(Cue::CheckPoint, checkPointSound);
  Caption(CaptionedCue::CheckPoint);
}
void AudioScript::PlayLevelCompleteSound() {
  Play(Cue::LevelComplete, levelCompleteClip);
  Caption(CaptionedCue::LevelComplete);
}
void AudioScript::PlayLevelFailedSound() {
  Play(Cue::LevelFailed, levelFailedClip);
  Caption(CaptionedCue::LevelFailed);
}
void AudioScript::PlayCountDownSound(std::string_view shown) {
  Play(Cue::CountDown, countDownClip);
  Caption(CaptionedCue::CountDown, shown);
}
void AudioScript::PlayWrongWaySound() {
  Play(Cue::WrongWay, wrongWayClip);
  Caption(CaptionedCue::WrongWay);
}
void AudioScript::PlayClockTickSound(int secondsLeft) {
  Play(Cue::ClockTick, clockTickClip);
  // With 5 seconds left this shows "[tick] 5 s left".
  Caption(CaptionedCue::ClockTick, std::to_string(secondsLeft));
}
void AudioScript::PlayNitroEmptySound() {
  Play(Cue::NitroEmpty, nitroEmptyClip);
  Caption(CaptionedCue::NitroEmpty);
}

}  // namespace game
