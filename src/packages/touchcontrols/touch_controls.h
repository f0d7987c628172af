// The touch-controls package: one set of virtual axes and emulated keys that keyboard, gamepad, the on-screen
// control sets (buttons, steering wheel) and HUD buttons all feed, so the car and the game rules read one thing
// whatever the player holds. A plain engine service, updated once per frame by the app.
// Must not depend on SDL, the physics, the vehicle packages or game rules.
//
// Wiring (the app): make one TouchControls, engine.SetService(&touch), and call
//   touch.Update(input, unscaledDeltaSeconds, windowSizePx)
// once per frame after the input events are in and before engine.Frame. Readers find it with
// TouchControls::Of(engine); null means "no controls" and reads as nothing held.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "packages/touchcontrols/bindings.h"

namespace mud {
class Engine;
namespace input {
class InputState;
}
}  // namespace mud

namespace mud::touch {

// Axis names. Steering and pedals are what the driving input reads; "Mouse X"/"Mouse Y" are the primary
// pointer's motion this frame in pixels (x right, y up), for cameras a finger drags.
namespace axis {
inline constexpr std::string_view kHorizontal = "Horizontal";  // -1 left .. 1 right
inline constexpr std::string_view kVertical = "Vertical";      // throttle minus brake, -1 .. 1
inline constexpr std::string_view kThrottle = "Throttle";      // 0 .. 1
inline constexpr std::string_view kBrake = "Brake";            // 0 .. 1 (also backs up from a standstill)
inline constexpr std::string_view kHandbrake = "Handbrake";    // 0 .. 1
inline constexpr std::string_view kMouseX = "Mouse X";
inline constexpr std::string_view kMouseY = "Mouse Y";
}  // namespace axis

// Emulated keys ("buttons"), queried held or pressed this frame.
namespace key {
inline constexpr std::string_view kNitro = "Nitro";
inline constexpr std::string_view kReset = "Reset";
inline constexpr std::string_view kPause = "Pause";
inline constexpr std::string_view kHandbrake = "Handbrake";
inline constexpr std::string_view kBackToTrack = "BackToTrack";
inline constexpr std::string_view kLookBack = "LookBack";
inline constexpr std::string_view kCamera = "Camera";
}  // namespace key

// Key codes in the engine's numbering (lower-case ASCII for letters), for rules that keep a key code field.
// The codes of the emulated keys read those keys; any other printable code reads the raw keyboard key.
namespace keycode {
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kN = 110;  // nitro
inline constexpr int kR = 114;  // reset
}  // namespace keycode

// The mobile control schemes, numbered as the settings store them. The buttons set serves TouchScreen, the
// wheel set SteeringWheel; Gyro and Joystick fall back to the buttons set. The scheme also sets how keyboard
// and pad steering feel: TouchScreen is direct (keys sweep to lock in a fifth of a second, the stick is
// read as it is), SteeringWheel steers like a wheel (keys ease towards lock and the wheel self-centres
// when let go; the stick's moves are smoothed the same way).
enum class ControlScheme { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

// Which on-screen set is in play this frame.
enum class OnScreenSet { None, Buttons, SteeringWheel };

// Where the on-screen controls sit: centres as fractions of the screen (x right, y down), radii as fractions
// of the screen height so they stay round on any aspect. Shared by the hit tests and the visuals.
struct PadCircle {
  glm::vec2 centerScreen{0.0f};
  float radiusOfHeight = 0.1f;
};
struct OnScreenLayout {
  PadCircle left{{0.085f, 0.80f}, 0.095f};
  PadCircle right{{0.235f, 0.80f}, 0.095f};
  PadCircle wheel{{0.16f, 0.72f}, 0.21f};
  PadCircle throttle{{0.905f, 0.76f}, 0.11f};
  PadCircle brake{{0.745f, 0.84f}, 0.085f};
  PadCircle handbrake{{0.77f, 0.60f}, 0.065f};
  PadCircle nitro{{0.925f, 0.50f}, 0.07f};
  float wheelMaxTurnDegrees = 120.0f;  // wheel turned this far is full lock
};

// Response shaping. Keyboard keys are 0/1, so they ramp: a tap nudges the car, a hold sweeps to full lock in
// a fifth of a second, and letting go recentres faster than it turned, as a hand on a wheel does.
struct Tuning {
  float steerRisePerSecond = 5.0f;
  float steerReturnPerSecond = 8.0f;
  float pedalRisePerSecond = 5.0f;
  float pedalFallPerSecond = 10.0f;
  float wheelReturnDegreesPerSecond = 540.0f;  // a released on-screen wheel springs back
  // Stick steering exponent: >1 gives finer control near the centre, the ends still reach ±1.
  float stickSteerExponent = 1.3f;

  // The wheel feel (SteeringWheel scheme). Keys turn at wheelSteerRisePerSecond from the centre, slowing
  // towards lock by wheelSteerEase (full lock in about two thirds of a second); let go, the wheel springs
  // back at wheelCentreRatePerSecond times how far it is turned, plus a little so it settles exactly.
  float wheelSteerRisePerSecond = 2.4f;
  float wheelSteerEase = 0.65f;
  float wheelCentreRatePerSecond = 7.0f;
  float wheelCentreMinPerSecond = 0.6f;
  float wheelStickRatePerSecond = 9.0f;  // the stick's value is followed with this lag
  float wheelStickExponent = 1.6f;

  // The player's steering feel per device: a factor on how fast a key sweeps to lock (and back), and on
  // how far a given tilt of the stick turns the wheels (the stick reaches full lock sooner above 1).
  float keySteerSensitivity = 1.0f;
  float padSteerSensitivity = 1.0f;
};

class TouchControls {
public:
  TouchControls();

  // The service the app registered, or null.
  static TouchControls* Of(const Engine& engine);

