// Sound synthesis for every cue in the game.
//
//   1. Building blocks: noise, state-variable filter, band-limited oscillators, envelopes
//   2. UI cues: click, countdown beep, "go" beep
//   3. Car: nitro whoosh, engine loop
//   4. Race results: crowd cheer, fail sting, checkpoint chime, coin jingle
//   5. Race warnings: wrong-way buzz, clock tick, nitro empty
//   6. Table, bank
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"

namespace mud::audio {
namespace {

// ---- 1. Building blocks -----------------------------------------------------------------------

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kRate = static_cast<float>(kSynthRateHz);

size_t Frames(float seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
float TimeOf(size_t i) { return static_cast<float>(i) / kRate; }

// Every sound has its own seed so changing one never changes another.
class Rng {
public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {  // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
  float Bipolar() { return Range(-1.0f, 1.0f); }

private:
  uint64_t state_;
};

// Topology-preserving state-variable filter: stable while its cutoff sweeps every sample,
// which the whoosh and the wah need.
class Svf {
public:
  struct Out {
    float low, band, high;
  };
  Out Run(float x, float cutoffHz, float q) {
    if (cutoffHz != cutoffHz_ || q != q_) {  // most filters hold still: skip the tan()
      cutoffHz_ = cutoffHz;
      q_ = q;
      const float g = std::tan(kPi * std::min(cutoffHz, 0.45f * kRate) / kRate);
      k_ = 1.0f / q;
      a1_ = 1.0f / (1.0f + g * (g + k_));
      a2_ = g * a1_;
      a3_ = g * a2_;
    }
    const float v3 = x - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2};
  }

private:
  float ic1_ = 0.0f, ic2_ = 0.0f;
  float cutoffHz_ = -1.0f, q_ = -1.0f;
  float k_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f, a3_ = 0.0f;
};

// Removes the step a naive sawtooth or square has at each wrap, so high notes do not alias.
float PolyBlep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

class Oscillator {
public:
  float Saw(float hz) {
    const float dt = hz / kRate;
    const float out = 2.0f * phase_ - 1.0f - PolyBlep(phase_, dt);
    Advance(dt);
    return out;
  }
  float Square(float hz) {
    const float dt = hz / kRate;
    float out = phase_ < 0.5f ? 1.0f : -1.0f;
    out += PolyBlep(phase_, dt);
    out -= PolyBlep(std::fmod(phase_ + 0.5f, 1.0f), dt);
    Advance(dt);
    return out;
  }
  float Sine(float hz) {
    const float out = std::sin(kTwoPi * phase_);
    Advance(hz / kRate);
    return out;
  }
  void SetPhase(float phase) { phase_ = phase - std::floor(phase); }

private:
  void Advance(float dt) {
    phase_ += dt;
    if (phase_ >= 1.0f) phase_ -= 1.0f;
  }
  float phase_ = 0.0f;
};

float Smoothstep(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Attack ramp then exponential decay, the shape of anything struck or plucked.
float Strike(float t, float attackSeconds, float decaySeconds) {
  if (t < 0.0f) return 0.0f;
  if (t < attackSeconds) return t / attackSeconds;
  return std::exp(-(t - attackSeconds) / decaySeconds);
}

// A held tone: attack, sustain until releaseAt, then exponential release.
float Gate(float t, float attackSeconds, float releaseAt, float releaseSeconds) {
  if (t < 0.0f) return 0.0f;
  if (t < attackSeconds) return Smoothstep(0.0f, attackSeconds, t);
  if (t < releaseAt) return 1.0f;
  return std::exp(-(t - releaseAt) / releaseSeconds);
}

// Raised-cosine fades so the first and last samples are exactly zero: no click on start or cut.
void FadeEdges(std::vector<float>& s, float inSeconds, float outSeconds) {
  const size_t in = std::min(s.size(), std::max<size_t>(1, Frames(inSeconds)));
  const size_t out = std::min(s.size(), std::max<size_t>(1, Frames(outSeconds)));
  for (size_t i = 0; i < in; ++i) s[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(in));
  for (size_t i = 0; i < out; ++i)
    s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(out));
}

void Normalize(std::vector<float>& s, float peak) {
  float max = 0.0f;
  for (float x : s) max = std::max(max, std::abs(x));
  if (max <= 0.0f) return;
  const float scale = peak / max;
  for (float& x : s) x *= scale;
}

// ---- 2. UI cues -------------------------------------------------------------------------------

// A short tick with a falling pitch and a noise transient, like a soft plastic switch.
std::vector<float> ButtonClick(float seconds) {
  std::vector<float> s(Frames(seconds));
  Rng rng(101);
  Svf air;
  Oscillator body;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float hz = 700.0f + 1000.0f * std::exp(-t / 0.004f);
    const float tone = body.Sine(hz) * Strike(t, 0.0004f, 0.011f);
    const float tick = air.Run(rng.Bipolar(), 4000.0f, 0.7f).high * Strike(t, 0.0002f, 0.0016f);
    s[i] = tone + 0.7f * tick;
  }
  FadeEdges(s, 0.0004f, 0.012f);
  Normalize(s, 0.6f);
  return s;
}

// A clean tone with a little second and third harmonic so it carries over engine noise.
std::vector<float> Beep(float seconds, float hz, float holdSeconds, float releaseSeconds, float peak) {
  std::vector<float> s(Frames(seconds));
  Oscillator o1, o2, o3, sub;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float tone = o1.Sine(hz) + 0.28f * o2.Sine(2.0f * hz) + 0.1f * o3.Sine(3.0f * hz) + 0.18f * sub.Sine(0.5f * hz);
    s[i] = tone * Gate(t, 0.004f, holdSeconds, releaseSeconds);
  }
  FadeEdges(s, 0.001f, 0.02f);
  Normalize(s, peak);
  return s;
}

// ---- 3. Car -----------------------------------------------------------------------------------

// Noise through a resonant band-pass that sweeps up fast and settles, over a low rumble and a
// jet-like flutter: the sound of a burst of boost.
std::vector<float> NitroWhoosh(float seconds) {
  std::vector<float> s(Frames(seconds));
  Rng rng(404);
  Svf sweep, rumble, hiss;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float u = t / seconds;
    const float cutoff = u < 0.25f ? 300.0f * std::pow(3400.0f / 300.0f, Smoothstep(0.0f, 0.25f, u))
                                   : 3400.0f * std::pow(800.0f / 3400.0f, Smoothstep(0.25f, 1.0f, u));
    const float noise = rng.Bipolar();
    const float band = sweep.Run(noise, cutoff, 2.2f).band;
    const float low = rumble.Run(noise, 140.0f, 0.8f).low;
    const float top = hiss.Run(noise, 6500.0f, 0.7f).high;
    const float envelope = Smoothstep(0.0f, 0.1f, t) * (t < 0.45f ? 1.0f : std::exp(-(t - 0.45f) / 0.3f));
    const float flutter = 1.0f + 0.18f * std::sin(kTwoPi * 19.0f * t);
    s[i] = (0.5f * band + 1.6f * low + 0.12f * top) * envelope * flutter;
  }
  FadeEdges(s, 0.005f, 0.06f);
  Normalize(s, 0.8f);
  return s;
}

