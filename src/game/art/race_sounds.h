// The race's sounds: the race music, a short seeded loop in the level's key and tempo, the nitro's roar, and
// the component that loops one of them while it is enabled and its object shown. Made once per run and
// shared through the clip cache where there is one. Sound only: the audio device, no game rules.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"

namespace game::art {

// A looping sound that plays while the component is enabled and its object shown. Named "AudioSource" so
// the nitro finds it on "nitroSoundEffects" and switches it with the boost.
class LoopingSound : public mud::Component {
public:
  std::string_view TypeName() const override { return "AudioSource"; }
  // The loop: a clip the run's clip cache owns, or, without a cache, samples this component makes a clip of.
  mud::audio::ClipId sharedClip;
  std::shared_ptr<const mud::audio::Pcm> pcm;
  float gain = 0.6f;
  mud::audio::Mix mix = mud::audio::Mix::Effects;  // the music answers to the music volume
  bool playing() const { return playing_; }

protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

private:
  mud::audio::AudioDevice* Device() const;
  mud::audio::ClipId clip_;
  mud::audio::SourceId source_;
  bool playing_ = false;
};

// The race music: a short seeded loop (bass, chords and a plucked line) in the level's key and tempo.
mud::audio::Pcm MakeRaceMusic(uint32_t seed, float tempoBpm, float seconds = 16.0f);
// The nitro's roar as a seamless loop.
mud::audio::Pcm MakeNitroLoop();

}  // namespace game::art
