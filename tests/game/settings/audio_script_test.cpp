// AudioScript in real scenes: its static instance across creation and destruction, the cue clips it takes
// from the synthesised sounds, and the one-shots it starts on the device (counted on the silent backend).
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/settings/audio_script.h"
#include "game/settings/sound_settings.h"
#include "game/keys/store_keys.h"
#include "support/stub_sounds.h"

namespace game {
namespace {

// Loads small scenes holding an AudioScript and checks, through the device's statistics and the
// script's own counters, where its clips come from and what its cues start. The fixture registers
// a silent device, an in-memory store and a bank of stub clips, but leaves loading to each test,
// so a test can swap a service or store a setting first. Tests reach the script through its static
// instance, which is valid to use only after a load. The later tests cover the stored sound and
// vibration settings, where zero means on.
constexpr double kFrame = 1.0 / 60.0;

class AudioScriptTest : public ::testing::Test {
protected:
  // The device must exist before the stub bank, whose clips are made on it. The engine gets raw
  // pointers to these members and is declared last, so it is destroyed before them.
  AudioScriptTest() {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options options;
    options.forceSilent = true;
    device = std::make_unique<mud::audio::AudioDevice>(options);
    engine.SetService<mud::audio::AudioDevice>(device.get());
    engine.SetService<mud::Store>(store.get());
    // Stand-in clips keep most tests quick; the synthesis test takes the service away.
    stubBank = mud::test::StubSoundBank(*device);
    engine.SetService<mud::audio::SoundBank>(&stubBank);
    engine.AddScene("Menu", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      s.CreateObject("AudioScript")->AddComponent<AudioScript>();
      co_return;
    });
  }
  std::unique_ptr<mud::audio::AudioDevice> device;
  mud::audio::SoundBank stubBank;
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::Engine engine;
};

TEST_F(AudioScriptTest, UnsetClipsComeFromTheSynthesisedSoundsMadeOncePerRun) {
  // Removed before the load, since the script takes its clips while the scene comes up; with no
  // bank registered, the load has to make one and leave it as a service.
  engine.SetService<mud::audio::SoundBank>(nullptr);  // no sounds provided by the app
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  const AudioScript* cues = AudioScript::instance;
  const mud::audio::SoundBank* bank = engine.service<mud::audio::SoundBank>();
  ASSERT_NE(bank, nullptr) << "the sounds are kept for later scenes";
  struct Field {
    AudioScript::Cue cue;
    mud::audio::ClipId clip;
  };
  // Each cue's clip must match the new bank's entry for that cue and differ from the stub's, which
  // shows that the fixture's bank was not used. The length may differ from the listed one by up to
  // 0.01 seconds.
  for (const Field f : {Field{AudioScript::Cue::CountDown, cues->countDownClip},
                        Field{AudioScript::Cue::LevelComplete, cues->levelCompleteClip},
                        Field{AudioScript::Cue::LevelFailed, cues->levelFailedClip},
                        Field{AudioScript::Cue::CheckPoint, cues->checkPointSound},
                        Field{AudioScript::Cue::Click, cues->clickSoundClip},
                        Field{AudioScript::Cue::SettingsClick, cues->settingsClickClip}}) {
    EXPECT_TRUE(device->IsValid(f.clip));
    EXPECT_NE(f.clip, stubBank[AudioScript::SoundFor(f.cue)]);
    EXPECT_EQ(f.clip, (*bank)[AudioScript::SoundFor(f.cue)]);
    EXPECT_NEAR(device->ClipSeconds(f.clip), mud::audio::Info(AudioScript::SoundFor(f.cue)).seconds, 0.01);
  }
  const int clipsMade = device->Stats().clips;
  // Copied before the reload, so the last comparison does not read through cues, which points into
  // the first scene.
  const mud::audio::ClipId click = cues->clickSoundClip;
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  EXPECT_EQ(device->Stats().clips, clipsMade) << "a second scene reuses the sounds";
  EXPECT_EQ(AudioScript::instance->clickSoundClip, click);
}

TEST_F(AudioScriptTest, AClipSetByTheSceneIsKept) {
  const float samples[4] = {0.2f, -0.2f, 0.2f, -0.2f};
  const mud::audio::ClipId own = device->CreateClip(samples, 8000);
  engine.AddScene("Garage", [own](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
    // The clip is assigned while the scene is being built. Only clips still null are filled in
    // afterwards, so this one stays while clickSoundClip gets a sound from the bank.
    s.CreateObject("AudioScript")->AddComponent<AudioScript>()->settingsClickClip = own;
    co_return;
  });
  ASSERT_TRUE(engine.LoadSceneImmediately("Garage"));
  EXPECT_EQ(AudioScript::instance->settingsClickClip, own);
  EXPECT_FALSE(AudioScript::instance->clickSoundClip.IsNull());
}

TEST_F(AudioScriptTest, EachCueStartsOneOneShotAndCuesOverlap) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  AudioScript* cues = AudioScript::instance;
  // The checks use the growth of the device's running total: two clicks and five other cues give
  // 7. The per-cue counts belong to the script and start at zero with this new instance.
  const uint64_t before = device->Stats().oneShotsStarted;
  cues->PlayClickSound();
  cues->PlayClickSound();  // in quick succession: both start
  cues->PlaySettingsClickSound();
  cues->PlayCheckPointSound();
  cues->PlayLevelCompleteSound();
  cues->PlayLevelFailedSound();
  cues->PlayCountDownSound();
  EXPECT_EQ(device->Stats().oneShotsStarted - before, 7u);
  EXPECT_EQ(cues->playCount(AudioScript::Cue::Click), 2);
  EXPECT_EQ(cues->playCount(AudioScript::Cue::CountDown), 1);
}