// A four-cylinder at kEngineLoopRpm: harmonics of the crank frequency (firing harmonics
// strongest, shaped by intake and exhaust resonances), a combustion rasp on every firing, and a
// little cycle-to-cycle unevenness. Every part repeats exactly within the clip, so it loops
// without a seam; resampling it (pitch) moves all harmonics together like a real engine.
std::vector<float> EngineLoop(float seconds) {
  const size_t n = Frames(seconds);
  std::vector<float> s(n, 0.0f);
  Rng rng(505);
  const float crankHz = kEngineFiringHz / 2.0f;
  const size_t firingPeriod = static_cast<size_t>(std::lround(kRate / kEngineFiringHz));
  const size_t firings = n / firingPeriod;

  for (int k = 1; k * crankHz < 3400.0f; ++k) {
    const float hz = static_cast<float>(k) * crankHz;
    float amplitude = (k % 2 == 0 ? 1.0f : 0.3f) / std::pow(static_cast<float>(k), 0.9f);
    const float lowResonance = std::log2(hz / 320.0f);
    const float highResonance = std::log2(hz / 1100.0f);
    amplitude *= 1.0f + 1.5f * std::exp(-lowResonance * lowResonance / 0.15f) +
                 0.7f * std::exp(-highResonance * highResonance / 0.2f);
    if (k == 1) amplitude *= 0.6f;
    // A rotating phasor in double precision: exact enough over one clip, and far cheaper than
    // a sin() per sample for sixty-odd harmonics.
    const double phase = rng.Range(0.0f, kTwoPi);
    const double step = 2.0 * 3.14159265358979323846 * hz / kRate;
    const double stepCos = std::cos(step), stepSin = std::sin(step);
    double re = std::cos(phase), im = std::sin(phase);
    for (size_t i = 0; i < n; ++i) {
      s[i] += amplitude * static_cast<float>(im);
      const double nextRe = re * stepCos - im * stepSin;
      im = re * stepSin + im * stepCos;
      re = nextRe;
    }
  }

  // Circularly filtered noise: a warm-up pass over the same samples leaves the filter in the
  // state the clip's end would, so the rasp also continues across the loop point.
  std::vector<float> noise(n);
  for (float& x : noise) x = rng.Bipolar();
  std::vector<float> rasp(n);
  Svf raspFilter;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < n; ++i) rasp[i] = raspFilter.Run(noise[i], 1700.0f, 0.9f).band;

  std::vector<float> firingGain(firings);
  for (float& g : firingGain) g = 1.0f + 0.14f * rng.Bipolar();

  float harmonicPeak = 0.0f;
  for (float x : s) harmonicPeak = std::max(harmonicPeak, std::abs(x));
  for (size_t i = 0; i < n; ++i) {
    const size_t firing = (i / firingPeriod) % firings;
    const float u = static_cast<float>(i % firingPeriod) / static_cast<float>(firingPeriod);
    const float blend = Smoothstep(0.0f, 1.0f, u);
    const float gain = firingGain[firing] * (1.0f - blend) + firingGain[(firing + 1) % firings] * blend;
    const float pulse = (1.0f - std::exp(-u * 40.0f)) * std::exp(-u * 5.0f);
    const float x = s[i] / harmonicPeak * gain + 0.45f * rasp[i] * pulse * gain;
    s[i] = std::tanh(1.4f * x);  // a little grit, as from a loud exhaust
  }
  double mean = 0.0;
  for (float x : s) mean += x;
  mean /= static_cast<double>(n);
  for (float& x : s) x -= static_cast<float>(mean);
  Normalize(s, 0.7f);
  return s;
}

