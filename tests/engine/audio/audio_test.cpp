// AudioDevice behaviour on both backends (silent, and real OpenAL rendered through a loopback
// device), plus what only rendered output can show: volume, pitch, loops and one-shot ends.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace mud::audio {
namespace {

// Checks AudioDevice through two fixtures. The parameterised one repeats the same API rules on the
// silent backend and on OpenAL over a loopback device, with a new device and a quarter-second clip
// for each test. The other uses loopback alone and pulls the mixed samples out itself, so playback
// moves on only as far as a test renders, and levels and zero crossings can be measured without
// waiting.
constexpr int kRate = 44100;

// Without a sound card OpenAL's default driver list fails loudly; tests never want a real card.
class QuietOpenAl : public ::testing::Environment {
public:
  // The last argument overwrites a value already in the environment. GoogleTest runs this before
  // the first test, so the variable is in place before a device opens.
  void SetUp() override { setenv("ALSOFT_DRIVERS", "null", 1); }
};
// Registration happens during static initialisation, ahead of RUN_ALL_TESTS. GoogleTest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QuietOpenAl);

std::vector<float> Sine(float hz, float seconds, float amplitude = 0.5f) {
  // The cast drops any fraction of a sample; 0.25 s gives 11025 samples.
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / kRate);
  return s;
}

AudioDevice::Options LoopbackOptions() {
  AudioDevice::Options o;
  o.loopback = true;
  // Mixing at the clips' own rate makes one rendered frame equal one clip sample at pitch 1, which
  // the frame counts below rely on.
  o.loopbackRateHz = kRate;
  return o;
}

AudioDevice::Options SilentOptions() {
  AudioDevice::Options o;
  o.forceSilent = true;
  return o;
}

// ---- The same API rules on both backends ------------------------------------------------------

struct BackendCase {
  // Becomes the suffix of the test name, so it must be unique and free of spaces and punctuation.
  const char* name;
  AudioDevice::Options (*options)();
  // Compared with the backend that was really chosen, because the device may fall back to silence.
  BackendKind expected;
};

class AudioDeviceApi : public ::testing::TestWithParam<BackendCase> {
protected:
  void SetUp() override {
    device_ = std::make_unique<AudioDevice>(GetParam().options());
    // Without this check a fallback would let the OpenAL case pass on the silent backend. A fatal
    // failure in SetUp also keeps the test body from running.
    ASSERT_EQ(device_->Backend(), GetParam().expected) << "loopback rendering is unavailable here";
    clip_ = device_->CreateClip(Sine(440.0f, 0.25f), kRate);
    ASSERT_FALSE(clip_.IsNull());
  }
  std::unique_ptr<AudioDevice> device_;
  // Already counts as one in Stats().clips before a test adds its own.
  ClipId clip_;
};

TEST_P(AudioDeviceApi, VolumeIsKeptAndClamped) {
  AudioDevice& d = *device_;
  EXPECT_FLOAT_EQ(d.Volume(), 1.0f);
  // The rows run in order and the last two depend on the one before: NaN and infinity leave 0.7 in
  // place, whereas finite values out of range are clamped to 0 or 1.
  struct Case {
    float set, expect;
  } cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {0.7f, 0.7f}, {NAN, 0.7f}, {INFINITY, 0.7f}};
  for (const Case& c : cases) {
    d.SetVolume(c.set);
    EXPECT_FLOAT_EQ(d.Volume(), c.expect) << "after SetVolume(" << c.set << ")";
  }
}

