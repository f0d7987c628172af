// The player's settings as the game keeps and applies them: the design's control scheme and quality
// (stored strings compared exactly, applied by the components on creation and by their buttons), the
// desktop settings table (missing keys mean the old behaviour, bad values are checked), the volume
// sliders under the sound toggle, key rebinding with its conflicts, and the frame-time counter.
#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/display_settings.h"
#include "engine/store/store.h"
#include "engine/view/camera_settings.h"
#include "engine/view/graphics_settings.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/settings/bloom.h"
#include "game/settings/captions.h"
#include "game/settings/control_settings_script.h"
#include "game/settings/desktop_settings.h"
#include "game/settings/frame_time_counter.h"
#include "game/settings/graphics_quality_controller.h"
#include "game/settings/key_bindings.h"
#include "game/settings/settings_keys.h"
#include "game/settings/sound_settings.h"
#include "game/settings/stored_settings.h"
#include "game/keys/store_keys.h"
#include "packages/postfx/post_process_volume.h"
#include "packages/touchcontrols/touch_controls.h"

namespace game {
namespace {

// Checks the settings from both ends: a test puts a value in through the store, a settings row or
// a button, then looks at the store and at the service objects the value is meant to change. The
// fixture owns those services, hands them to the engine by address and registers a small scene
// that each test loads only if it needs the components. Tests that fill the store directly follow
// it with the start-up apply step or a row read, while buttons and row writes are expected to
// store and apply in one call. Several tables run their rows on one engine, so later rows build on
// earlier ones.
constexpr double kFrame = 1.0 / 60.0;
using mud::touch::Action;
using mud::touch::PadControl;

// The services the app provides, and a "Menu" scene with a bloom volume and both settings components
// with their highlights and two stand-in control sets, as the settings panel wires them.
class SettingsTest : public ::testing::Test {
protected:
  SettingsTest() {
    mud::Log::SetQuiet(true);
    mud::audio::AudioDevice::Options silent;
    silent.forceSilent = true;
    audio = std::make_unique<mud::audio::AudioDevice>(silent);
    engine.SetService<mud::Store>(store.get());
    engine.SetService<mud::audio::AudioDevice>(audio.get());
    engine.SetService<mud::view::GraphicsSettings>(&graphics);
    engine.SetService<mud::DisplaySettings>(&display);
    engine.SetService<mud::view::CameraSettings>(&camera);
    engine.SetService<mud::touch::TouchControls>(&touch);
    engine.SetService<mud::input::InputState>(&input);
    engine.SetService<mud::ui::UiSystem>(&ui);
    // This only registers the builder. A test can still change the store before it loads the
    // scene, which is how stored strings come to be there when the components are created.
    engine.AddScene("Menu", [this](mud::Engine&, mud::Scene& s) -> mud::BuildSteps {
      mud::Object* post = s.CreateObject("PostProcessing");
      post->AddComponent<mud::postfx::PostProcessVolume>();
      post->AddComponent<bloom>();
      mud::Object* panel = s.CreateObject("settingsDialogue");
      auto* controls = panel->AddComponent<ControlSettingsScript>();
      auto* quality = panel->AddComponent<GraphicsQualityController>();
      // Each entry pairs an object's name with the address of a component's pointer field, so the
      // object found by name later is the same one the component switches. The first entry spells
      // out std::pair because the element type is deduced from it; the braced entries after it
      // convert to that type.
      for (auto [name, ref] : {std::pair{"steeringActiveImg", &controls->steeringActiveImg},
                               {"touchScreenActiveImg", &controls->touchScreenActiveImg},
                               {"steeringConttols", &controls->steeringConttols},
                               {"touchScreenControls", &controls->touchScreenControls},
                               {"lowQualityImg", &quality->lowQualityImg},
                               {"HighQualityImg", &quality->HighQualityImg},
                               {"UltraQualityimg", &quality->UltraQualityimg}})
        *ref = s.CreateObject(name);
      co_return;
    });
  }
  // Looks at the object's own flag, not its parents'. A name that finds nothing counts as not
  // shown, so a misspelled name fails a check for true but passes a check for false.
  bool Shown(const char* name) const {
    const mud::Object* o = engine.Find(name);
    return o && o->activeSelf();
  }
  // Both accessors dereference the search result, so the "Menu" scene must be loaded before either
  // is called.
  ControlSettingsScript& Controls() const { return *engine.FindComponent<ControlSettingsScript>(); }
  GraphicsQualityController& Quality() const { return *engine.FindComponent<GraphicsQualityController>(); }

