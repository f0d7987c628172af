// The settings panel's content, built into a parent the menu provides (the main menu's settingsDialogue):
// a card with six pages behind tabs. GAME: control scheme and graphics quality (the game's first two
// settings, with their highlights), camera distance, field of view, camera, minimap. ASSISTS: the driving
// assists. ACCESS: reduce motion, captions, nitro and handbrake held or toggled. DISPLAY: window mode,
// resolution scale, vsync, frame-rate cap, frame-time counter. AUDIO: master, music and effects volumes.
// CONTROLS: every race action's keys and pad control, rebindable, with reset to defaults, and the steering
// feel of keys and stick. Rows of the desktop settings table appear on their page by themselves; a page
// taller than its view scrolls. Every widget is a button, toggle or slider with arrow buttons, so mouse, keys
// (arrows, Enter) and pad (D-pad, A) reach all of it. The scene also gets a post-processing volume with the
// bloom switch, when it has none, so the quality buttons can switch bloom.
#pragma once
#include <functional>
#include <string>

#include "engine/core/engine.h"

namespace game {
class ControlSettingsScript;
class GraphicsQualityController;
class KeyBindingScript;
class SettingsPanelScript;
}  // namespace game

namespace scenes {

struct SettingsPanelOptions {
  // When set, a close button sits in the card's top-right corner, bound under this name
  // (e.g. "MainMenuScript.SettingsCloseButton").
  std::string closeHandlerName;
  std::function<void()> onClose;
};

struct SettingsPanel {
  mud::Object* card = nullptr;  // "settingsCard", the panel's root under the parent
  game::SettingsPanelScript* pages = nullptr;
  game::KeyBindingScript* bindings = nullptr;
  game::ControlSettingsScript* controls = nullptr;
  game::GraphicsQualityController* quality = nullptr;
};

// The card is 1600 x 965 reference pixels (1920 x 1080 canvas), from under the top-right banner's room to 20
// above the bottom edge.
inline constexpr float kSettingsCardWidth = 1600.0f;
inline constexpr float kSettingsCardHeight = 965.0f;

SettingsPanel BuildSettingsPanel(mud::Object* parent, const SettingsPanelOptions& options = {});

// For scenes without a settings panel (the races): the bloom switch and the two settings components without
// highlights, so the stored quality and control scheme apply when the scene starts; the scheme shows one of
// the scene's two on-screen control sets (either may be null).
void AddSceneSettings(mud::Scene& scene, mud::Object* steeringConttols, mud::Object* touchScreenControls);

// True while the rebinding list waits for a key, and in the frame it stopped waiting: the back key then
// belonged to the panel (Escape cancels the wait), so a menu must not close the panel on it.
bool SettingsPanelTakesBackKey(const mud::Engine& engine);

}  // namespace scenes