TEST_P(AudioDeviceApi, SlidersScaleEachMixBelowTheMuteAndReachLiveLoops) {
  AudioDevice& d = *device_;
  const SourceId music = d.CreateLoop(clip_, 0.5f, 1.0f, Mix::Music);
  const SourceId engine = d.CreateLoop(clip_, 0.8f);  // effects unless told otherwise
  // Expected output is the source's gain times its mix times the master. In the fourth row music
  // gives 0.5 * 0.5 * 0.5 = 0.125 and effects 0.8 * 0.5 * 0.25 = 0.1. Both loops exist before any
  // slider moves, so the changes have to reach sources already made.
  struct Case {
    float master, music, effects;
    float expectMusic, expectEffects;
  } cases[] = {
      {1.0f, 1.0f, 1.0f, 0.5f, 0.8f},
      {0.5f, 1.0f, 1.0f, 0.25f, 0.4f},
      {1.0f, 0.0f, 1.0f, 0.0f, 0.8f},
      {0.5f, 0.5f, 0.25f, 0.125f, 0.1f},
      {2.0f, -1.0f, 1.0f, 0.0f, 0.8f},  // out of range: clamped to 0..1
  };
  for (const Case& c : cases) {
    d.SetMasterVolume(c.master);
    d.SetMixVolume(Mix::Music, c.music);
    d.SetMixVolume(Mix::Effects, c.effects);
    EXPECT_FLOAT_EQ(d.OutputGain(music), c.expectMusic) << "master " << c.master << " music " << c.music;
    EXPECT_FLOAT_EQ(d.OutputGain(engine), c.expectEffects) << "master " << c.master << " effects " << c.effects;
    EXPECT_FLOAT_EQ(d.Gain(music), 0.5f) << "the source keeps its own gain";
  }
  d.SetMixVolume(Mix::Effects, NAN);
  // The last row left this slider at 1.0, so reading 1.0 means the NaN changed nothing.
  EXPECT_FLOAT_EQ(d.MixVolume(Mix::Effects), 1.0f) << "a non-finite slider value is ignored";
  // The sound toggle is the listener gain: muting and unmuting leaves every slider where it was.
  d.SetMasterVolume(0.6f);
  d.SetVolume(0.0f);
  d.SetVolume(1.0f);
  EXPECT_FLOAT_EQ(d.MasterVolume(), 0.6f);
  // 0.8 own gain * 0.6 master * 1.0 effects.
  EXPECT_FLOAT_EQ(d.OutputGain(engine), 0.48f);
}

TEST_P(AudioDeviceApi, LoopPlaysUntilStoppedAndStopKeepsTheId) {
  AudioDevice& d = *device_;
  const SourceId loop = d.CreateLoop(clip_, 0.5f, 1.5f);
  ASSERT_TRUE(d.IsValid(loop));
  EXPECT_FALSE(d.IsPlaying(loop)) << "a new loop starts stopped";
  d.Play(loop);
  EXPECT_TRUE(d.IsPlaying(loop));
  d.Stop(loop);
  EXPECT_FALSE(d.IsPlaying(loop));
  // Stopping is not destroying: the same id can be played again, with its gain and pitch intact.
  EXPECT_TRUE(d.IsValid(loop));
  d.Play(loop);
  EXPECT_TRUE(d.IsPlaying(loop));
  EXPECT_FLOAT_EQ(d.Gain(loop), 0.5f);
  EXPECT_FLOAT_EQ(d.Pitch(loop), 1.5f);
}

// The hold (the game held still under a full-screen ad): loops read as playing throughout, one asked to play
// meanwhile plays once it ends, one stopped meanwhile stays stopped.
TEST_P(AudioDeviceApi, AHeldGameKeepsItsLoopsAsTheyWereAskedFor) {
  AudioDevice& d = *device_;
  const SourceId engineLoop = d.CreateLoop(clip_), music = d.CreateLoop(clip_), skid = d.CreateLoop(clip_);
  d.Play(engineLoop);
  d.Play(skid);
  d.SetHeld(true);
  EXPECT_TRUE(d.Held());
  EXPECT_TRUE(d.IsPlaying(engineLoop)) << "held, not stopped";
  d.Play(music);
  EXPECT_TRUE(d.IsPlaying(music)) << "asked for during the hold";
  d.Stop(skid);
  EXPECT_FALSE(d.IsPlaying(skid));
  d.SetHeld(true);  // a second hold is the same hold
  d.SetHeld(false);
  EXPECT_FALSE(d.Held());
  EXPECT_TRUE(d.IsPlaying(engineLoop));
  EXPECT_TRUE(d.IsPlaying(music));
  EXPECT_FALSE(d.IsPlaying(skid)) << "stopped during the hold, stays stopped";
  EXPECT_FLOAT_EQ(d.Volume(), 1.0f) << "the hold is no mute";
}