// ---- 4. Race results --------------------------------------------------------------------------

// A crowd: sung "ah"/"woo" voices through vowel formants, a noisy bed, and scattered claps.
std::vector<float> CrowdCheer(float seconds) {
  std::vector<float> s(Frames(seconds), 0.0f);
  Rng rng(606);
  struct Vowel {
    float f1, f2;
  };
  constexpr Vowel kVowels[] = {{750.0f, 1150.0f}, {550.0f, 1750.0f}, {350.0f, 800.0f}, {600.0f, 1900.0f}};
  constexpr int kVoices = 36;
  constexpr float kVoiceRelease = 0.4f;
  for (int v = 0; v < kVoices; ++v) {
    const float start = rng.Range(0.0f, 0.5f);
    const float length = rng.Range(1.0f, 2.0f);
    const float baseHz = rng.Range(170.0f, 420.0f);
    const float vibratoHz = rng.Range(5.0f, 7.0f);
    const float loudness = rng.Range(0.4f, 1.0f);
    const Vowel vowel = kVowels[rng.Next() % 4];
    Oscillator voice;
    voice.SetPhase(rng.Uniform());
    Svf formant1, formant2;
    const size_t first = Frames(start);
    const size_t last = std::min(s.size(), Frames(start + length + kVoiceRelease));
    // Pitch and loudness change slowly: work them out once per block, not per sample.
    constexpr size_t kBlock = 16;
    for (size_t block = first; block < last; block += kBlock) {
      const float t = TimeOf(block) - start;
      const float u = t / length;
      const float glide = 1.0f + 0.25f * std::sin(kPi * std::min(1.0f, u * 1.6f)) - 0.08f * u;
      const float hz = baseHz * glide * (1.0f + 0.015f * std::sin(kTwoPi * vibratoHz * t));
      const float release = std::clamp((t - length) / kVoiceRelease, 0.0f, 1.0f);
      const float gain = loudness * Smoothstep(0.0f, 0.08f, t) * (0.5f + 0.5f * std::cos(kPi * release));
      for (size_t i = block; i < std::min(last, block + kBlock); ++i) {
        const float raw = voice.Saw(hz);
        s[i] += gain * (formant1.Run(raw, vowel.f1, 6.0f).band + 0.6f * formant2.Run(raw, vowel.f2, 8.0f).band);
      }
    }
  }

  Svf bed, bedLow;
  const float wobble1 = rng.Range(0.0f, kTwoPi), wobble2 = rng.Range(0.0f, kTwoPi);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float noise = rng.Bipolar();
    const float murmur = bed.Run(noise, 900.0f, 0.6f).band + 0.5f * bedLow.Run(noise, 400.0f, 0.7f).low;
    const float swell = 1.0f + 0.2f * std::sin(kTwoPi * 2.3f * t + wobble1) + 0.15f * std::sin(kTwoPi * 4.1f * t + wobble2);
    s[i] += 1.8f * murmur * swell;
  }

  constexpr int kClaps = 90;
  for (int c = 0; c < kClaps; ++c) {
    const float at = rng.Range(0.15f, seconds - 0.5f);
    const float hz = rng.Range(1200.0f, 2500.0f);
    const float loudness = rng.Range(0.3f, 0.7f);
    Svf clapFilter;
    const size_t first = Frames(at);
    const size_t last = std::min(s.size(), first + Frames(0.03f));
    for (size_t i = first; i < last; ++i) {
      const float t = TimeOf(i) - at;
      s[i] += 3.0f * loudness * clapFilter.Run(rng.Bipolar(), hz, 1.2f).band * Strike(t, 0.0005f, 0.004f);
    }
  }

  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float fadeOut = t < seconds - 1.0f ? 1.0f : 0.5f + 0.5f * std::cos(kPi * (t - (seconds - 1.0f)));
    s[i] *= Smoothstep(0.0f, 0.3f, t) * fadeOut;
  }
  FadeEdges(s, 0.005f, 0.02f);
  Normalize(s, 0.8f);
  return s;
}

