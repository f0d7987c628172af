// What the player is doing with keyboard, mouse, touch and gamepad this frame, as plain data:
// held state plus the edges (pressed / released this frame). Filled by a backend (SDL) or by
// injection (automation, headless, tests). Must not depend on SDL or on the object core.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

namespace mud::input {

// The numbering the game rules use for mouse buttons: 0 left, 1 right, 2 middle.
enum class MouseButton { Left = 0, Right = 1, Middle = 2 };
inline constexpr int kMouseButtonCount = 3;

enum class GamepadButton {
  A, B, X, Y,
  LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Start, Back,
  LeftStick, RightStick,
};
inline constexpr int kGamepadButtonCount = 14;

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
inline constexpr int kGamepadAxisCount = 6;

enum class TouchPhase { Down, Move, Up };

struct Touch {
  int64_t fingerId = 0;
  glm::vec2 positionPixels{0.0f};
};

// Held / pressed-this-frame / released-this-frame for one button.
struct ButtonState {
  bool held = false;
  bool pressed = false;
  bool released = false;
  void Set(bool down);
  void ClearEdges() { pressed = released = false; }
};

class InputState {
public:
  // Call once at the start of every frame, before the backend or automation adds events.
  void BeginFrame();
  // Releases everything held (keys, buttons, fingers) with released edges; for focus loss, so
  // nothing stays stuck down while the window is away.
  void ReleaseAll();

  // ---- The window: whether it has the keyboard focus and is on screen (not minimised). Set by the backend
  // (or a test); true until told otherwise, so headless runs count as focused.
  void SetWindowFocused(bool focused) { windowFocused_ = focused; }
  bool WindowFocused() const { return windowFocused_; }

  // ---- Keyboard: names as SDL spells them ("W", "Space", "Left Shift", "Return", "F11", "1").
  // Matching ignores ASCII case. A repeated down while held is not a new press.
  void InjectKey(std::string_view name, bool down);
  void InjectText(std::string_view utf8);
  bool Key(std::string_view name) const;      // held
  bool KeyDown(std::string_view name) const;  // went down this frame
  bool KeyUp(std::string_view name) const;    // went up this frame
  bool AnyKeyDown() const { return !keysPressed_.empty(); }
  // The keys that went down this frame, spelled as they arrived ("Left Shift"), in order: for a
  // settings screen that waits for the key to bind.
  const std::vector<std::string>& KeysDownThisFrame() const { return pressedNames_; }
  const std::string& Text() const { return text_; }  // typed this frame, UTF-8

  // ---- Mouse, in window pixels, y down.
  void InjectMouseMove(glm::vec2 positionPixels, glm::vec2 deltaPixels);
  void InjectMouseMove(glm::vec2 positionPixels);  // delta from the last known position
  void InjectMouseButton(MouseButton button, bool down);
  void InjectWheel(float notches);  // positive away from the player
  glm::vec2 MousePosition() const { return mousePosition_; }
  glm::vec2 MouseDelta() const { return mouseDelta_; }
  bool MouseButtonHeld(MouseButton b) const { return mouse_[static_cast<int>(b)].held; }
  bool MouseButtonDown(MouseButton b) const { return mouse_[static_cast<int>(b)].pressed; }
  bool MouseButtonUp(MouseButton b) const { return mouse_[static_cast<int>(b)].released; }
  float Wheel() const { return wheel_; }
  // "Mouse X" (right positive), "Mouse Y" (up positive), "Mouse ScrollWheel": pixels or notches
  // this frame. An unknown name reads 0.
  float Axis(std::string_view name) const;

  // ---- Touch. The primary pointer is the oldest finger still down, else the mouse.
  void InjectTouch(int64_t fingerId, TouchPhase phase, glm::vec2 positionPixels);
  const std::vector<Touch>& Touches() const { return touches_; }
  bool PointerHeld() const;
  bool PointerDown() const { return pointer_.pressed; }
  bool PointerUp() const { return pointer_.released; }
  glm::vec2 PointerPosition() const { return pointerPosition_; }

  // ---- Gamepad: one logical pad (the backend picks the active controller).
  void SetGamepadConnected(bool connected);
  void InjectGamepadButton(GamepadButton button, bool down);
  void InjectGamepadAxis(GamepadAxis axis, float value);  // sticks -1..1 (y down), triggers 0..1
  bool GamepadConnected() const { return gamepadConnected_; }
  bool GamepadButtonHeld(GamepadButton b) const { return pad_[static_cast<int>(b)].held; }
  bool GamepadButtonDown(GamepadButton b) const { return pad_[static_cast<int>(b)].pressed; }
  bool GamepadButtonUp(GamepadButton b) const { return pad_[static_cast<int>(b)].released; }
  // With the dead zone applied (radial per stick) and the rest rescaled to start from 0.
  float GamepadAxisValue(GamepadAxis axis) const;
  float RawGamepadAxis(GamepadAxis axis) const { return axes_[static_cast<int>(axis)]; }
  void SetDeadZone(float deadZone);       // the sticks' and the triggers', clamped to 0..0.95
  void SetStickDeadZone(float deadZone);  // the sticks' only (a worn stick's drift is no trigger's business)
  float StickDeadZone() const { return stickDeadZone_; }
  float TriggerDeadZone() const { return triggerDeadZone_; }

private:
  using KeySet = std::unordered_set<std::string>;  // lower-cased names
  static bool Has(const KeySet& set, std::string_view name);
  void UpdatePointer();

  KeySet keysHeld_, keysPressed_, keysReleased_;
  std::vector<std::string> pressedNames_;
  std::string text_;
  glm::vec2 mousePosition_{0.0f}, mouseDelta_{0.0f};
  std::array<ButtonState, kMouseButtonCount> mouse_{};
  float wheel_ = 0.0f;
  std::vector<Touch> touches_;
  ButtonState pointer_;
  glm::vec2 pointerPosition_{0.0f};
  bool gamepadConnected_ = false;
  std::array<ButtonState, kGamepadButtonCount> pad_{};
  std::array<float, kGamepadAxisCount> axes_{};
  // Worn sticks rest up to ~0.15 off centre; 0.2 keeps a parked car from creeping.
  float stickDeadZone_ = 0.2f;
  float triggerDeadZone_ = 0.2f;
  bool windowFocused_ = true;
};

}  // namespace mud::input
