// The desktop settings players expect beside the control scheme and the graphics quality (window, resolution, vsync, frame cap,
// volumes, camera, frame-time counter, driving assists, accessibility, the steering feel of each device) as
// one table: each row has its store key, label, page, kind, default
// (what a missing key means: the game's behaviour before the setting existed), range or choices, and the
// function that applies a value to the engine at once. The settings panel builds its rows from this table,
// and the start-up applies every row, so a new setting is one row here. Depends on the engine core and
// the store; the apply functions reach the engine's services (display, graphics, audio, camera).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace game {

enum class SettingKind { Toggle, Slider, Choice };
enum class SettingPage { Game, Assists, Access, Display, Audio, Controls };
// The page's name on its tab and in automation: "GAME", "ASSISTS", "ACCESS", "DISPLAY", "AUDIO", "CONTROLS".
std::string_view PageName(SettingPage page);

struct SettingChoice {
  int32_t value;
  std::string_view label;
};

struct SettingInfo {
  std::string_view key;    // an int in the store (settings_keys.h)
  std::string_view label;  // on the panel
  SettingPage page;
  SettingKind kind;
  int32_t defaultValue;
  int32_t minValue = 0, maxValue = 1, step = 1;  // sliders; a toggle is 0..1
  std::span<const SettingChoice> choices = {};   // Choice rows: the only values it takes, in panel order
  std::string_view unit = {};                    // after a slider's number: "%", "°"
  void (*apply)(mud::Engine& engine, int32_t value) = nullptr;
};

// The race HUD's map, which the minimap setting shows and hides.
inline constexpr std::string_view kMinimapObjectName = "minimap";

std::span<const SettingInfo> DesktopSettings();
const SettingInfo* FindSetting(std::string_view key);

// The stored value: missing → the default; out of range → clamped to the range (a slider; also snapped to
// its step) or the default (a choice that is not among its choices), with a log line.
int32_t ReadSetting(const mud::Engine& engine, const SettingInfo& setting);
// Checks the value as ReadSetting does, stores it and applies it at once. Returns what was stored.
int32_t WriteSetting(mud::Engine& engine, const SettingInfo& setting, int32_t value);
// One step along the row: a slider by its step, a choice to the next (or previous) one, a toggle flips.
// Stops at the ends, as the panel's arrows do.
int32_t StepSetting(mud::Engine& engine, const SettingInfo& setting, int direction);
// Applies the stored (or default) value of one row / of every row.
void ApplySetting(mud::Engine& engine, const SettingInfo& setting);
void ApplyDesktopSettings(mud::Engine& engine);
// Every row back to its default, stored and applied.
void ResetDesktopSettings(mud::Engine& engine);
// How the panel shows a value: "75%", "60°", "Borderless fullscreen", "On".
std::string FormatSetting(const SettingInfo& setting, int32_t value);

}  // namespace game