TEST_F(AudioScriptTest, SoundOffSilencesTheListenerButCuesStillStart) {
  // The setting is inverted, so 1 means off. Applying it returns false and takes the device volume
  // to 0, yet the click still adds one to the started total: muting acts on the output, not on the
  // cue.
  store->SetInt(keys::kSound, 1);
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  EXPECT_FALSE(SoundSettings::ApplySoundSetting(engine, nullptr));
  EXPECT_FLOAT_EQ(device->Volume(), 0.0f);
  const uint64_t before = device->Stats().oneShotsStarted;
  AudioScript::instance->PlayClickSound();
  EXPECT_EQ(device->Stats().oneShotsStarted, before + 1);
}

TEST_F(AudioScriptTest, WithoutADeviceCuesAreCountedAndNothingBreaks) {
  // Taken away before the load, so the script finds no device and its audioSource stays null. The
  // play count is kept by the script itself and still reaches 1.
  engine.SetService<mud::audio::AudioDevice>(nullptr);
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  AudioScript::instance->PlayLevelCompleteSound();
  EXPECT_EQ(AudioScript::instance->playCount(AudioScript::Cue::LevelComplete), 1);
  EXPECT_EQ(AudioScript::instance->audioSource, nullptr);
}

// Zero turns into 1, which is off; any other listed value turns into 0, which is on. So 5 goes to
// 0, not to 1 or 4, and onAfter is true exactly where storedAfter is 0.
struct ToggleCase {
  int stored;
  int storedAfter;
  bool onAfter;
};
class SoundToggle : public AudioScriptTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(SoundToggle, FlipsTheInvertedSettingAndTheVolume) {
  const auto c = GetParam();
  store->SetInt(keys::kSound, c.stored);
  store->SetInt(keys::kVibration, c.stored);
  mud::Object* indicator = nullptr;
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  // The indicator marks the off state, so it is active when the toggle returns false. From a
  // stored 5, sound comes on, the volume is 1 and the indicator is hidden.
  indicator = engine.activeScene()->CreateObject("audioLine");
  EXPECT_EQ(SoundSettings::ToggleSound(engine, indicator), c.onAfter);
  EXPECT_EQ(store->GetInt(keys::kSound), c.storedAfter);
  EXPECT_FLOAT_EQ(device->Volume(), c.onAfter ? 1.0f : 0.0f);
  EXPECT_EQ(indicator->activeSelf(), !c.onAfter);
  // Vibration has its own key, still holding the starting value after the sound toggle, so the
  // same expected results apply to it.
  EXPECT_EQ(SoundSettings::ToggleVibration(engine, indicator), c.onAfter);
  EXPECT_EQ(store->GetInt(keys::kVibration), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundToggle,
                         ::testing::Values(ToggleCase{0, 1, false}, ToggleCase{1, 0, true}, ToggleCase{5, 0, true},
                                           ToggleCase{-1, 0, true}),
                         [](const auto& info) {
                           // A minus sign is not allowed in a GoogleTest parameter name, so -1 is
                           // written as StoredMinus1.
                           const int v = info.param.stored;
                           return "Stored" + (v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v));
                         });

}  // namespace
}  // namespace game