TEST_P(AudioDeviceApi, DestroyedSourceIdIsStaleEvenWhenItsSlotIsReused) {
  AudioDevice& d = *device_;
  const SourceId old = d.CreateLoop(clip_);
  d.Play(old);
  d.DestroySource(old);
  EXPECT_FALSE(d.IsValid(old));
  EXPECT_FALSE(d.IsPlaying(old));
  // A stale id reads as gain 0, not as the default of 1.
  EXPECT_FLOAT_EQ(d.Gain(old), 0.0f);

  const SourceId reused = d.CreateLoop(clip_);
  // If another slot were handed out, the checks below would pass without testing the generation.
  ASSERT_EQ(reused.index, old.index) << "the fixture wants the freed slot back";
  EXPECT_NE(reused.generation, old.generation);
  d.Play(reused);
  // Every call through the stale id must leave the new source alone.
  d.Stop(old);
  d.SetGain(old, 0.1f);
  d.SetPitch(old, 3.0f);
  d.DestroySource(old);
  EXPECT_TRUE(d.IsValid(reused));
  EXPECT_TRUE(d.IsPlaying(reused));
  // Still the defaults, so neither the 0.1 nor the 3.0 sent through the old id got through.
  EXPECT_FLOAT_EQ(d.Gain(reused), 1.0f);
  EXPECT_FLOAT_EQ(d.Pitch(reused), 1.0f);
  // The second DestroySource(old) must not lower the count either.
  EXPECT_EQ(d.Stats().sources, 1);
}

TEST_P(AudioDeviceApi, DestroyingAClipStalesItAndTheLoopsMadeFromIt) {
  AudioDevice& d = *device_;
  const ClipId other = d.CreateClip(Sine(220.0f, 0.1f), kRate);
  const SourceId fromClip = d.CreateLoop(clip_);
  const SourceId fromOther = d.CreateLoop(other);
  d.Play(fromClip);
  d.Play(fromOther);
  // Leaves a one-shot using the clip when it is destroyed. OpenAL refuses to delete a buffer that
  // is still attached to a source.
  EXPECT_TRUE(d.PlayOneShot(clip_));

  d.DestroyClip(clip_);
  EXPECT_FALSE(d.IsValid(clip_));
  EXPECT_FLOAT_EQ(d.ClipSeconds(clip_), 0.0f);
  EXPECT_FALSE(d.IsValid(fromClip));
  EXPECT_FALSE(d.PlayOneShot(clip_));
  EXPECT_TRUE(d.CreateLoop(clip_).IsNull());
  EXPECT_TRUE(d.IsPlaying(fromOther)) << "an unrelated loop must keep playing";
  // Only the other clip and its loop remain in the counts.
  EXPECT_EQ(d.Stats().clips, 1);
  EXPECT_EQ(d.Stats().sources, 1);
}

TEST_P(AudioDeviceApi, GainAndPitchAreClampedToWhatTheDeviceAccepts) {
  AudioDevice& d = *device_;
  const SourceId loop = d.CreateLoop(clip_);
  // Gain is held to 0..4 and pitch to 0.05..8. The NaN row follows 4 and 8 yet expects 1 and 1:
  // here a non-finite value resets to 1, unlike SetVolume, which keeps the previous value.
  struct Case {
    float gain, pitch, expectGain, expectPitch;
  } cases[] = {{-1.0f, 0.0f, 0.0f, 0.05f}, {10.0f, 100.0f, 4.0f, 8.0f}, {NAN, NAN, 1.0f, 1.0f}, {0.3f, 0.8f, 0.3f, 0.8f}};
  for (const Case& c : cases) {
    d.SetGain(loop, c.gain);
    d.SetPitch(loop, c.pitch);
    EXPECT_FLOAT_EQ(d.Gain(loop), c.expectGain) << "gain " << c.gain;
    EXPECT_FLOAT_EQ(d.Pitch(loop), c.expectPitch) << "pitch " << c.pitch;
  }
}

TEST_P(AudioDeviceApi, BadClipDataIsRefusedWithALogLine) {
  AudioDevice& d = *device_;
  const std::vector<float> some = Sine(440.0f, 0.01f);
  // The spans point into the vector above, which must outlive them and not be resized.
  struct Case {
    std::span<const float> samples;
    int rate;
  } cases[] = {{{}, kRate}, {some, 0}, {some, -44100}, {some, 1000000}};
  for (const Case& c : cases) {
    // Cleared for each row, so that every refusal has to write its own line.
    Log::ClearRecent();
    EXPECT_TRUE(d.CreateClip(c.samples, c.rate).IsNull()) << c.samples.size() << " samples at " << c.rate;
    EXPECT_TRUE(Log::Contains("audio: refused a clip"));
  }
  const ClipId ok = d.CreateClip(some, 22050);
  EXPECT_NEAR(d.ClipSeconds(ok), some.size() / 22050.0f, 1e-6f);
}

