// The synthesised sounds: right length, audible, never clipping or clicking, deterministic, and
// the engine loop seamless and pitched at its firing frequency.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/synth.h"

namespace mud::audio {
namespace {

// Takes the half-open range [from, to), which must not be empty because its length is the divisor.
// The squares add up in double so float rounding does not build up over a long sound.
float Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return static_cast<float>(std::sqrt(sum / double(to - from)));
}

// Played as a loop, the jump from the last sample to the first (and the bend there) must look
// like any other moment of the sound nearby, not like a click.
bool LoopsSeamlessly(const std::vector<float>& s) {
  const size_t n = s.size();
  // The second remainder wraps negative indexes: with n = 100, i = -1 gives -1 + 100 = 99, the
  // last sample.
  auto at = [&](long i) { return s[static_cast<size_t>((i % long(n) + long(n)) % long(n))]; };
  auto step = [&](long i) { return at(i + 1) - at(i); };
  auto bend = [&](long i) { return at(i + 1) - 2.0f * at(i) + at(i - 1); };
  double stepSum = 0, bendSum = 0;
  int count = 0;
  for (long i = -400; i < 400; ++i) {
    // step(-1) is the jump from the last sample to the first, and bend(-1) and bend(0) both
    // include it. Leaving them in would raise the average they are judged against. 796 of the 800
    // positions remain.
    if (i >= -2 && i <= 1) continue;  // the seam itself
    stepSum += double(step(i)) * step(i);
    bendSum += double(bend(i)) * bend(i);
    ++count;
  }
  const double stepRms = std::sqrt(stepSum / count), bendRms = std::sqrt(bendSum / count);
  // A pure sine's steps peak at about 1.41 times their RMS, so a limit of 4 leaves room for
  // sharper waveforms while a real jump still stands out.
  return std::abs(step(-1)) <= 4.0 * stepRms && std::abs(bend(-1)) <= 4.0 * bendRms &&
         std::abs(bend(0)) <= 4.0 * bendRms;
}

std::vector<float> Sine(float hz, float seconds) {
  std::vector<float> s(static_cast<size_t>(std::lround(seconds * kSynthRateHz)));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * hz * float(i) / kSynthRateHz);
  return s;
}

TEST(LoopCheck, TellsAWholePeriodFromACutOne) {
  // 100 Hz for half a second is 50 whole periods, while 101.3 Hz gives 50.65 and stops in the
  // middle of one.
  EXPECT_TRUE(LoopsSeamlessly(Sine(100.0f, 0.5f)));
  EXPECT_FALSE(LoopsSeamlessly(Sine(101.3f, 0.5f)));
  std::vector<float> cut = Synthesize(Sound::EngineLoop).samples;
  cut.resize(cut.size() - 157);
  EXPECT_FALSE(LoopsSeamlessly(cut)) << "an engine loop cut short must fail the check";
}

std::string SoundName(const ::testing::TestParamInfo<Sound>& info) {
  // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the spaces
  // have to go.
  std::string name(Info(info.param).name);
  std::erase(name, ' ');
  return name;
}

class EverySound : public ::testing::TestWithParam<Sound> {
protected:
  void SetUp() override { pcm_ = Synthesize(GetParam()); }
  Pcm pcm_;
};

TEST_P(EverySound, HasItsDeclaredLengthAtTheSynthRate) {
  EXPECT_EQ(pcm_.sampleRateHz, kSynthRateHz);
  EXPECT_EQ(pcm_.samples.size(), size_t(std::lround(Info(GetParam()).seconds * kSynthRateHz)));
}

TEST_P(EverySound, IsAudibleAndPeaksBelowFullScale) {
  const auto& s = pcm_.samples;
  float peak = 0;
  for (float x : s) {
    // This stops the test at once, because a NaN would slip through the peak: std::max keeps its
    // first argument when the comparison is false.
    ASSERT_TRUE(std::isfinite(x));
    peak = std::max(peak, std::abs(x));
  }
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.3f);
  EXPECT_GT(Rms(s, 0, s.size()), 0.03f) << "too quiet to hear over the engine";
  double mean = 0;
  for (float x : s) mean += x;
  EXPECT_LT(std::abs(mean / double(s.size())), 0.01) << "a DC offset thumps when the sound starts";
}

// Samples are compared exactly, so any noise in a sound must come out the same on each call.
TEST_P(EverySound, IsTheSameEveryRun) { EXPECT_EQ(pcm_.samples, Synthesize(GetParam()).samples); }