// Four falling notes on a muted brass voice, each with a "wah", the last one long and drooping.
std::vector<float> FailSting(float seconds) {
  std::vector<float> s(Frames(seconds), 0.0f);
  struct Note {
    float start, length, hz;
  };
  constexpr Note kNotes[] = {{0.0f, 0.32f, 293.66f}, {0.34f, 0.32f, 277.18f}, {0.68f, 0.32f, 261.63f}, {1.02f, 0.55f, 246.94f}};
  for (size_t n = 0; n < std::size(kNotes); ++n) {
    const Note& note = kNotes[n];
    const bool last = n + 1 == std::size(kNotes);
    Oscillator a, b;
    b.SetPhase(0.37f);
    Svf mute;
    const float release = last ? 0.1f : 0.05f;
    const size_t first = Frames(note.start);
    const size_t end = std::min(s.size(), Frames(note.start + note.length + 5.0f * release));
    for (size_t i = first; i < end; ++i) {
      const float t = TimeOf(i) - note.start;
      const float u = std::min(1.0f, t / note.length);
      float hz = note.hz;
      if (last) hz *= (1.0f + 0.02f * Smoothstep(0.12f, 0.25f, t) * std::sin(kTwoPi * 5.5f * t)) * (1.0f - 0.03f * u * u);
      const float raw = a.Saw(hz) + 0.6f * b.Saw(hz * 1.003f);
      // sin(pi) lands a hair below zero in float; pow of that would be NaN.
      const float opening = last ? std::sin(kPi * std::min(1.0f, u * 2.0f) * 0.5f) : std::sin(kPi * std::min(1.0f, u * 1.25f));
      const float wah = std::pow(std::max(0.0f, opening), 1.5f) * (last ? 1.0f - 0.7f * u : 1.0f);
      const float cutoff = 350.0f + 1700.0f * wah;
      s[i] += mute.Run(raw, cutoff, 2.0f).low * Gate(t, 0.02f, note.length, release);
    }
  }
  FadeEdges(s, 0.002f, 0.05f);
  Normalize(s, 0.75f);
  return s;
}

