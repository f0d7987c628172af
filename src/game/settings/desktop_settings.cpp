/*
 * Holds the table of desktop settings and moves their values between the store, the panel and the
 * engine. A value goes through Checked both when it is read and when it is written, so an apply
 * function called from here gets one the row accepts. StepSetting and ResetDesktopSettings go
 * through WriteSetting, which stores and applies, while ApplySetting applies the stored value
 * without writing it. The apply functions that look up a service do nothing when it is absent, so
 * the services must exist before ApplyDesktopSettings runs for stored values to take effect.
 */
#include "game/settings/desktop_settings.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/platform/display_settings.h"
#include "engine/store/store.h"
#include "engine/view/camera_settings.h"
#include "engine/ui/ui_system.h"
#include "engine/view/graphics_settings.h"
#include "game/settings/frame_time_counter.h"
#include "game/settings/settings_keys.h"
#include "packages/touchcontrols/touch_controls.h"

namespace game {
namespace {

// Settings are stored as whole numbers, so 75 in the store becomes 0.75 for the engine.
float Percent(int32_t v) { return static_cast<float>(v) / 100.0f; }

// The cast checks nothing itself: it relies on Checked having let through only values listed in
// kWindowModes.
void ApplyWindowMode(mud::Engine& e, int32_t v) {
  if (auto* d = e.service<mud::DisplaySettings>()) d->windowMode = static_cast<mud::WindowMode>(v);
}
void ApplyResolutionScale(mud::Engine& e, int32_t v) {
  if (auto* g = e.service<mud::view::GraphicsSettings>()) g->resolutionScale = Percent(v);
}
void ApplyVsync(mud::Engine& e, int32_t v) {
  if (auto* d = e.service<mud::DisplaySettings>()) d->vsync = v != 0;
}
void ApplyFrameRateCap(mud::Engine& e, int32_t v) {
  if (auto* d = e.service<mud::DisplaySettings>()) d->frameRateCapFps = v;
}
void ApplyMasterVolume(mud::Engine& e, int32_t v) {
  if (auto* a = e.service<mud::audio::AudioDevice>()) a->SetMasterVolume(Percent(v));
}
void ApplyMusicVolume(mud::Engine& e, int32_t v) {
  if (auto* a = e.service<mud::audio::AudioDevice>()) a->SetMixVolume(mud::audio::Mix::Music, Percent(v));
}
void ApplyEffectsVolume(mud::Engine& e, int32_t v) {
  if (auto* a = e.service<mud::audio::AudioDevice>()) a->SetMixVolume(mud::audio::Mix::Effects, Percent(v));
}
void ApplyCameraDistance(mud::Engine& e, int32_t v) {
  if (auto* c = e.service<mud::view::CameraSettings>()) c->followDistanceScale = Percent(v);
}
void ApplyFieldOfView(mud::Engine& e, int32_t v) {
  // Passed on in degrees as stored, not as a fraction like the camera distance.
  if (auto* c = e.service<mud::view::CameraSettings>()) c->fieldOfViewDegrees = static_cast<float>(v);
}
void ApplyShowFrameTime(mud::Engine& e, int32_t v) { ShowFrameTimeCounter(e, v != 0); }
void ApplyCameraView(mud::Engine& e, int32_t v) {
  if (auto* c = e.service<mud::view::CameraSettings>()) c->view = v;
}
void ApplyUiScale(mud::Engine& e, int32_t v) {
  if (auto* ui = mud::ui::UiSystem::Of(e)) ui->SetUiScale(Percent(v));
}
void ApplyReduceMotion(mud::Engine& e, int32_t v) {
  if (auto* c = e.service<mud::view::CameraSettings>()) c->reduceMotion = v != 0;
}
void ApplyNitroToggle(mud::Engine& e, int32_t v) {
  // The choice value 1, "Toggle", turns latching on for the nitro key and 0, "Hold", turns it off.
  if (auto* t = mud::touch::TouchControls::Of(e)) t->SetLatching(mud::touch::key::kNitro, v != 0);
}
void ApplyHandbrakeToggle(mud::Engine& e, int32_t v) {
  if (auto* t = mud::touch::TouchControls::Of(e)) t->SetLatching(mud::touch::key::kHandbrake, v != 0);
}
void ApplyKeySteerSensitivity(mud::Engine& e, int32_t v) {
  if (auto* t = mud::touch::TouchControls::Of(e)) t->tuning.keySteerSensitivity = Percent(v);
}
void ApplyPadSteerSensitivity(mud::Engine& e, int32_t v) {
  if (auto* t = mud::touch::TouchControls::Of(e)) t->tuning.padSteerSensitivity = Percent(v);
}
void ApplyPadDeadzone(mud::Engine& e, int32_t v) {
  if (auto* in = e.service<mud::input::InputState>()) in->SetStickDeadZone(Percent(v));
}
// A race under way shows or hides its map at once; a race yet to start reads the setting as it starts.
void ApplyShowMinimap(mud::Engine& e, int32_t v) {
  // With no active scene, or no object of that name in it, only the stored value carries the
  // choice.
  if (mud::Object* map = e.activeScene() ? e.activeScene()->Find(kMinimapObjectName) : nullptr) map->SetActive(v != 0);
}

constexpr SettingChoice kWindowModes[] = {
    {static_cast<int32_t>(mud::WindowMode::Windowed), "Windowed"},
    {static_cast<int32_t>(mud::WindowMode::BorderlessFullscreen), "Borderless fullscreen"},
    {static_cast<int32_t>(mud::WindowMode::ExclusiveFullscreen), "Exclusive fullscreen"},
};
constexpr SettingChoice kCameraViews[] = {{0, "Chase near"}, {1, "Chase far"}, {2, "Bumper"}};
constexpr SettingChoice kDifficulties[] = {{0, "Easy"}, {1, "Normal"}, {2, "Hard"}};
constexpr SettingChoice kSteeringAssists[] = {{0, "Off"}, {1, "Light"}, {2, "Medium"}, {3, "Strong"}};
constexpr SettingChoice kMarkerStyles[] = {{0, "Standard"}, {1, "High contrast"}};
constexpr SettingChoice kHoldOrToggle[] = {{0, "Hold"}, {1, "Toggle"}};
// The order here is the order StepSetting walks, not numeric order: 0 stands last, so one step up
// from 240 reaches "No cap".
constexpr SettingChoice kFrameRateCaps[] = {{30, "30 fps"},  {60, "60 fps"},  {90, "90 fps"}, {120, "120 fps"},
                                            {144, "144 fps"}, {240, "240 fps"}, {0, "No cap"}};

// Defaults are what the game did before each setting: a 1280x720 window, vsync with a 144 fps cap when the
// driver refuses it, full volumes, the near chase camera at its own distance, the 60° view and the minimap,
// the rivals at Normal, no assist, the UI as designed, the standard markers, all the motion, no captions, nitro and handbrake held, a stick that reads its first fifth as centred and the steering as
// it always responded. Rows without an apply function are read where they matter (a cue, a race's start).
const SettingInfo kSettings[] = {
    {keys::kWindowMode, "Window", SettingPage::Display, SettingKind::Choice, 0, 0, 2, 1, kWindowModes, {}, ApplyWindowMode},
    {keys::kResolutionScale, "Resolution scale", SettingPage::Display, SettingKind::Slider, 100, 50, 100, 5, {}, "%",
     ApplyResolutionScale},
    {keys::kVsync, "Vertical sync", SettingPage::Display, SettingKind::Toggle, 1, 0, 1, 1, {}, {}, ApplyVsync},
    {keys::kFrameRateCap, "Frame-rate cap", SettingPage::Display, SettingKind::Choice, 144, 0, 240, 1, kFrameRateCaps, {},
     ApplyFrameRateCap},
    {keys::kMasterVolume, "Master volume", SettingPage::Audio, SettingKind::Slider, 100, 0, 100, 5, {}, "%", ApplyMasterVolume},
    {keys::kMusicVolume, "Music", SettingPage::Audio, SettingKind::Slider, 100, 0, 100, 5, {}, "%", ApplyMusicVolume},
    {keys::kEffectsVolume, "Effects", SettingPage::Audio, SettingKind::Slider, 100, 0, 100, 5, {}, "%", ApplyEffectsVolume},
    {keys::kDifficulty, "Rivals", SettingPage::Game, SettingKind::Choice, 1, 0, 2, 1, kDifficulties},
    {keys::kCameraDistance, "Camera distance", SettingPage::Game, SettingKind::Slider, 100, 70, 150, 5, {}, "%",
     ApplyCameraDistance},
    {keys::kFieldOfView, "Field of view", SettingPage::Game, SettingKind::Slider, 60, 50, 90, 1, {}, "\xC2\xB0",
     ApplyFieldOfView},
    {keys::kCameraView, "Camera", SettingPage::Game, SettingKind::Choice, 0, 0, 2, 1, kCameraViews, {}, ApplyCameraView},
    {keys::kShowMinimap, "Minimap", SettingPage::Game, SettingKind::Toggle, 1, 0, 1, 1, {}, {}, ApplyShowMinimap},
    {keys::kSteeringAssist, "Steering assist", SettingPage::Assists, SettingKind::Choice, 0, 0, 3, 1, kSteeringAssists},
    {keys::kBrakeAssist, "Brake assist", SettingPage::Assists, SettingKind::Toggle, 0},
    {keys::kAutoThrottle, "Auto throttle", SettingPage::Assists, SettingKind::Toggle, 0},
    {keys::kAutoRecover, "Back to track by itself", SettingPage::Assists, SettingKind::Toggle, 0},
    {keys::kUiScale, "Text and controls", SettingPage::Access, SettingKind::Slider, 100, 75, 150, 5, {}, "%", ApplyUiScale},
    {keys::kMarkers, "Markers", SettingPage::Access, SettingKind::Choice, 0, 0, 1, 1, kMarkerStyles},
    {keys::kReduceMotion, "Reduce motion", SettingPage::Access, SettingKind::Toggle, 0, 0, 1, 1, {}, {}, ApplyReduceMotion},
    {keys::kCaptions, "Captions", SettingPage::Access, SettingKind::Toggle, 0},
    {keys::kNitroToggle, "Nitro key", SettingPage::Access, SettingKind::Choice, 0, 0, 1, 1, kHoldOrToggle, {}, ApplyNitroToggle},
    {keys::kHandbrakeToggle, "Handbrake key", SettingPage::Access, SettingKind::Choice, 0, 0, 1, 1, kHoldOrToggle, {},
     ApplyHandbrakeToggle},
    {keys::kKeySteerSensitivity, "Key steering speed", SettingPage::Controls, SettingKind::Slider, 100, 50, 200, 10, {}, "%",
     ApplyKeySteerSensitivity},
    {keys::kPadDeadzone, "Stick dead zone", SettingPage::Controls, SettingKind::Slider, 20, 0, 50, 5, {}, "%", ApplyPadDeadzone},
    {keys::kPadSteerSensitivity, "Stick steering", SettingPage::Controls, SettingKind::Slider, 100, 50, 200, 10, {}, "%",
     ApplyPadSteerSensitivity},
    {keys::kShowFrameTime, "Frame-time counter", SettingPage::Display, SettingKind::Toggle, 0, 0, 1, 1, {}, {},
     ApplyShowFrameTime},
};

// A choice row is judged by its list alone, not by its range: a frame-rate cap of 100 lies within
// 0 to 240 but is refused.
bool IsChoice(const SettingInfo& s, int32_t v) {
  return std::any_of(s.choices.begin(), s.choices.end(), [v](const SettingChoice& c) { return c.value == v; });
}

// The value the row takes for `value`, and whether it had to change it.
int32_t Checked(const SettingInfo& s, int32_t value, bool* changed) {
  int32_t out = value;
  if (s.kind == SettingKind::Choice) {
    // No nearest choice is looked for, since neighbouring values need not be alike in meaning; the
    // row falls back to its default.
    if (!IsChoice(s, value)) out = s.defaultValue;
  } else {
    // Toggles come this way too, so a stored 5 becomes 1. Clamping before the snap also keeps the
    // offset from the minimum from going negative, which the rounding below needs because integer
    // division cuts towards zero.
    out = std::clamp(value, s.minValue, s.maxValue);
    // Rounds to the nearest step counted from the minimum, not from zero. For a 50 to 100 slider
    // with step 5, 73 gives 50 + (23 + 2) / 5 * 5 = 75, and 72 gives 50 + (22 + 2) / 5 * 5 = 70.
    if (s.step > 1) out = s.minValue + (out - s.minValue + s.step / 2) / s.step * s.step;
    // Rounding up can pass the maximum when the range is not a whole number of steps: with 0 to 10
    // and step 4, 10 would become 12.
    out = std::min(out, s.maxValue);
  }
  *changed = out != value;
  return out;
}

}  // namespace

std::string_view PageName(SettingPage page) {
  switch (page) {
    case SettingPage::Game: return "GAME";
    case SettingPage::Assists: return "ASSISTS";
    case SettingPage::Access: return "ACCESS";
    case SettingPage::Display: return "DISPLAY";
    case SettingPage::Audio: return "AUDIO";
    case SettingPage::Controls: return "CONTROLS";
  }
  // Reached only by a value outside the enum.
  return "GAME";
}

std::span<const SettingInfo> DesktopSettings() { return kSettings; }

// The pointer leads into the static table, so it stays valid and the caller must not free it. An
// unknown key gives null.
const SettingInfo* FindSetting(std::string_view key) {
  for (const SettingInfo& s : DesktopSettings())
    if (s.key == key) return &s;
  return nullptr;
}

int32_t ReadSetting(const mud::Engine& engine, const SettingInfo& setting) {
  const mud::Store* store = engine.service<mud::Store>();
  // HasInt tells a missing key from a stored 0: for vertical sync a stored 0 means off, while a
  // missing key means the default, on.
  if (!store || !store->HasInt(setting.key)) return setting.defaultValue;
  const int32_t stored = store->GetInt(setting.key);
  bool changed = false;
  const int32_t value = Checked(setting, stored, &changed);
  // The corrected value is not written back, so the line is logged on each read until WriteSetting
  // replaces the stored one.
  if (changed)
    mud::Log::Line("settings: '" + std::string(setting.key) + "' = " + std::to_string(stored) + " is not a value it takes; using " +
                   std::to_string(value));
  return value;
}

int32_t WriteSetting(mud::Engine& engine, const SettingInfo& setting, int32_t value) {
  bool changed = false;
  const int32_t checked = Checked(setting, value, &changed);
  // Without a store the value still takes effect through the apply function, but it is not kept.
  if (mud::Store* store = engine.service<mud::Store>()) store->SetInt(setting.key, checked);
  if (setting.apply) setting.apply(engine, checked);
  return checked;
}

int32_t StepSetting(mud::Engine& engine, const SettingInfo& setting, int direction) {
  const int32_t now = ReadSetting(engine, setting);
  // A direction of 0 counts as a step forward, and larger numbers still move one step.
  const int d = direction < 0 ? -1 : 1;
  switch (setting.kind) {
    // A toggle ignores the direction: either arrow flips it.
    case SettingKind::Toggle: return WriteSetting(engine, setting, now != 0 ? 0 : 1);
    // Clamped here so that a step at an end writes the end value again: 100 + 5 on a volume row
    // stays 100.
    case SettingKind::Slider: return WriteSetting(engine, setting, std::clamp(now + d * setting.step, setting.minValue, setting.maxValue));
    case SettingKind::Choice: {
      const auto& c = setting.choices;
      // Finds the position of the current value, because steps go by position in the list. With a
      // cap of 144 at position 4, a step up takes position 5, which is 240.
      int i = 0;
      while (i < static_cast<int>(c.size()) && c[i].value != now) ++i;
      // The clamp holds the first and last choices in place instead of wrapping round. It also
      // keeps the index inside the list if the search ran off its end.
      const int next = std::clamp(i + d, 0, static_cast<int>(c.size()) - 1);
      return WriteSetting(engine, setting, c[next].value);
    }
  }
  return now;
}

void ApplySetting(mud::Engine& engine, const SettingInfo& setting) {
  // A row without an apply function is not even read here, so a bad stored value in it is logged
  // only when something else reads it.
  if (setting.apply) setting.apply(engine, ReadSetting(engine, setting));
}

void ApplyDesktopSettings(mud::Engine& engine) {
  for (const SettingInfo& s : DesktopSettings()) ApplySetting(engine, s);
}

void ResetDesktopSettings(mud::Engine& engine) {
  // Writes the defaults instead of removing the keys, so afterwards each row has a stored value
  // and would not follow a later change of its default in the table.
  for (const SettingInfo& s : DesktopSettings()) WriteSetting(engine, s, s.defaultValue);
}

// Formats the value as given, without checking it against the row's range.
std::string FormatSetting(const SettingInfo& setting, int32_t value) {
  switch (setting.kind) {
    case SettingKind::Toggle: return value != 0 ? "On" : "Off";
    case SettingKind::Slider: return std::to_string(value) + std::string(setting.unit);
    case SettingKind::Choice:
      for (const SettingChoice& c : setting.choices)
        if (c.value == value) return std::string(c.label);
      // A value that matches no choice shows as its bare number.
      return std::to_string(value);
  }
  return std::to_string(value);
}

}  // namespace game