INSTANTIATE_TEST_SUITE_P(Sounds, EverySound,
                         ::testing::Values(Sound::ButtonClick, Sound::CountdownBeep, Sound::GoBeep, Sound::NitroWhoosh,
                                           Sound::EngineLoop, Sound::CrowdCheer, Sound::FailSting,
                                           Sound::CheckpointChime, Sound::CoinJingle, Sound::WrongWayBuzz,
                                           Sound::ClockTick, Sound::NitroEmpty),
                         SoundName);

// Loops are checked for their seam instead.
class EveryOneShot : public EverySound {};

TEST_P(EveryOneShot, StartsAndEndsAtZero) {
  const auto& s = pcm_.samples;
  EXPECT_LT(std::abs(s.front()), 1e-3f);
  EXPECT_LT(std::abs(s.back()), 1e-3f);
  // The tail must already be fading, not cut off by the final fade alone.
  const size_t tail = s.size() / 20;
  // The last twentieth must have less than half the RMS of the whole sound.
  EXPECT_LT(Rms(s, s.size() - tail, s.size()), 0.5f * Rms(s, 0, s.size()));
}

// The same list as above without EngineLoop, kept by hand: a new one-shot sound has to be added to
// both.
INSTANTIATE_TEST_SUITE_P(OneShots, EveryOneShot,
                         ::testing::Values(Sound::ButtonClick, Sound::CountdownBeep, Sound::GoBeep, Sound::NitroWhoosh,
                                           Sound::CrowdCheer, Sound::FailSting, Sound::CheckpointChime,
                                           Sound::CoinJingle, Sound::WrongWayBuzz, Sound::ClockTick, Sound::NitroEmpty),
                         SoundName);

TEST(EngineLoop, LoopsSeamlesslyOverWholeFiringCycles) {
  const std::vector<float> s = Synthesize(Sound::EngineLoop).samples;
  EXPECT_TRUE(Info(Sound::EngineLoop).looping);
  const double firings = double(s.size()) * kEngineFiringHz / kSynthRateHz;
  // A whole number of firings lets the end of the loop meet its start at the same point of the
  // cycle.
  EXPECT_NEAR(firings, std::round(firings), 1e-9);
  EXPECT_TRUE(LoopsSeamlessly(s));
}

TEST(EngineLoop, RepeatsAtTheFiringPeriodSoPitchTracksRpm) {
  const std::vector<float> s = Synthesize(Sound::EngineLoop).samples;
  // Circular autocorrelation divided by the signal's energy: 1 at lag 0, lower where the shifted
  // sound differs. Indexes wrap because the sound plays as a loop.
  auto correlation = [&](size_t lag) {
    double xy = 0, xx = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      xy += double(s[i]) * s[(i + lag) % s.size()];
      xx += double(s[i]) * s[i];
    }
    return xy / xx;
  };
  const size_t period = size_t(std::lround(kSynthRateHz / kEngineFiringHz));
  EXPECT_GT(correlation(period), 0.6);
  // A tone at twice the firing frequency would match just as well at half the period, so the full
  // period has to win clearly.
  EXPECT_GT(correlation(period), correlation(period / 2) + 0.3);
  EXPECT_GT(correlation(period), correlation(period * 3 / 4) + 0.3);
}

TEST(EngineLoop, PitchForRpm) {
  // 750 rpm at pitch 0.25 puts the loop's own speed at 3000 rpm. Pitch follows rpm in proportion,
  // held between 0.05 and 8, and input that is not finite gives the neutral 1.
  struct Case {
    float rpm, pitch;
  } cases[] = {{kEngineLoopRpm, 1.0f}, {2.0f * kEngineLoopRpm, 2.0f}, {750.0f, 0.25f}, {0.0f, 0.05f},
               {1e6f, 8.0f},           {NAN, 1.0f},                   {-INFINITY, 1.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EnginePitchForRpm(c.rpm), c.pitch) << c.rpm << " rpm";
}

TEST(SoundBank, MakesAClipOfTheRightLengthForEverySound) {
  AudioDevice::Options o;
  o.forceSilent = true;
  AudioDevice device(o);
  const SoundBank bank = LoadSoundBank(device);
  for (int i = 0; i < kSoundCount; ++i) {
    const auto sound = static_cast<Sound>(i);
    // An invalid clip ends the test here, before its length is asked for.
    ASSERT_TRUE(device.IsValid(bank[sound])) << Info(sound).name;
    EXPECT_NEAR(device.ClipSeconds(bank[sound]), Info(sound).seconds, 1.0f / kSynthRateHz) << Info(sound).name;
  }
  // One clip for each sound, with no extras left on the device.
  EXPECT_EQ(device.Stats().clips, kSoundCount);
}

}  // namespace
}  // namespace mud::audio
