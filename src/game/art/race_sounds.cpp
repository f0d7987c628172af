/*
 * Fills sample buffers with decaying oscillators and seeded noise, and ties a looping source on
 * the audio device to a component's life. The two makers keep no state between calls, so a buffer
 * depends on their arguments alone. The component creates its source on waking, starts and stops
 * it as it is enabled and disabled, and releases what it made at the end. With no audio device it
 * stays silent.
 */
#include "game/art/race_sounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game::art {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// A small seeded generator for the music (the game's own generator must not be disturbed by content).
struct Lcg {
  uint32_t state;
  // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1, and scaling
  // it by 5 gives an index from 0 to 4.
  float Next01() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

float NoteHz(int semitonesFromA2) { return 110.0f * std::pow(2.0f, static_cast<float>(semitonesFromA2) / 12.0f); }

}  // namespace

mud::audio::AudioDevice* LoopingSound::Device() const { return engine().service<mud::audio::AudioDevice>(); }

void LoopingSound::Awake() {
  mud::audio::AudioDevice* dev = Device();
  if (!dev) return;
  // A shared clip wins over own samples. clip_ then stays null, which is how OnDestroy knows to
  // leave the shared clip alone.
  if (dev->IsValid(sharedClip)) {
    source_ = dev->CreateLoop(sharedClip, gain, 1.0f, mix);
    return;
  }
  if (!pcm || pcm->samples.empty()) return;
  clip_ = dev->CreateClip(pcm->samples, pcm->sampleRateHz);
  pcm.reset();  // the device has its own copy now
  if (!clip_.IsNull()) source_ = dev->CreateLoop(clip_, gain, 1.0f, mix);
}

void LoopingSound::OnEnable() {
  // Set even when there is no device or source, so playing() tells whether the loop is switched
  // on, not whether it is heard.
  playing_ = true;
  if (mud::audio::AudioDevice* dev = Device(); dev && !source_.IsNull()) dev->Play(source_);
}

void LoopingSound::OnDisable() {
  playing_ = false;
  if (mud::audio::AudioDevice* dev = Device(); dev && !source_.IsNull()) dev->Stop(source_);
}

void LoopingSound::OnDestroy() {
  mud::audio::AudioDevice* dev = Device();
  if (!dev) return;
  // The source goes before the clip it plays from.
  if (!source_.IsNull()) dev->DestroySource(source_);
  if (!clip_.IsNull()) dev->DestroyClip(clip_);
  source_ = {};
  clip_ = {};
}