  // Once per frame: reads keyboard, gamepad, fingers and mouse and the HUD's virtual keys, ramps the keyboard
  // axes by dtSeconds (unscaled; a paused game keeps a responsive pad) and works out this frame's edges.
  void Update(const input::InputState& input, float dtSeconds, glm::vec2 screenSizePx);

  // Axis by name (see axis::); an unknown name reads 0.
  float GetAxis(std::string_view name) const;
  // Emulated key held / went down this frame, by name (see key::) or by key code.
  bool GetKey(std::string_view name) const;
  bool GetKeyDown(std::string_view name) const;
  bool GetKey(int keyCode) const;
  bool GetKeyDown(int keyCode) const;
  // The primary pointer (oldest finger, else the left mouse button) is held; button 0 only.
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const { return button == 0 && primaryPressed_; }
  bool PointerHeld() const { return pointerHeld_; }

  // HUD widgets that stand for a key (the nitro button) report themselves here while pressed.
  void SetVirtualKey(std::string_view name, bool held);
  // The next Update reports the emulated key (see key::) as pressed this frame, whatever is held: a replay
  // gives back the presses a recorded run saw.
  void PressForOneFrame(std::string_view name);

  // A latching key (nitro, handbrake: for players who cannot hold a key down) is held from one press to the
  // next instead of while its control is held; pressed still reads the frame it turns on.
  void SetLatching(std::string_view name, bool latching);
  bool Latching(std::string_view name) const;
  // Lets a latched key go (a race that starts, a nitro bar that runs dry), as if pressed again.
  void ReleaseLatch(std::string_view name);

  // --- bindings: which keys and pad control drive each race action (bindings.h); defaults until set.
  void SetBindings(const Bindings& bindings) { bindings_ = bindings; }
  const Bindings& bindings() const { return bindings_; }

  // --- on-screen sets
  void SetScheme(ControlScheme scheme) { scheme_ = scheme; }
  ControlScheme scheme() const { return scheme_; }
  // On-screen controls show once a finger has touched the screen, or always when forced (settings).
  void SetForceOnScreen(bool force) { forceOnScreen_ = force; }
  bool ShowOnScreen() const { return forceOnScreen_ || touchSeen_; }
  // An on-screen control set in the scene offers itself each frame it is shown; the last offer is the one
  // the next Update hit-tests. No offer: no on-screen set.
  void OfferOnScreenSet(OnScreenSet set) { offered_ = set; }
  OnScreenSet activeOnScreenSet() const { return activeSet_; }
  const OnScreenLayout& layout() const { return layout_; }
  void SetLayout(const OnScreenLayout& layout) { layout_ = layout; }
  // The on-screen wheel's turn in degrees (positive clockwise) and which pads a finger holds, for drawing.
  float wheelTurnDegrees() const { return wheelTurnDegrees_; }
  struct PadsHeld {
    bool left = false, right = false, throttle = false, brake = false, handbrake = false, nitro = false,
         wheel = false;
  };
  const PadsHeld& padsHeld() const { return pads_; }

  Tuning tuning;

private:
  struct KeyState {
    bool held = false;
    bool pressed = false;
    bool latching = false;
    bool latched = false;
    bool sourceHeld = false;  // what the controls hold, before any latch
  };
  void UpdateOnScreen(const input::InputState& input, float dt, glm::vec2 screenSizePx);
  // Update's stages, in order: the keyboard's and on-screen pads' ramped steering and pedals, the pad's and
  // the on-screen wheel's added to them, then the emulated keys from every source.
  void UpdateKeyboardDriving(const input::InputState& input, float dt);
  void UpdatePadDriving(const input::InputState& input, float dt);
  void UpdateEmulatedKeys(const input::InputState& input);
  KeyState& Key(std::string_view name);
  const KeyState* FindKey(std::string_view name) const;

  bool ActionHeld(const input::InputState& in, Action action) const;
  bool ActionDown(const input::InputState& in, Action action) const;
  float PadPedal(const input::InputState& in, Action action) const;

  ControlScheme scheme_ = ControlScheme::TouchScreen;
  Bindings bindings_ = Bindings::Defaults();
  OnScreenLayout layout_;
  bool forceOnScreen_ = false;
  bool touchSeen_ = false;
  OnScreenSet offered_ = OnScreenSet::None;
  OnScreenSet activeSet_ = OnScreenSet::None;

  float keyboardSteer_ = 0.0f, keyboardThrottle_ = 0.0f, keyboardBrake_ = 0.0f;
  float padSteer_ = 0.0f;  // the stick as the wheel scheme smooths it
  float steer_ = 0.0f, throttle_ = 0.0f, brake_ = 0.0f, handbrake_ = 0.0f;
  glm::vec2 pointerDelta_{0.0f};
  bool pointerHeld_ = false;
  bool primaryPressed_ = false;
  long long lastPrimaryFinger_ = -2;
  glm::vec2 lastPrimaryPx_{0.0f};

  // On-screen wheel: the finger that grabbed it, the angle it grabbed at and the wheel's turn then.
  long long wheelFinger_ = -2;  // -2 none, -1 the mouse
  float wheelGrabAngleDeg_ = 0.0f;  // the finger's angle round the wheel at the last update
  float wheelTurnDegrees_ = 0.0f;
  PadsHeld pads_;

  std::unordered_map<std::string, KeyState> keys_;      // emulated keys by name
  std::unordered_map<std::string, bool> virtualHeld_;   // reported by HUD widgets
  std::vector<std::string> pressesForNextUpdate_;
  // Raw keyboard by key code (printable ASCII), copied each frame so no pointer to the input is kept.
  std::array<bool, 128> rawHeld_{}, rawPressed_{};
};

}  // namespace mud::touch