  // Each test gets a new fixture and with it an empty store, so no setting carries over from one
  // test to the next.
  std::unique_ptr<mud::Store> store = mud::Store::InMemory();
  std::unique_ptr<mud::audio::AudioDevice> audio;
  mud::view::GraphicsSettings graphics;
  mud::DisplaySettings display;
  mud::view::CameraSettings camera;
  mud::touch::TouchControls touch;
  mud::input::InputState input;
  mud::ui::UiSystem ui;
  // Declared last so that it is destroyed first: members go in reverse order, and the services
  // above were handed over by address and must still exist while the engine shuts down.
  mud::Engine engine;
};

// ---- the design's two settings

struct StoredCase {
  const char* name;
  const char* quality;
  const char* controls;
  bool applies;  // a listed string: the settings follow it; anything else leaves everything as it was
  // From here down the fields count only when applies is true; the checks for a foreign string
  // never use them.
  int level;
  bool bloom;
  const char* qualityHighlight;
  bool steering;
};

class StoredSettingsTest : public SettingsTest, public ::testing::WithParamInterface<StoredCase> {};

// Covers both ways a stored string takes effect: the start-up call sets the services, then loading
// the scene creates the components, which set the widgets. The strings must be in the store before
// either happens.
TEST_P(StoredSettingsTest, AppliedAtStartAndWhenTheComponentsAreCreated) {
  const StoredCase& c = GetParam();
  store->SetString(keys::kQuality, c.quality);
  store->SetString(keys::kControls, c.controls);
  graphics = {3, true, 1.0f};  // a state no stored string gives, to see whether anything was applied
  // Joystick plays the same part for the scheme: neither listed control string selects it, so
  // finding it afterwards means nothing was applied.
  touch.SetScheme(mud::touch::ControlScheme::Joystick);
  ApplyStoredSettings(engine);
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  engine.Frame(kFrame);

  EXPECT_EQ(graphics.qualityLevel, c.applies ? c.level : 3);
  EXPECT_EQ(graphics.bloomEnabled, c.applies ? c.bloom : true);
  // For a listed string exactly one highlight may be on: with "Ultra" the comparison holds for
  // UltraQualityimg and fails for the other two. For a foreign string the left side is already
  // true, so all three must still be on, as the scene created them. The std::string makes this a
  // comparison of text rather than of pointers.
  for (const char* h : {"lowQualityImg", "HighQualityImg", "UltraQualityimg"})
    EXPECT_EQ(Shown(h), !c.applies || std::string(h) == c.qualityHighlight) << h << " (a foreign string leaves the scene's widgets)";
  EXPECT_EQ(Shown("steeringActiveImg"), !c.applies || c.steering);
  EXPECT_EQ(Shown("touchScreenActiveImg"), !c.applies || !c.steering);
  EXPECT_EQ(Shown("steeringConttols"), !c.applies || c.steering);
  EXPECT_EQ(Shown("touchScreenControls"), !c.applies || !c.steering);
  // Three outcomes: a foreign string keeps the Joystick set above, "Steering" gives the wheel, and
  // "TouchScreen" gives the touch screen.
  const auto expectedTouch = !c.applies ? mud::touch::ControlScheme::Joystick
                             : c.steering ? mud::touch::ControlScheme::SteeringWheel
                                          : mud::touch::ControlScheme::TouchScreen;
  EXPECT_EQ(touch.scheme(), expectedTouch);
  EXPECT_EQ(store->GetString(keys::kQuality), c.quality) << "reading never rewrites a foreign value";
}

// The rejected rows differ from a listed string by letter case alone, by a trailing blank, or by
// being empty, so a comparison that ignored case or trimmed blanks would fail here. Each row's
// name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Strings, StoredSettingsTest,
    ::testing::Values(StoredCase{"FirstStartDefaults", "High", "TouchScreen", true, 2, false, "HighQualityImg", false},
                      StoredCase{"UltraSteering", "Ultra", "Steering", true, 5, true, "UltraQualityimg", true},
                      StoredCase{"Low", "Low", "TouchScreen", true, 0, false, "lowQualityImg", false},
                      StoredCase{"ForeignCase", "ultra", "steering", false, 0, false, "", false},
                      StoredCase{"Missing", "", "", false, 0, false, "", false},
                      StoredCase{"TrailingBlank", "High ", "Steering ", false, 0, false, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps share one scene, and their order matters: bloom goes on, off, stays off, comes on
// again, and the last press repeats Ultra to show that a button sets its state rather than
// flipping it.
TEST_F(SettingsTest, QualityButtonsSwitchLevelAndBloomAndStoreTheirString) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  struct Step {
    // A pointer to the button's handler, so the table can name which one to press.
    void (GraphicsQualityController::*press)();
    const char* stored;
    int level;
    bool bloom;
  } steps[] = {{&GraphicsQualityController::SetUltraGraphics, "Ultra", 5, true},
               {&GraphicsQualityController::SetLowGraphics, "Low", 0, false},
               {&GraphicsQualityController::SetHighGraphics, "High", 2, false},
               {&GraphicsQualityController::SetUltraGraphics, "Ultra", 5, true},
               {&GraphicsQualityController::SetUltraGraphics, "Ultra", 5, true}};  // the same button again
  for (const Step& s : steps) {
    (Quality().*s.press)();
    EXPECT_EQ(store->GetString(keys::kQuality), s.stored);
    EXPECT_EQ(graphics.qualityLevel, s.level) << s.stored;
    EXPECT_EQ(graphics.bloomEnabled, s.bloom) << s.stored << ": at once, before the next frame";
    // Runs the scene's components once, to show that none of them puts the old bloom value back.
    engine.Frame(kFrame);
    EXPECT_EQ(graphics.bloomEnabled, s.bloom) << s.stored << ": the volume keeps it";
    // Stops the test here if the switch is gone, since the next line goes through the pointer.
    ASSERT_NE(bloom::instance, nullptr);
    EXPECT_EQ(bloom::instance->bloom1->active, s.bloom);
  }
}

TEST_F(SettingsTest, WithoutABloomSwitchQualityStillSelectsTheLevel) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  engine.Destroy(engine.Find("PostProcessing"));
  // A frame passes between the destruction and the check, so the test asks only that the pointer
  // is cleared by then, not at the moment Destroy returns.
  engine.Frame(kFrame);
  EXPECT_EQ(bloom::instance, nullptr) << "a destroyed switch is absent";
  // Ultra turns bloom on when the switch is present. Starting from false therefore tells the two
  // cases apart: the level still becomes 5, but the flag must not move.
  graphics.bloomEnabled = false;
  Quality().SetUltraGraphics();
  EXPECT_EQ(graphics.qualityLevel, 5);
  EXPECT_FALSE(graphics.bloomEnabled) << "the bloom step is skipped";
}

TEST_F(SettingsTest, SchemeButtonsSwapTheControlSetsAndTheSteeringFeel) {
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  Controls().SetSteeringControls();
  EXPECT_EQ(store->GetString(keys::kControls), "Steering");
  EXPECT_TRUE(Shown("steeringActiveImg") && Shown("steeringConttols"));
  EXPECT_FALSE(Shown("touchScreenActiveImg") || Shown("touchScreenControls"));
  EXPECT_EQ(touch.scheme(), mud::touch::ControlScheme::SteeringWheel);
  Controls().SetTouchScreenControls();
  // The second press checks that choosing the current scheme again leaves it chosen.
  Controls().SetTouchScreenControls();
  EXPECT_EQ(store->GetString(keys::kControls), "TouchScreen");
  EXPECT_TRUE(Shown("touchScreenActiveImg") && Shown("touchScreenControls"));
  EXPECT_FALSE(Shown("steeringActiveImg") || Shown("steeringConttols"));
  EXPECT_EQ(touch.scheme(), mud::touch::ControlScheme::TouchScreen);
}

// ---- the desktop settings table

TEST_F(SettingsTest, MissingKeysMeanTheOldBehaviourAndStoredOnesApplyAtStart) {
  // Nothing has been stored yet, so what follows are the defaults a player without these keys
  // gets.
  ApplyStoredSettings(engine);
  EXPECT_EQ(display.windowMode, mud::WindowMode::Windowed);
  EXPECT_TRUE(display.vsync);
  EXPECT_EQ(display.frameRateCapFps, 144);
  EXPECT_FLOAT_EQ(graphics.resolutionScale, 1.0f);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 1.0f);
  EXPECT_FLOAT_EQ(camera.followDistanceScale, 1.0f);
  EXPECT_FLOAT_EQ(camera.fieldOfViewDegrees, 60.0f);
  EXPECT_EQ(FindFrameTimeCounter(engine), nullptr) << "the counter is made only when shown";
  // A returning player's game looks and steers as it did before these settings existed.
  EXPECT_FLOAT_EQ(ui.uiScale(), 1.0f);
  EXPECT_FALSE(camera.reduceMotion);
  EXPECT_FALSE(CaptionsOn(engine));
  // These rows are read through the settings table because the test has no service field to look
  // at for them. Difficulty is the one whose default is 1; the others start at 0.
  for (std::string_view key : {keys::kDifficulty, keys::kSteeringAssist, keys::kBrakeAssist, keys::kAutoThrottle,
                               keys::kAutoRecover}) {
    const SettingInfo* row = FindSetting(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(ReadSetting(engine, *row), key == keys::kDifficulty ? 1 : 0) << key << ": the rivals at Normal, no assist";
  }
  EXPECT_FALSE(touch.Latching(mud::touch::key::kNitro));
  EXPECT_FALSE(touch.Latching(mud::touch::key::kHandbrake));
  EXPECT_EQ(touch.tuning.keySteerSensitivity, 1.0f);
  EXPECT_EQ(touch.tuning.padSteerSensitivity, 1.0f);
  // Compared with a newly made InputState instead of a number, so the check follows the input
  // code's own default if that changes.
  EXPECT_EQ(input.StickDeadZone(), mud::input::InputState().StickDeadZone()) << "the stick's own dead zone";

  // The store holds whole numbers that are converted on the way to the services: 75 becomes a
  // scale of 0.75, 130 becomes 1.3 and 35 a dead zone of 0.35, while the field of view stays in
  // degrees and window mode 2 selects exclusive fullscreen.
  store->SetInt(keys::kWindowMode, 2);
  store->SetInt(keys::kVsync, 0);
  store->SetInt(keys::kFrameRateCap, 60);
  store->SetInt(keys::kResolutionScale, 75);
  store->SetInt(keys::kCameraDistance, 130);
  store->SetInt(keys::kFieldOfView, 72);
  store->SetInt(keys::kNitroToggle, 1);
  store->SetInt(keys::kUiScale, 130);
  store->SetInt(keys::kReduceMotion, 1);
  store->SetInt(keys::kCaptions, 1);
  store->SetInt(keys::kPadDeadzone, 35);
  store->SetInt(keys::kPadSteerSensitivity, 150);
  store->SetInt(keys::kKeySteerSensitivity, 60);
  // SetInt only fills the store, so the apply step has to run again before the services can be
  // checked.
  ApplyStoredSettings(engine);
  EXPECT_TRUE(touch.Latching(mud::touch::key::kNitro));
  EXPECT_FLOAT_EQ(ui.uiScale(), 1.3f);
  EXPECT_TRUE(camera.reduceMotion);
  EXPECT_TRUE(CaptionsOn(engine));
  EXPECT_FALSE(touch.Latching(mud::touch::key::kHandbrake)) << "each key has its own choice";
  EXPECT_FLOAT_EQ(input.StickDeadZone(), 0.35f);
  EXPECT_EQ(input.TriggerDeadZone(), mud::input::InputState().TriggerDeadZone()) << "the stick's setting leaves the pedals";
  EXPECT_FLOAT_EQ(touch.tuning.padSteerSensitivity, 1.5f);
  EXPECT_FLOAT_EQ(touch.tuning.keySteerSensitivity, 0.6f);
  EXPECT_EQ(display.windowMode, mud::WindowMode::ExclusiveFullscreen);
  EXPECT_FALSE(display.vsync);
  EXPECT_EQ(display.frameRateCapFps, 60);
  EXPECT_FLOAT_EQ(graphics.resolutionScale, 0.75f);
  EXPECT_FLOAT_EQ(camera.followDistanceScale, 1.3f);
  EXPECT_FLOAT_EQ(camera.fieldOfViewDegrees, 72.0f);
}

TEST_F(SettingsTest, ValuesOutsideWhatARowTakesAreCheckedOnReadAndWrite) {
  // Rows treat a bad value in different ways. A list of choices falls back to its default, so a
  // cap of 75 reads as 144. A slider clamps and snaps in either direction: 83 goes up to 85 and
  // 112 down to 110. Two-valued rows are not all alike: auto recover reads 9 as 1, but the nitro
  // choice reads 2 as 0.
  struct Case {
    std::string_view key;
    int32_t stored, read;
  } cases[] = {
      {keys::kWindowMode, 7, 0},          // no such mode: the default
      {keys::kWindowMode, -1, 0},
      {keys::kFrameRateCap, 75, 144},     // not one of the caps
      {keys::kFrameRateCap, 0, 0},        // "no cap" is a choice
      {keys::kResolutionScale, 10, 50},   // clamped
      {keys::kResolutionScale, 83, 85},   // snapped to the slider's step
      {keys::kMasterVolume, 250, 100},
      {keys::kFieldOfView, 30, 50},
      {keys::kVsync, 5, 1},
      {keys::kDifficulty, 3, 1},          // no such difficulty: Normal
      {keys::kDifficulty, -1, 1},
      {keys::kSteeringAssist, 4, 0},      // no such strength: off
      {keys::kSteeringAssist, 3, 3},
      {keys::kAutoRecover, 9, 1},
      {keys::kUiScale, 400, 150},         // the UI never outgrows the screen's reach
      {keys::kUiScale, 10, 75},
      {keys::kUiScale, 112, 110},
      {keys::kPadDeadzone, 90, 50},       // a stick that never steers is not a choice
      {keys::kKeySteerSensitivity, 0, 50},
      {keys::kNitroToggle, 2, 0},
  };
  for (const Case& c : cases) {
    const SettingInfo* s = FindSetting(c.key);
    ASSERT_NE(s, nullptr) << c.key;
    // Goes past the checks on purpose, so the read below meets the raw value. The same raw value
    // is then written through the row, and finding the checked one in the store afterwards proves
    // that the write replaced it.
    store->SetInt(c.key, c.stored);
    EXPECT_EQ(ReadSetting(engine, *s), c.read) << c.key << " = " << c.stored;
    EXPECT_EQ(WriteSetting(engine, *s, c.stored), c.read) << c.key << " written as " << c.stored;
    EXPECT_EQ(store->GetInt(c.key), c.read) << "only a checked value is stored";
  }
}

// A list of choices stops at both ends, starting here from the default 0, whereas a toggle flips
// whichever way it is stepped.
TEST_F(SettingsTest, StepsStopAtTheEndsAndResetPutsEveryDefaultBack) {
  const SettingInfo& mode = *FindSetting(keys::kWindowMode);
  EXPECT_EQ(StepSetting(engine, mode, -1), 0) << "no wrap below the first choice";
  EXPECT_EQ(StepSetting(engine, mode, +1), 1);
  EXPECT_EQ(display.windowMode, mud::WindowMode::BorderlessFullscreen) << "applied at once";
  EXPECT_EQ(StepSetting(engine, mode, +1), 2);
  EXPECT_EQ(StepSetting(engine, mode, +1), 2);
  const SettingInfo& fov = *FindSetting(keys::kFieldOfView);
  // One step on this slider is one degree, from the default 60 to 61.
  EXPECT_EQ(StepSetting(engine, fov, +1), 61);
  const SettingInfo& vsync = *FindSetting(keys::kVsync);
  EXPECT_EQ(StepSetting(engine, vsync, +1), 0) << "a toggle flips";
  // By now the mode is 2, the field of view 61 and vsync off, so each of the three checks after
  // the reset sees a real change.
  ResetDesktopSettings(engine);
  EXPECT_EQ(display.windowMode, mud::WindowMode::Windowed);
  EXPECT_TRUE(display.vsync);
  EXPECT_FLOAT_EQ(camera.fieldOfViewDegrees, 60.0f);
  EXPECT_EQ(store->GetInt(keys::kWindowMode), 0);
}

// Four gains are kept apart: master, music, effects and the listener's. Sliders write percentages
// to the first three, and the sound toggle moves only the listener's between 0 and 1.
TEST_F(SettingsTest, VolumeSlidersScaleUnderTheSoundToggle) {
  WriteSetting(engine, *FindSetting(keys::kMasterVolume), 50);
  WriteSetting(engine, *FindSetting(keys::kMusicVolume), 40);
  WriteSetting(engine, *FindSetting(keys::kEffectsVolume), 80);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.5f);
  EXPECT_FLOAT_EQ(audio->MixVolume(mud::audio::Mix::Music), 0.4f);
  EXPECT_FLOAT_EQ(audio->MixVolume(mud::audio::Mix::Effects), 0.8f);
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f) << "the sliders leave the listener gain alone";

