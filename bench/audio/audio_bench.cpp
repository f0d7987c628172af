// Start-up cost of the synthesised sounds (they are made on every launch), and the per-frame
// cost of driving the engine loop's pitch.
#include <benchmark/benchmark.h>

#include "engine/audio/synth.h"

namespace {

using namespace mud::audio;

void BM_Synthesize(benchmark::State& state) {
  const auto sound = static_cast<Sound>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Synthesize(sound));
  state.SetLabel(std::string(Info(sound).name));
}
// DenseRange includes both ends, so the last index is kSoundCount - 1; each sound gets its own
// timing row.
BENCHMARK(BM_Synthesize)->DenseRange(0, kSoundCount - 1)->Unit(benchmark::kMillisecond);

void BM_LoadSoundBankSilent(benchmark::State& state) {
  AudioDevice::Options o;
  o.forceSilent = true;
  // A new device each pass, so no clips carry over; its construction and destruction are timed
  // along with the load.
  for (auto _ : state) {
    AudioDevice device(o);
    benchmark::DoNotOptimize(LoadSoundBank(device));
  }
}
BENCHMARK(BM_LoadSoundBankSilent)->Unit(benchmark::kMillisecond);

void BM_EnginePitchPerFrame(benchmark::State& state) {
  AudioDevice::Options o;
  o.loopback = true;
  AudioDevice device(o);
  const Pcm pcm = Synthesize(Sound::EngineLoop);
  const SourceId engine = device.CreateLoop(device.CreateClip(pcm.samples, pcm.sampleRateHz));
  device.Play(engine);
  float rpm = 1000.0f;
  for (auto _ : state) {
    // The rpm differs from the previous frame's every time: 462 steps of 13 take 1000 to 7006, the
    // first value above 7000, and the next frame starts again at 1000.
    rpm = rpm > 7000.0f ? 1000.0f : rpm + 13.0f;
    device.SetPitch(engine, EnginePitchForRpm(rpm));
    device.Update();
  }
}
BENCHMARK(BM_EnginePitchPerFrame);

}  // namespace

BENCHMARK_MAIN();