// Two struck bell tones a fourth apart (inharmonic partials, high ones dying first).
std::vector<float> CheckpointChime(float seconds) {
  std::vector<float> s(Frames(seconds), 0.0f);
  struct Partial {
    float ratio, amplitude, decaySeconds;
  };
  constexpr Partial kPartials[] = {{1.0f, 1.0f, 0.35f}, {2.76f, 0.35f, 0.15f}, {5.40f, 0.18f, 0.07f}, {8.93f, 0.08f, 0.035f}};
  struct Strike_ {
    float at, hz, loudness;
  };
  constexpr Strike_ kStrikes[] = {{0.0f, 783.99f, 0.8f}, {0.1f, 1046.5f, 1.0f}};
  for (const Strike_& strike : kStrikes) {
    for (const Partial& p : kPartials) {
      Oscillator o;
      for (size_t i = Frames(strike.at); i < s.size(); ++i) {
        const float t = TimeOf(i) - strike.at;
        s[i] += strike.loudness * p.amplitude * o.Sine(strike.hz * p.ratio) * Strike(t, 0.0015f, p.decaySeconds);
      }
    }
  }
  FadeEdges(s, 0.001f, 0.08f);
  Normalize(s, 0.7f);
  return s;
}

// Two quick square-wave notes, a fourth up, the second ringing out: a classic coin pick-up.
std::vector<float> CoinJingle(float seconds) {
  std::vector<float> s(Frames(seconds), 0.0f);
  constexpr float kFirstHz = 987.77f, kSecondHz = 1318.51f, kSwitchAt = 0.075f;
  Oscillator square, sparkle;
  Svf soften;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const bool second = t >= kSwitchAt;
    const float hz = second ? kSecondHz : kFirstHz;
    const float envelope = second ? Gate(t - kSwitchAt, 0.001f, 0.05f, 0.12f) : Gate(t, 0.001f, 1.0f, 1.0f);
    const float tone = soften.Run(square.Square(hz), 6000.0f, 0.7f).low;
    const float shine = second ? 0.35f * sparkle.Sine(2.0f * kSecondHz) * Strike(t - kSwitchAt, 0.001f, 0.06f) : 0.0f;
    s[i] = tone * envelope + shine;
  }
  FadeEdges(s, 0.0005f, 0.03f);
  Normalize(s, 0.5f);
  return s;
}

// A dull knock of bodywork: a low thump that drops in pitch as it dies, under a short crunch of noise.
std::vector<float> BodyKnock(float seconds) {
  std::vector<float> s(Frames(seconds));
  Rng rng(707);
  Oscillator thump;
  Svf crunch;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float hz = 55.0f + 95.0f * std::exp(-t / 0.04f);
    const float body = thump.Sine(hz) * Strike(t, 0.0015f, 0.07f);
    const float grit = crunch.Run(rng.Bipolar(), 900.0f, 0.9f).band * Strike(t, 0.0008f, 0.025f);
    s[i] = body + 0.9f * grit;
  }
  FadeEdges(s, 0.001f, 0.05f);
  Normalize(s, 0.8f);
  return s;
}

// ---- 5. Race warnings ---------------------------------------------------------------------------

// Two short low buzzes, a square wave through a band-pass: unmistakably "no", under the engine's pitch.
std::vector<float> WrongWayBuzz(float seconds) {
  std::vector<float> s(Frames(seconds));
  Oscillator o1, o2;
  Svf tone;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float gate = Gate(t, 0.01f, 0.16f, 0.02f) + Gate(t - 0.27f, 0.01f, 0.16f, 0.02f);
    const float raw = o1.Square(196.0f) + 0.6f * o2.Square(201.0f);  // a little beating makes it rasp
    s[i] = tone.Run(raw, 900.0f, 1.2f).band * gate;
  }
  FadeEdges(s, 0.002f, 0.04f);
  Normalize(s, 0.7f);
  return s;
}

// A dry wooden tick: a struck high tone over a click of filtered noise, short enough to repeat each second.
std::vector<float> ClockTick(float seconds) {
  std::vector<float> s(Frames(seconds));
  Rng rng(707);
  Oscillator wood;
  Svf click;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float body = wood.Sine(1250.0f) * Strike(t, 0.0005f, 0.018f);
    const float snap = click.Run(rng.Bipolar(), 3000.0f, 1.5f).band * Strike(t, 0.0002f, 0.004f);
    s[i] = body + 0.8f * snap;
  }
  FadeEdges(s, 0.0005f, 0.03f);
  Normalize(s, 0.6f);
  return s;
}