  SoundSettings::ToggleSound(engine, nullptr);  // sound off: everything silent
  EXPECT_FLOAT_EQ(audio->Volume(), 0.0f);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.5f);
  WriteSetting(engine, *FindSetting(keys::kMasterVolume), 90);  // a slider moved while muted stays muted
  EXPECT_FLOAT_EQ(audio->Volume(), 0.0f);
  // Unmuting brings the listener back to 1, not to a slider's value, and the 90 written while
  // muted shows up in the master gain.
  SoundSettings::ToggleSound(engine, nullptr);
  EXPECT_FLOAT_EQ(audio->Volume(), 1.0f);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.9f);
  EXPECT_FLOAT_EQ(audio->MixVolume(mud::audio::Mix::Music), 0.4f);
  // The race's pause sets the listener to 0 and back by the stored toggle; the sliders come through it.
  store->SetInt(keys::kSound, 1);
  ApplyStoredSettings(engine);
  EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.9f) << "start-up applies the sliders whatever the toggle says";
}

// ---- key bindings

TEST_F(SettingsTest, RebindingRefusesAKeyOrButtonInUseAndNamesItsAction) {
  ApplyStoredSettings(engine);
  struct Case {
    Action action;
    int slot;
    const char* key;
    bool ok;
    const char* message;
  } cases[] = {
      {Action::Nitro, 0, "Space", false, "\"Space\" is already used for Handbrake"},
      {Action::Nitro, 0, "Right Shift", true, ""},  // its own key, in its own slot: nothing changes
      {Action::Nitro, 1, "Left Shift", false, "\"Shift\" is already used for Nitro"},
      {Action::Reset, 0, "F11", false, "\"F11\" switches fullscreen"},
      {Action::LookBack, 0, "Down", false, "\"Down\" is already used for Brake / reverse"},
      {Action::Camera, 0, "C", false, "\"C\" is already used for Look back"},
      {Action::Camera, 1, "F1", true, ""},  // the camera key takes a second key like any other action
      {Action::Nitro, 0, "M", true, ""},
      {Action::Reset, 1, "Shift", true, ""},  // free again once nitro moved to M
  };
  // The rows run in order on the same bindings. An accepted row changes what later rows find in
  // use: "Shift" is refused to no one but nitro's rivals until nitro moves to "M", after which
  // Reset may take it.
  for (const Case& c : cases) {
    const RebindResult r = RebindKey(engine, c.action, c.slot, c.key);
    EXPECT_EQ(r.ok, c.ok) << c.key;
    EXPECT_EQ(r.message, c.message) << c.key;
  }
  // Slots count from 0 in the rebind call but from 1 in the stored key's name, so nitro's slot 0
  // is stored under 1 and Reset's slot 1 under 2.
  EXPECT_EQ(store->GetString(keys::BindingKeyKey("Nitro", 1)), "M");
  EXPECT_EQ(store->GetString(keys::BindingKeyKey("Reset", 2)), "Shift");
  EXPECT_EQ(store->GetString(keys::BindingKeyKey("Camera", 2)), "F1");
  EXPECT_EQ(touch.bindings()[Action::Camera].keys[1], "F1");
  EXPECT_EQ(touch.bindings()[Action::Nitro].keys[0], "M") << "the car answers to the new key at once";
  // LoadBindings builds its answer from the store, while touch.bindings() above is the live copy;
  // an accepted key must reach both.
  EXPECT_EQ(LoadBindings(engine)[Action::Handbrake].keys[0], "Space") << "a refused key changes nothing";

  // Pad controls follow the same rule as keys: one in use is refused with the name of its action,
  // and a free one is stored, here as the short text "LB", and goes live at once.
  const RebindResult padTaken = RebindPad(engine, Action::LookBack, PadControl::Start);
  EXPECT_FALSE(padTaken.ok);
  EXPECT_EQ(padTaken.message, "\"Start\" is already used for Pause");
  EXPECT_TRUE(RebindPad(engine, Action::LookBack, PadControl::LeftShoulder).ok);
  EXPECT_EQ(store->GetString(keys::BindingPadKey("LookBack")), "LB");
  EXPECT_EQ(touch.bindings()[Action::LookBack].pad, PadControl::LeftShoulder);
}