mud::audio::Pcm MakeRaceMusic(uint32_t seed, float tempoBpm, float seconds) {
  mud::audio::Pcm pcm;
  pcm.sampleRateHz = 22050;
  const float rate = static_cast<float>(pcm.sampleRateHz);
  const float beat = 60.0f / tempoBpm;
  // Rounds to whole bars, two at least, so the loop restarts on a downbeat: 16 s at 120 bpm has 2
  // s bars, giving 8 bars or 32 beats. The tempo must be above zero.
  const int bars = std::max(2, static_cast<int>(std::lround(seconds / (4.0f * beat))));
  const int beats = bars * 4;
  const size_t total = static_cast<size_t>(beats * beat * rate);
  pcm.samples.assign(total, 0.0f);
  Lcg rng{seed * 2654435761u + 1u};

  // A minor-pentatonic line over a four-chord turn: i - VI - III - VII, one chord per bar.
  const int root = static_cast<int>(seed % 7) - 3;  // semitones from A2
  const int chords[4] = {0, 8, 3, 10};
  const int scale[5] = {0, 3, 5, 7, 10};
  // Mixes one note into the buffer. A note running past the end is cut there, not wrapped to the
  // start; the 2.5 ms rise keeps its onset from clicking.
  auto add = [&](size_t start, float hz, float seconds, float gain, float decay, bool square) {
    const size_t n = std::min(total - start, static_cast<size_t>(seconds * rate));
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
      const float t = static_cast<float>(i) / rate;
      const float env = std::exp(-t * decay) * std::min(1.0f, t * 400.0f);
      phase += hz / rate;
      const float s = square ? (std::sin(kTwoPi * phase) > 0 ? 0.6f : -0.6f) * 0.5f + 0.5f * std::sin(kTwoPi * phase)
                             : std::sin(kTwoPi * phase) + 0.3f * std::sin(2.0f * kTwoPi * phase);
      pcm.samples[start + i] += s * env * gain;
    }
  };
  for (int b = 0; b < beats; ++b) {
    const size_t at = static_cast<size_t>(b * beat * rate);
    // Each chord lasts four beats: beat 9 falls in bar 2, so it takes the offset 3.
    const int chord = root + chords[(b / 4) % 4];
    // Kick on every beat, a noise hat on the off-beat.
    {
      const size_t n = std::min(total - at, static_cast<size_t>(0.18f * rate));
      float phase = 0.0f;
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        // The pitch drops from 135 Hz towards 45 Hz, so phase is summed sample by sample to stay
        // continuous.
        phase += (45.0f + 90.0f * std::exp(-t * 30.0f)) / rate;
        pcm.samples[at + i] += std::sin(kTwoPi * phase) * std::exp(-t * 14.0f) * 0.5f;
      }
      const size_t off = at + static_cast<size_t>(0.5f * beat * rate);
      // The sizes are unsigned, so an off-beat at or past the end must give 0 here, or the
      // subtraction would wrap.
      const size_t m = off < total ? std::min(total - off, static_cast<size_t>(0.05f * rate)) : 0;
      for (size_t i = 0; i < m; ++i)
        pcm.samples[off + i] += (rng.Next01() * 2.0f - 1.0f) * std::exp(-static_cast<float>(i) / rate * 70.0f) * 0.12f;
    }
    add(at, NoteHz(chord - 12), beat * 0.9f, 0.28f, 3.0f, true);  // bass
    if (b % 2 == 0)
      for (int k : {0, 3, 7}) add(at, NoteHz(chord + k + 12), beat * 1.8f, 0.05f, 1.5f, false);  // soft chord
    for (int half = 0; half < 2; ++half) {  // the plucked line, eighth notes
      // About a quarter of the eighths stay silent.
      if (rng.Next01() < 0.25f) continue;
      // Picked from the root's scale, not the chord's, so the line keeps its key while the chords
      // move.
      const int note = root + 24 + scale[static_cast<int>(rng.Next01() * 5.0f) % 5] + (rng.Next01() < 0.3f ? 12 : 0);
      add(at + static_cast<size_t>(half * 0.5f * beat * rate), NoteHz(note), beat * 0.5f, 0.09f, 7.0f, false);
    }
  }
  // Scales the loudest sample to 0.55 however many voices overlap; the small floor avoids dividing
  // by zero.
  float peak = 1e-3f;
  for (float s : pcm.samples) peak = std::max(peak, std::abs(s));
  for (float& s : pcm.samples) s *= 0.55f / peak;
  return pcm;
}

mud::audio::Pcm MakeNitroLoop() {
  mud::audio::Pcm pcm;
  pcm.sampleRateHz = 22050;
  const float rate = static_cast<float>(pcm.sampleRateHz);
  const size_t n = static_cast<size_t>(1.2f * rate), fade = static_cast<size_t>(0.15f * rate);
  std::vector<float> raw(n + fade);
  Lcg rng{77u};
  float low = 0.0f, phase = 0.0f;
  for (size_t i = 0; i < raw.size(); ++i) {
    low += 0.18f * ((rng.Next01() * 2.0f - 1.0f) - low);  // a hiss turned into a roar by a low pass
    phase += 62.0f / rate;
    raw[i] = low * 0.9f + 0.25f * std::sin(kTwoPi * phase);
  }
  // The tail is folded onto the head so the loop has no click.
  pcm.samples.assign(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
  // Sample 0 becomes raw[n], the natural successor of the last sample raw[n - 1], and the blend
  // then returns to the head. Without it the 62 Hz tone would jump at the seam, as 1.2 s holds
  // 74.4 cycles.
  for (size_t i = 0; i < fade; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(fade);
    pcm.samples[i] = pcm.samples[i] * t + raw[n + i] * (1.0f - t);
  }
  return pcm;
}

}  // namespace game::art