TEST_P(AudioDeviceApi, OneShotsBeyondTheVoicePoolStillPlay) {
  AudioDevice& d = *device_;
  // Nothing is rendered between the calls, so on loopback no earlier voice reaches its end in the
  // meantime. Each call must still report success and be counted.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(d.PlayOneShot(clip_, 0.2f, 1.0f + i * 0.01f)) << "one-shot " << i;
  EXPECT_EQ(d.Stats().oneShotsStarted, 40u);
}

// Each test above runs once per row, and the lambda names the run after its backend.
INSTANTIATE_TEST_SUITE_P(Backends, AudioDeviceApi,
                         ::testing::Values(BackendCase{"Silent", SilentOptions, BackendKind::Silent},
                                           BackendCase{"OpenAlLoopback", LoopbackOptions, BackendKind::OpenAl}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Backend choice ---------------------------------------------------------------------------

TEST(AudioDeviceChoice, FallsBackToSilentWithOneLogLineWhenNoDeviceOpens) {
  // Keeps the expected failure out of the test output. The device logs while it is being
  // constructed, so its construction has to sit between the two SetQuiet calls.
  Log::SetQuiet(true);
  Log::ClearRecent();
  AudioDevice::Options o;
  o.deviceName = "mudlark test: no such device";
  AudioDevice d(o);
  Log::SetQuiet(false);
  EXPECT_TRUE(d.IsSilent());
  int lines = 0;
  // Adds one for each matching line; the recent lines are kept even while the log is quiet.
  for (const auto& line : Log::Recent()) lines += line.find("audio:") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(Log::Contains("using the silent backend"));
  d.SetVolume(0.4f);
  EXPECT_FLOAT_EQ(d.Volume(), 0.4f);
}

// What a player without a sound card sees on the terminal: the probe opens the default device the way the
// game does, with ALSA (the driver such a machine ends up trying) pointed at a card no machine has.
struct ProbeRun {
  std::string stdoutText;
  std::vector<std::string> stderrLines;
};

ProbeRun RunDefaultDeviceProbe(const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The test's own quieting and any log level the runner set must not hide what a player would see.
    if (entry.rfind("ALSOFT_", 0) == 0 || entry.rfind("ALSA_CARD=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Names of this process's own: ctest runs the probe tests side by side, each in a process of its own.
  const std::string stem = ::testing::TempDir() + "/probe_" + std::to_string(getpid());
  const std::string out = stem + "_stdout.txt", err = stem + "_stderr.txt";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string path = MUDLARK_AUDIO_PROBE;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  ProbeRun run;
  if (spawned != 0) {
    ADD_FAILURE() << "could not start " << path;
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe failed";
  std::ifstream o(out);
  std::getline(o, run.stdoutText);
  std::ifstream e(err);
  for (std::string line; std::getline(e, line);) run.stderrLines.push_back(line);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

TEST(AudioDeviceChoice, NoSoundCardSaysSoInOneLineAndLetsNoLibraryTalk) {
  const ProbeRun run = RunDefaultDeviceProbe({"ALSOFT_DRIVERS=alsa", "ALSA_CARD=99"});
  std::string all;
  for (const std::string& line : run.stderrLines) all += line + "\n";
  for (const std::string& line : run.stderrLines) {
    EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << all;
    EXPECT_NE(line.rfind("AL lib", 0), 0u) << all;
  }
  if (run.stdoutText == "openal") GTEST_SKIP() << "this machine's ALSA set-up opened a device anyway";
  ASSERT_EQ(run.stdoutText, "silent");
  ASSERT_EQ(run.stderrLines.size(), 1u) << all;
  EXPECT_NE(run.stderrLines[0].find("using the silent backend"), std::string::npos) << all;
  // The one line keeps the first reason the library gave.
  EXPECT_NE(run.stderrLines[0].find("ALSA: "), std::string::npos) << all;
}

TEST(AudioDeviceChoice, APlayersOwnOpenAlLogLevelIsKept) {
  // Someone chasing a sound problem asks OpenAL to talk: the game must not silence it.
  const ProbeRun run = RunDefaultDeviceProbe({"ALSOFT_DRIVERS=alsa", "ALSA_CARD=99", "ALSOFT_LOGLEVEL=1"});
  if (run.stdoutText == "openal") GTEST_SKIP() << "this machine's ALSA set-up opened a device anyway";
  bool openAlSpoke = false;
  for (const std::string& line : run.stderrLines) openAlSpoke |= line.rfind("AL lib", 0) == 0;
  EXPECT_TRUE(openAlSpoke);
}

TEST(AudioDeviceChoice, ForcedSilentNeverRenders) {
  AudioDevice d(SilentOptions());
  std::vector<float> out(256, 1.0f);
  // The return value is how a caller tells this from a mix that is merely silent.
  EXPECT_FALSE(d.RenderLoopback(out));
}

// ---- Rendered output (real OpenAL mixing) -----------------------------------------------------

class Rendered : public ::testing::Test {
protected:
  void SetUp() override {
    device_ = std::make_unique<AudioDevice>(LoopbackOptions());
    // Skips instead of failing, since none of these measurements mean anything without a mixer.
    if (device_->IsSilent()) GTEST_SKIP() << "ALC_SOFT_loopback is unavailable";
  }
  // Left channel of the next `frames` frames.
  std::vector<float> Render(size_t frames) {
    // Samples are interleaved left and right, so 4096 frames need 8192 floats.
    std::vector<float> stereo(frames * 2);
    // Non-fatal, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(device_->RenderLoopback(stereo));
    std::vector<float> left(frames);
    for (size_t i = 0; i < frames; ++i) left[i] = stereo[2 * i];
    return left;
  }
  // Skips the first `from` samples, which must be fewer than the size or the division has no
  // samples to count. A sine of amplitude 0.5 comes to about 0.35.
  static float Rms(const std::vector<float>& s, size_t from = 0) {
    double sum = 0;
    for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
    return static_cast<float>(std::sqrt(sum / double(s.size() - from)));
  }
  // Zero counts as positive, so a sample exactly on the axis is not counted twice. A sine gives
  // two crossings per period.
  static int ZeroCrossings(const std::vector<float>& s) {
    int n = 0;
    for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    return n;
  }
  std::unique_ptr<AudioDevice> device_;
};

TEST_F(Rendered, VolumeScalesTheMixAndZeroIsSilence) {
  const ClipId clip = device_->CreateClip(Sine(440.0f, 0.5f), kRate);
  float rms[3];
  const float volumes[3] = {1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    device_->SetVolume(volumes[i]);
    ASSERT_TRUE(device_->PlayOneShot(clip));
    rms[i] = Rms(Render(4096), 1024);  // past the mixer's gain ramp
    // Half a second on top of the 4096 frames above outlasts the clip, so the next one-shot is
    // measured alone.
    Render(kRate / 2);                 // let the one-shot finish
  }
  EXPECT_GT(rms[0], 0.1f);
  // Ratios are compared because the absolute level also depends on how the mixer spreads a mono
  // clip over two channels.
  EXPECT_NEAR(rms[1] / rms[0], 0.5f, 0.03f);
  EXPECT_LT(rms[2], 1e-5f);
}

TEST_F(Rendered, MixVolumesScaleWhatIsHeardAndTheMuteSilencesEverything) {
  // 440 Hz for 0.2 s is 88 whole periods, so the loop's join does not disturb the levels.
  const ClipId clip = device_->CreateClip(Sine(440.0f, 0.2f), kRate);
  const SourceId music = device_->CreateLoop(clip, 1.0f, 1.0f, Mix::Music);
  device_->Play(music);
  Render(2048);
  const float full = Rms(Render(4096));
  device_->SetMixVolume(Mix::Music, 0.5f);
  Render(2048);  // the mixer ramps gain changes
  const float half = Rms(Render(4096));
  device_->SetMasterVolume(0.5f);
  Render(2048);
  const float quarter = Rms(Render(4096));
  device_->SetMixVolume(Mix::Effects, 0.0f);  // another mix: the music is untouched
  Render(2048);
  const float stillQuarter = Rms(Render(4096));
  device_->SetVolume(0.0f);  // the sound toggle
  Render(2048);
  const float muted = Rms(Render(4096));
  // Also keeps the ratios below from dividing by almost nothing.
  EXPECT_GT(full, 0.1f);
  EXPECT_NEAR(half / full, 0.5f, 0.03f);
  EXPECT_NEAR(quarter / full, 0.25f, 0.03f);
  EXPECT_NEAR(stillQuarter / quarter, 1.0f, 0.03f);
  EXPECT_LT(muted, 1e-5f);
}

TEST_F(Rendered, OneShotEndsAndLoopKeepsGoingUntilStopped) {
  const ClipId clip = device_->CreateClip(Sine(440.0f, 0.1f), kRate);
  device_->PlayOneShot(clip);
  // The clip is 4410 frames long; the other 512 are margin for the voice to end.
  Render(kRate / 10 + 512);
  EXPECT_LT(Rms(Render(2048)), 1e-5f) << "a one-shot must stop at the end of its clip";

  const SourceId loop = device_->CreateLoop(clip);
  device_->Play(loop);
  Render(kRate / 2);  // five times the clip
  EXPECT_GT(Rms(Render(2048)), 0.1f);
  device_->Stop(loop);
  Render(512);
  EXPECT_LT(Rms(Render(2048)), 1e-5f);
}

TEST_F(Rendered, PitchResamplesTheLoop) {
  // The period is exactly 100 samples.
  const ClipId clip = device_->CreateClip(Sine(441.0f, 0.2f), kRate);
  const SourceId loop = device_->CreateLoop(clip);
  device_->Play(loop);
  Render(1024);
  const int base = ZeroCrossings(Render(kRate / 4));
  device_->SetPitch(loop, 2.0f);
  Render(1024);
  const int doubled = ZeroCrossings(Render(kRate / 4));
  // A quarter second at two crossings per period gives 220. The tolerance allows for where the
  // window starts and for the join, as the clip holds 88.2 periods and not a whole number.
  EXPECT_NEAR(base, 2 * 441 / 4, 4);
  EXPECT_NEAR(doubled, 2 * base, 6);
}

// Held, a loop goes silent where it is and plays on from there: a loud first half and a silent second half
// tell where the loop stood. A mute that let it run on would come back in the silent half. A click of the
// ad's own, started during the hold, sounds.
TEST_F(Rendered, AHoldPausesTheLoopWhereItIsAndItsOwnOneShotsStillSound) {
  std::vector<float> halves(kRate / 5, 0.0f);
  for (size_t i = 0; i < halves.size() / 2; ++i) halves[i] = 0.5f * std::sin(float(i) * 0.06f);
  const SourceId loop = device_->CreateLoop(device_->CreateClip(halves, kRate));
  device_->Play(loop);
  ASSERT_GT(Rms(Render(kRate / 20)), 0.1f);  // 50 ms into the loud half
  device_->SetHeld(true);
  EXPECT_LT(Rms(Render(kRate / 5), 512), 1e-4f) << "held: silent for a whole loop";
  EXPECT_TRUE(device_->IsPlaying(loop));
  const ClipId click = device_->CreateClip(Sine(880.0f, 0.1f), kRate);
  ASSERT_TRUE(device_->PlayOneShot(click));
  EXPECT_GT(Rms(Render(kRate / 20), 512), 0.1f) << "a one-shot of the hold's own";
  Render(kRate / 10);  // it ends
  device_->SetHeld(false);
  EXPECT_GT(Rms(Render(kRate / 25), 256), 0.1f) << "played on in the loud half, where it stopped";
}

TEST_F(Rendered, PlayOnAPlayingLoopDoesNotRestartIt) {
  // A clip that is loud only in its first 10 ms: a restart would show as a burst.
  std::vector<float> clip(kRate / 5, 0.0f);
  for (size_t i = 0; i < kRate / 100; ++i) clip[i] = 0.5f * std::sin(float(i) * 0.3f);
  const SourceId loop = device_->CreateLoop(device_->CreateClip(clip, kRate));
  device_->Play(loop);
  // 2205 frames, well past the 441 loud ones.
  Render(kRate / 20);
  // The five renders end at frame 4410 of 8820, so the loud part cannot come round by itself; a
  // burst could only come from Play restarting the loop.
  for (int frame = 0; frame < 5; ++frame) {
    device_->Play(loop);
    EXPECT_LT(Rms(Render(441)), 1e-4f) << "frame " << frame;
  }
}

}  // namespace
}  // namespace mud::audio
