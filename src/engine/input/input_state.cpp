/*
 * Turns injected events into the state one frame can query. Held keys, buttons, fingers and
 * gamepad axes last until changed, while edges, typed text, mouse movement and wheel are wiped by
 * BeginFrame, so events injected before that call in a frame are lost. Mouse and touch both feed
 * one pointer, whose edges come from UpdatePointer comparing the combined held state with the last
 * one. Injected positions, wheel and axis values that are not finite are dropped, so one bad event
 * cannot spoil a running sum. Dead zones are applied on reading, so a new setting takes effect
 * without new events.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>

namespace mud::input {
namespace {

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Values inside the dead zone read 0; the rest is stretched so the output still spans 0..1
// instead of jumping from 0 to the dead-zone value.
float Rescale(float magnitude, float deadZone) {
  if (magnitude <= deadZone) return 0.0f;
  // With a dead zone of 0.2, a magnitude of 0.6 gives 0.4 / 0.8 = 0.5. The cap is for diagonals,
  // whose magnitude can pass 1.
  return std::min(1.0f, (magnitude - deadZone) / (1.0f - deadZone));
}

}  // namespace

void ButtonState::Set(bool down) {
  // Edges stay set until ClearEdges, so a tap that starts and ends within one frame still shows
  // both pressed and released, with held false.
  if (down && !held) pressed = true;
  if (!down && held) released = true;
  held = down;
}

void InputState::BeginFrame() {
  keysPressed_.clear();
  pressedNames_.clear();
  keysReleased_.clear();
  text_.clear();
  mouseDelta_ = glm::vec2(0.0f);
  wheel_ = 0.0f;
  for (auto& b : mouse_) b.ClearEdges();
  for (auto& b : pad_) b.ClearEdges();
  pointer_.ClearEdges();
}

void InputState::ReleaseAll() {
  for (const std::string& key : keysHeld_) keysReleased_.insert(key);
  keysHeld_.clear();
  for (auto& b : mouse_) b.Set(false);
  for (auto& b : pad_) b.Set(false);
  // The fingers and mouse buttons must be let go before UpdatePointer, which reads both to decide
  // whether the pointer was released.
  touches_.clear();
  UpdatePointer();
}

bool InputState::Has(const KeySet& set, std::string_view name) { return set.contains(Lower(name)); }

void InputState::InjectKey(std::string_view name, bool down) {
  if (name.empty()) return;
  std::string key = Lower(name);
  if (down) {
    if (keysHeld_.insert(key).second) {
      keysPressed_.insert(std::move(key));
      pressedNames_.emplace_back(name);
    }
  } else if (keysHeld_.erase(key) > 0) {
    // An up for a key not held leaves no edge, such as the late key-up after ReleaseAll has
    // already reported it.
    keysReleased_.insert(std::move(key));
  }
}

void InputState::InjectText(std::string_view utf8) { text_.append(utf8); }

bool InputState::Key(std::string_view name) const { return Has(keysHeld_, name); }
bool InputState::KeyDown(std::string_view name) const { return Has(keysPressed_, name); }
bool InputState::KeyUp(std::string_view name) const { return Has(keysReleased_, name); }

void InputState::InjectMouseMove(glm::vec2 positionPixels, glm::vec2 deltaPixels) {
  if (!Finite(positionPixels) || !Finite(deltaPixels)) return;
  mousePosition_ = positionPixels;
  mouseDelta_ += deltaPixels;
  if (touches_.empty()) pointerPosition_ = positionPixels;
}

void InputState::InjectMouseMove(glm::vec2 positionPixels) {
  InjectMouseMove(positionPixels, positionPixels - mousePosition_);
}

void InputState::InjectMouseButton(MouseButton button, bool down) {
  const int i = static_cast<int>(button);
  if (i < 0 || i >= kMouseButtonCount) return;
  mouse_[i].Set(down);
  UpdatePointer();
}

void InputState::InjectWheel(float notches) {
  if (std::isfinite(notches)) wheel_ += notches;
}

float InputState::Axis(std::string_view name) const {
  if (name == "Mouse X") return mouseDelta_.x;
  if (name == "Mouse Y") return -mouseDelta_.y;
  if (name == "Mouse ScrollWheel") return wheel_;
  return 0.0f;
}

void InputState::InjectTouch(int64_t fingerId, TouchPhase phase, glm::vec2 positionPixels) {
  if (!Finite(positionPixels)) return;
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
  const bool known = it != touches_.end();
  if (phase == TouchPhase::Up) {
    if (!known) return;
    // Erasing keeps the order of the others, so the front stays the oldest finger; when that one
    // lifts, the pointer moves to the next without an edge.
    touches_.erase(it);
  } else if (known) {
    it->positionPixels = positionPixels;
  } else {
    // A move for a finger we never saw go down (focus regained mid-touch) counts as a down.
    touches_.push_back(Touch{fingerId, positionPixels});
  }
  // The lift of the last finger keeps its position, so a tap's release point can be read.
  pointerPosition_ = touches_.empty() ? positionPixels : touches_.front().positionPixels;
  UpdatePointer();
}

bool InputState::PointerHeld() const { return !touches_.empty() || mouse_[0].held; }

void InputState::UpdatePointer() { pointer_.Set(PointerHeld()); }

void InputState::SetGamepadConnected(bool connected) {
  if (!connected) {
    for (auto& b : pad_) b.Set(false);
    axes_.fill(0.0f);
  }
  gamepadConnected_ = connected;
}

void InputState::InjectGamepadButton(GamepadButton button, bool down) {
  const int i = static_cast<int>(button);
  if (i >= 0 && i < kGamepadButtonCount) pad_[i].Set(down);
}

void InputState::InjectGamepadAxis(GamepadAxis axis, float value) {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kGamepadAxisCount || !std::isfinite(value)) return;
  const bool trigger = axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger;
  axes_[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

float InputState::GamepadAxisValue(GamepadAxis axis) const {
  const int i = static_cast<int>(axis);
  if (i < 0 || i >= kGamepadAxisCount) return 0.0f;
  if (axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger) return Rescale(axes_[i], triggerDeadZone_);
  // Radial: a stick pushed diagonally is judged by how far it is from centre, not per axis,
  // so steering does not snap to the axes near the middle.
  const int x = axis == GamepadAxis::LeftX || axis == GamepadAxis::LeftY ? 0 : 2;
  // The axis enum lists each stick as x then y, so index 0 starts the left pair and 2 the right.
  const glm::vec2 stick(axes_[x], axes_[x + 1]);
  const float magnitude = std::sqrt(stick.x * stick.x + stick.y * stick.y);
  if (magnitude <= stickDeadZone_) return 0.0f;
  // One factor scales both axes, keeping the stick's direction: (0.3, 0.4) has magnitude 0.5,
  // which a dead zone of 0.2 rescales to 0.375, so the factor is 0.75 and x reads 0.225. The
  // return above also rules out dividing by zero.
  const float scaled = Rescale(magnitude, stickDeadZone_) / magnitude;
  return std::clamp(axes_[i] * scaled, -1.0f, 1.0f);
}

void InputState::SetDeadZone(float deadZone) {
  SetStickDeadZone(deadZone);
  if (std::isfinite(deadZone)) triggerDeadZone_ = std::clamp(deadZone, 0.0f, 0.95f);
}

void InputState::SetStickDeadZone(float deadZone) {
  // The 0.95 cap keeps the divisor 1 - deadZone in Rescale well above zero; a value that is not
  // finite leaves the old setting.
  if (std::isfinite(deadZone)) stickDeadZone_ = std::clamp(deadZone, 0.0f, 0.95f);
}

}  // namespace mud::input
