// The game's sounds, synthesised at start-up: there are no sound files. Each generator is
// deterministic (fixed seeds), mono, peaks below full scale and fades in and out so it never
// clicks; the engine loop repeats seamlessly. Depends only on the audio device.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "engine/audio/audio.h"

namespace mud::audio {

enum class Sound {
  ButtonClick,
  CountdownBeep,
  GoBeep,
  NitroWhoosh,
  EngineLoop,
  CrowdCheer,
  FailSting,
  CheckpointChime,
  CoinJingle,
  BodyKnock,  // a car knocking into another or into a tree or rock
  WrongWayBuzz,  // driving the wrong way round
  ClockTick,     // each of the time trial's last seconds
  NitroEmpty,    // the nitro bar has run dry under a boost
};
inline constexpr int kSoundCount = 13;

inline constexpr int kSynthRateHz = 44100;

// The engine loop is recorded at this rpm: play it at pitch EnginePitchForRpm(rpm). It models a
// four-cylinder four-stroke (two firings per revolution), so 3000 rpm fires at 100 Hz.
inline constexpr float kEngineLoopRpm = 3000.0f;
inline constexpr float kEngineFiringHz = kEngineLoopRpm / 60.0f * 2.0f;
float EnginePitchForRpm(float rpm);  // clamped to the range the device accepts

struct SoundInfo {
  std::string_view name;  // lower-case, for logs and automation
  float seconds;
  bool looping;
};
const SoundInfo& Info(Sound sound);

struct Pcm {
  std::vector<float> samples;  // mono, [-1, 1]
  int sampleRateHz = kSynthRateHz;
};
Pcm Synthesize(Sound sound);

// Every sound made into a clip on the device, indexed by Sound.
struct SoundBank {
  std::array<ClipId, kSoundCount> clips{};
  ClipId operator[](Sound sound) const { return clips[static_cast<int>(sound)]; }
};
SoundBank LoadSoundBank(AudioDevice& device);
// The same in two halves: the samples alone (pure work, for a thread of their own at start-up), then the clips.
std::array<Pcm, kSoundCount> SynthesizeAll();
SoundBank LoadSoundBank(AudioDevice& device, const std::array<Pcm, kSoundCount>& pcm);

}  // namespace mud::audio