// The boost fizzling out: hissing noise whose band falls away and sputters, over a sinking tone.
std::vector<float> NitroEmpty(float seconds) {
  std::vector<float> s(Frames(seconds));
  Rng rng(808);
  Oscillator sink, flutter;
  Svf hiss;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = TimeOf(i);
    const float fall = std::exp(-t / 0.18f);
    const float sputter = 0.55f + 0.45f * flutter.Sine(22.0f - 12.0f * t);
    const float noise = hiss.Run(rng.Bipolar(), 300.0f + 2600.0f * fall, 2.0f).band * sputter;
    const float tone = sink.Sine(140.0f + 260.0f * fall);
    s[i] = (noise + 0.5f * tone) * Gate(t, 0.01f, 0.25f, 0.12f);
  }
  FadeEdges(s, 0.002f, 0.06f);
  Normalize(s, 0.65f);
  return s;
}

// ---- 6. Table, bank ---------------------------------------------------------------------------

constexpr std::array<SoundInfo, kSoundCount> kInfo = {{
    {"button click", 0.06f, false},
    {"countdown beep", 0.30f, false},
    {"go beep", 0.75f, false},
    {"nitro whoosh", 1.40f, false},
    {"engine loop", 0.50f, true},  // 50 firings at kEngineFiringHz: a whole number, so it loops
    {"crowd cheer", 2.80f, false},
    {"fail sting", 1.90f, false},
    {"checkpoint chime", 1.00f, false},
    {"coin jingle", 0.50f, false},
    {"body knock", 0.30f, false},
    {"wrong way buzz", 0.60f, false},
    {"clock tick", 0.12f, false},
    {"nitro empty", 0.70f, false},
}};

}  // namespace

float EnginePitchForRpm(float rpm) {
  if (!std::isfinite(rpm)) return 1.0f;
  return std::clamp(rpm / kEngineLoopRpm, 0.05f, 8.0f);
}

const SoundInfo& Info(Sound sound) { return kInfo[static_cast<int>(sound)]; }

Pcm Synthesize(Sound sound) {
  const float seconds = Info(sound).seconds;
  Pcm pcm;
  switch (sound) {
    case Sound::ButtonClick: pcm.samples = ButtonClick(seconds); break;
    case Sound::CountdownBeep: pcm.samples = Beep(seconds, 880.0f, 0.18f, 0.03f, 0.55f); break;
    case Sound::GoBeep: pcm.samples = Beep(seconds, 1760.0f, 0.5f, 0.06f, 0.6f); break;
    case Sound::NitroWhoosh: pcm.samples = NitroWhoosh(seconds); break;
    case Sound::EngineLoop: pcm.samples = EngineLoop(seconds); break;
    case Sound::CrowdCheer: pcm.samples = CrowdCheer(seconds); break;
    case Sound::FailSting: pcm.samples = FailSting(seconds); break;
    case Sound::CheckpointChime: pcm.samples = CheckpointChime(seconds); break;
    case Sound::CoinJingle: pcm.samples = CoinJingle(seconds); break;
    case Sound::BodyKnock: pcm.samples = BodyKnock(seconds); break;
    case Sound::WrongWayBuzz: pcm.samples = WrongWayBuzz(seconds); break;
    case Sound::ClockTick: pcm.samples = ClockTick(seconds); break;
    case Sound::NitroEmpty: pcm.samples = NitroEmpty(seconds); break;
  }
  return pcm;
}

std::array<Pcm, kSoundCount> SynthesizeAll() {
  std::array<Pcm, kSoundCount> all;
  for (int i = 0; i < kSoundCount; ++i) all[i] = Synthesize(static_cast<Sound>(i));
  return all;
}

SoundBank LoadSoundBank(AudioDevice& device, const std::array<Pcm, kSoundCount>& pcm) {
  SoundBank bank;
  for (int i = 0; i < kSoundCount; ++i) {
    bank.clips[i] = device.CreateClip(pcm[i].samples, pcm[i].sampleRateHz);
    if (bank.clips[i].IsNull()) Log::Line("audio: could not make the " + std::string(Info(static_cast<Sound>(i)).name) + " clip");
  }
  return bank;
}

SoundBank LoadSoundBank(AudioDevice& device) { return LoadSoundBank(device, SynthesizeAll()); }

}  // namespace mud::audio