TEST_F(SettingsTest, ResetToDefaultsAndStoredBindingsSurviveARestart) {
  ASSERT_TRUE(RebindKey(engine, Action::Throttle, 0, "I").ok);
  ASSERT_TRUE(RebindPad(engine, Action::Handbrake, PadControl::B).ok);
  // Written straight to the store, because RebindPad takes a PadControl and could not produce this
  // text.
  store->SetString(keys::BindingPadKey("Reset"), "Triangle");  // a damaged entry
  // Stands for the next start of the game: it has seen none of the rebinding, so what it holds
  // after the apply step must have come from the store.
  mud::touch::TouchControls restarted;
  engine.SetService<mud::touch::TouchControls>(&restarted);
  ApplyStoredSettings(engine);
  EXPECT_EQ(restarted.bindings()[Action::Throttle].keys[0], "I");
  EXPECT_EQ(restarted.bindings()[Action::Handbrake].pad, PadControl::B);
  // Only the damaged entry falls back; the throttle and handbrake choices checked above are still
  // read.
  EXPECT_EQ(restarted.bindings()[Action::Reset].pad, PadControl::Y) << "an unreadable entry reads as the default";
  // Has to clear both copies: the live bindings are compared first, then the ones read back from
  // the store.
  ResetBindings(engine);
  EXPECT_EQ(restarted.bindings(), mud::touch::Bindings::Defaults());
  EXPECT_EQ(LoadBindings(engine), mud::touch::Bindings::Defaults());
}

