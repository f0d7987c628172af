/*
 * Starts, tunes and frees one looping source on the audio device. Awake picks the clip and creates
 * the loop, enabling and disabling play and stop it, and Update sets pitch and gain each frame. A
 * null source_ makes the later steps do nothing.
 */
#include "packages/vehiclecomp/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/synth.h"
#include "packages/vehiclecomp/player_car.h"

namespace mud::vehicle {

EngineSound::~EngineSound() = default;

audio::AudioDevice* EngineSound::device() const { return engine().service<audio::AudioDevice>(); }

void EngineSound::Awake() {
  audio::AudioDevice* dev = device();
  if (!dev) return;
  // Every car plays the run's one engine clip; only without a sound bank does a car make its own.
  audio::ClipId clip;
  if (const auto* bank = engine().service<audio::SoundBank>()) clip = (*bank)[audio::Sound::EngineLoop];
  if (!dev->IsValid(clip)) {
    const audio::Pcm pcm = audio::Synthesize(audio::Sound::EngineLoop);
    // clip_ is set only here, so OnDestroy frees a clip this car made and leaves the bank's shared
    // one alone.
    clip = clip_ = dev->CreateClip(pcm.samples, pcm.sampleRateHz);
  }
  if (!clip.IsNull()) source_ = dev->CreateLoop(clip, idleGain, 0.3f);
}

void EngineSound::OnEnable() {
  if (audio::AudioDevice* dev = device(); dev && !source_.IsNull()) dev->Play(source_);
}

void EngineSound::OnDisable() {
  if (audio::AudioDevice* dev = device(); dev && !source_.IsNull()) dev->Stop(source_);
}

void EngineSound::Update() {
  audio::AudioDevice* dev = device();
  if (!dev || source_.IsNull()) return;
  const auto* controller = object().GetComponent<VehicleController>();
  const auto* car = object().GetComponent<PlayerCar>();
  const float rpm = controller ? controller->EngineRpm() : 0.0f;
  const float target = audio::EnginePitchForRpm(rpm);
  // Unscaled: a slowed or paused game must not freeze the note mid-glide.
  const float dt = static_cast<float>(engine().time().unscaledDeltaTime());
  // The first update jumps to the target. After that, at 12 per second and a 1/60 s frame, it
  // closes 0.2 of the gap; the cap of 1 stops a long frame overshooting.
  pitch_ = pitch_ <= 0.0f ? target : pitch_ + (target - pitch_) * std::min(1.0f, dt * pitchFollowPerSecond);
  dev->SetPitch(source_, pitch_);
  const float load = car ? std::clamp(car->EngineLoad(), 0.0f, 1.0f) : 0.0f;
  // With the default gains, half load gives 0.35 + 0.45 * 0.5 = 0.575.
  dev->SetGain(source_, idleGain + (fullGain - idleGain) * load);
}

void EngineSound::OnDestroy() {
  audio::AudioDevice* dev = device();
  if (!dev) return;
  // The source goes before the clip it plays.
  if (!source_.IsNull()) dev->DestroySource(source_);
  if (!clip_.IsNull()) dev->DestroyClip(clip_);
  source_ = {};
  clip_ = {};
}

}  // namespace mud::vehicle
