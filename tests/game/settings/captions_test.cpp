// Captions for the race's sounds: every cue that tells the player something puts its line on the strip
// while captions are on (and none while they are off), a button's click never does, and the strip keeps
// the newest few for a moment each, in real time.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/widgets.h"
#include "game/settings/audio_script.h"
#include "game/settings/captions.h"
#include "game/settings/settings_keys.h"
#include "support/stub_sounds.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// A scene with the cue player and a two-line strip, on a silent device.
class CaptionsTest : public ::testing::Test {
protected:
  CaptionsTest() {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options options;
    options.forceSilent = true;
    device = std::make_unique<mud::audio::AudioDevice>(options);
    engine.SetService<mud::audio::AudioDevice>(device.get());
    engine.SetService<mud::Store>(store.get());
    bank = mud::test::StubSoundBank(*device);
    engine.SetService<mud::audio::SoundBank>(&bank);
    engine.AddScene("Level 1", [](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::Object* canvas = mud::ui::CreateCanvas(s, "Canvas");
      auto* strip = canvas->AddComponent<CaptionStrip>();
      for (int i = 0; i < 2; ++i) {
        mud::Object* line = mud::ui::CreateRect(canvas, "Line" + std::to_string(i), mud::ui::Placement::Fill());
        mud::ui::CreateText(line, "Text", "", 30, mud::ui::Placement::Fill());
        line->SetActive(false);
        strip->lines.push_back(line);
      }
      s.CreateObject("AudioScript")->AddComponent<AudioScript>()->captions = strip;
      co_return;
    });
    EXPECT_TRUE(engine.LoadSceneImmediately("Level 1"));
  }
  AudioScript& Cues() { return *AudioScript::instance; }
  CaptionStrip& Strip() { return *engine.FindComponent<CaptionStrip>(); }
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += kFrame) engine.Frame(kFrame);
  }

  std::unique_ptr<mud::audio::AudioDevice> device;
  mud::audio::SoundBank bank;
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  mud::Engine engine;
};

struct CueCase {
  const char* name;
  std::function<void(AudioScript&)> play;
  AudioScript::Cue cue;
  const char* caption;  // "" for a cue that tells nothing
};

const CueCase kCues[] = {
    {"CountdownNumber", [](AudioScript& a) { a.PlayCountDownSound("3"); }, AudioScript::Cue::CountDown, "[beep] 3"},
    {"CountdownGo", [](AudioScript& a) { a.PlayCountDownSound("GO!"); }, AudioScript::Cue::CountDown, "[beep] GO!"},
    {"Checkpoint", [](AudioScript& a) { a.PlayCheckPointSound(); }, AudioScript::Cue::CheckPoint, "[chime] Checkpoint"},
    {"WrongWay", [](AudioScript& a) { a.PlayWrongWaySound(); }, AudioScript::Cue::WrongWay, "[buzzer] Wrong way"},
    {"TimeRunningOut", [](AudioScript& a) { a.PlayClockTickSound(7); }, AudioScript::Cue::ClockTick, "[tick] 7 s left"},
    {"NitroEmpty", [](AudioScript& a) { a.PlayNitroEmptySound(); }, AudioScript::Cue::NitroEmpty, "[fizzle] Nitro empty"},
    {"LevelComplete", [](AudioScript& a) { a.PlayLevelCompleteSound(); }, AudioScript::Cue::LevelComplete, "[cheering] Finished"},
    {"LevelFailed", [](AudioScript& a) { a.PlayLevelFailedSound(); }, AudioScript::Cue::LevelFailed, "[sting] Level failed"},
    {"Click", [](AudioScript& a) { a.PlayClickSound(); }, AudioScript::Cue::Click, ""},
    {"BrowseClick", [](AudioScript& a) { a.PlaySettingsClickSound(); }, AudioScript::Cue::SettingsClick, ""},
};

class CaptionPerCue : public CaptionsTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(CaptionPerCue, ShowsItsLineOnlyWithCaptionsOn) {
  const CueCase& c = GetParam();
  c.play(Cues());
  EXPECT_EQ(Cues().playCount(c.cue), 1) << "the sound plays either way";
  EXPECT_TRUE(Strip().Shown().empty()) << "captions are off until the player turns them on";
  store->SetInt(keys::kCaptions, 1);
  c.play(Cues());
  EXPECT_EQ(Cues().playCount(c.cue), 2);
  if (std::string(c.caption).empty()) {
    EXPECT_TRUE(Strip().Shown().empty()) << "a click tells nothing";
    return;
  }
  ASSERT_EQ(Strip().Shown().size(), 1u);
  EXPECT_EQ(Strip().Shown().front(), c.caption);
  mud::Object* line = engine.Find("Line0");
  EXPECT_TRUE(line->activeSelf());
  EXPECT_EQ(line->GetComponentInChildren<mud::ui::Text>()->text, c.caption);
}

INSTANTIATE_TEST_SUITE_P(Cues, CaptionPerCue, ::testing::ValuesIn(kCues),
                         [](const auto& info) { return std::string(info.param.name); });

// The newest caption goes on top and pushes the others down; the oldest drops off past the strip's lines; a
// repeat renews the line instead of filling the strip with it; each goes after its time, paused or not.
TEST_F(CaptionsTest, TheStripKeepsTheNewestFewForAMomentEach) {
  store->SetInt(keys::kCaptions, 1);
  Cues().PlayCountDownSound("3");
  Run(0.5);
  Cues().PlayCheckPointSound();
  EXPECT_EQ(Strip().Shown(), (std::vector<std::string>{"[chime] Checkpoint", "[beep] 3"}));
  Cues().PlayWrongWaySound();
  EXPECT_EQ(Strip().Shown(), (std::vector<std::string>{"[buzzer] Wrong way", "[chime] Checkpoint"}));
  Cues().PlayWrongWaySound();
  EXPECT_EQ(Strip().Shown().size(), 2u) << "a repeat renews its line";
  engine.time().SetTimeScale(0.0f);  // paused: the captions still go in real time
  Run(Strip().showSeconds - 0.2);
  EXPECT_EQ(Strip().Shown().size(), 2u);
  Run(0.3);
  EXPECT_TRUE(Strip().Shown().empty());
  EXPECT_FALSE(engine.Find("Line0")->activeSelf());
  EXPECT_FALSE(engine.Find("Line1")->activeSelf());
}

}  // namespace
}  // namespace game