// ---- the frame-time counter

TEST_F(SettingsTest, FrameTimeCounterShowsInEveryScene) {
  // An empty scene, so a counter found after the change cannot have been made by it.
  engine.AddScene("Other", [](mud::Engine&, mud::Scene&) -> mud::BuildSteps { co_return; });
  ASSERT_TRUE(engine.LoadSceneImmediately("Menu"));
  WriteSetting(engine, *FindSetting(keys::kShowFrameTime), 1);
  // Thirty frames make half a second at a steady rate. Each lasts 1000 / 60 = 16.67 ms, which the
  // text rounds to 16.7 ms and 60 fps.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  mud::Object* counter = FindFrameTimeCounter(engine);
  ASSERT_NE(counter, nullptr);
  const auto* text = counter->Find("frameTimeText")->GetComponent<mud::ui::Text>();
  EXPECT_EQ(text->text, "16.7 ms  60 fps");
  engine.LoadScene("Other");
  // Gives the requested scene change a few frames to take place before the counter is looked up
  // again.
  for (int i = 0; i < 3; ++i) engine.Frame(kFrame);
  // Comparing pointers shows that it is the same object and not a new one built for the second
  // scene.
  ASSERT_EQ(FindFrameTimeCounter(engine), counter) << "it outlives the scene change";
  EXPECT_TRUE(counter->activeInHierarchy());
  WriteSetting(engine, *FindSetting(keys::kShowFrameTime), 0);
  // The old pointer is still used here: switching the setting off hides the counter and does not
  // destroy it at once.
  EXPECT_FALSE(counter->activeInHierarchy());
}

}  // namespace
}  // namespace game
