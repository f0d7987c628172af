// A sound bank of tiny stand-in clips, one per sound, for tests on a silent device: the cues only need valid
// clip ids to play, and making them costs nothing (the synthesis of the real sounds is tested on its own).
#pragma once
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace mud::test {

inline audio::SoundBank StubSoundBank(audio::AudioDevice& device) {
  audio::SoundBank bank;
  const float tone[4] = {0.1f, -0.1f, 0.1f, -0.1f};
  for (int i = 0; i < audio::kSoundCount; ++i) bank.clips[i] = device.CreateClip(tone, audio::kSynthRateHz);
  return bank;
}

}  // namespace mud::test
