// The store keys of the desktop settings the game adds beside the keys the game has always stored (store_keys.h): each with
// its type, its range and what a missing key means. A missing key always means the behaviour the game had
// before the setting existed. Values come and go through the settings table (desktop_settings.h), which
// checks them. Header-only; needs nothing beyond the standard library.
#pragma once
#include <string>
#include <string_view>

namespace game::keys {

// ---- Display -------------------------------------------------------------------------------------------

// int; missing → 0 = windowed. 1 = borderless fullscreen, 2 = exclusive fullscreen (mud::WindowMode).
inline constexpr std::string_view kWindowMode = "WindowMode";
// int; missing → 100. The 3D resolution in percent of the window, 50..100 in steps of 5.
inline constexpr std::string_view kResolutionScale = "ResolutionScale";
// int; missing → 1 = vsync on. 0 = off.
inline constexpr std::string_view kVsync = "Vsync";
// int; missing → 144. Frames per second never exceeded: 30, 60, 90, 120, 144 or 240; 0 = no cap.
inline constexpr std::string_view kFrameRateCap = "FrameRateCap";

// ---- Audio (each scales below the sound toggle, which stays the global mute) ----------------------------

// int; missing → 100. Percent, 0..100.
inline constexpr std::string_view kMasterVolume = "MasterVolume";
inline constexpr std::string_view kMusicVolume = "MusicVolume";
inline constexpr std::string_view kEffectsVolume = "EffectsVolume";

// ---- Camera and overlay ---------------------------------------------------------------------------------

// int; missing → 100. The chase camera's distance behind the car in percent of its own, 70..150.
inline constexpr std::string_view kCameraDistance = "CameraDistance";
// int; missing → 60. The chase camera's base vertical field of view in degrees, 50..90.
inline constexpr std::string_view kFieldOfView = "FieldOfView";
// int; missing → 0 = chase near. The race camera's view: 1 = chase far, 2 = bumper (mud::vehicle::CameraView).
inline constexpr std::string_view kCameraView = "CameraView";
// int; missing → 1 = shown. 0 = the race HUD's minimap is hidden.
inline constexpr std::string_view kShowMinimap = "Minimap";
// int; missing → 0 = hidden. 1 = the frame-time counter shows in every scene.
inline constexpr std::string_view kShowFrameTime = "ShowFrameTime";

// ---- Rivals and driving assists (read when a race starts; a race under way keeps what it started with) ---

// int; missing → 1 = Normal, the rivals as they always were. 0 = Easy, 2 = Hard: the rivals' pace and line.
inline constexpr std::string_view kDifficulty = "Difficulty";

// int; missing → 0 = off. 1 light, 2 medium, 3 strong: the player's steering is drawn toward the racing line.
inline constexpr std::string_view kSteeringAssist = "SteeringAssist";
// int; missing → 0 = off. 1 = the car brakes before the bends the autopilot would brake for.
inline constexpr std::string_view kBrakeAssist = "BrakeAssist";
// int; missing → 0 = off. 1 = the throttle is held unless the player brakes.
inline constexpr std::string_view kAutoThrottle = "AutoThrottle";
// int; missing → 0 = off. 1 = a car stuck or off the track for a few seconds goes back to the track by itself.
inline constexpr std::string_view kAutoRecover = "AutoRecover";

// ---- Accessibility ------------------------------------------------------------------------------------

// int; missing → 100. Percent, 75..150 in steps of 5: the size of every menu's and the HUD's text and controls.
inline constexpr std::string_view kUiScale = "UiScale";
// int; missing → 0 = standard markers. 1 = high contrast: the race's markers in black, white and yellow.
inline constexpr std::string_view kMarkers = "Markers";
// int; missing → 0 = off. 1 = no camera shake, no knock jolt, no nitro widening of the view, no screen flash.
inline constexpr std::string_view kReduceMotion = "ReduceMotion";
// int; missing → 0 = off. 1 = the race's sounds that tell something also show a short caption.
inline constexpr std::string_view kCaptions = "Captions";
// int; missing → 0 = held: nitro and handbrake work while their key is held. 1 = a press turns it on, the next off.
inline constexpr std::string_view kNitroToggle = "NitroToggle";
inline constexpr std::string_view kHandbrakeToggle = "HandbrakeToggle";

// ---- Steering feel per device ---------------------------------------------------------------------------

// int; missing → 100. Percent, 50..200: how fast a steering key sweeps to full lock.
inline constexpr std::string_view kKeySteerSensitivity = "KeySteerSensitivity";
// int; missing → 20. Percent of the stick's travel that reads as centred, 0..50 in steps of 5.
inline constexpr std::string_view kPadDeadzone = "PadDeadzone";
// int; missing → 100. Percent, 50..200: how far the stick turns the wheels for a given tilt.
inline constexpr std::string_view kPadSteerSensitivity = "PadSteerSensitivity";

// ---- Key bindings (per race action of the touch-controls package, by its id: "Nitro", "BackToTrack") ----

// string; missing → the action's default key for that slot. A key name as the input module spells it
// ("Left Shift", "Space"; either shift is stored as "Shift"); "" = slot empty. Slots 1 and 2.
inline std::string BindingKeyKey(std::string_view actionId, int slot) {
  return "Key" + std::string(actionId) + std::to_string(slot);
}
// string; missing → the action's default pad control. A pad control name ("A", "LB", "D-pad Left", "RT");
// "" = no pad control; any other string reads as the default.
inline std::string BindingPadKey(std::string_view actionId) { return "Pad" + std::string(actionId); }

}  // namespace game::keys
