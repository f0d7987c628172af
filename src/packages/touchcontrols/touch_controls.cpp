#include "packages/touchcontrols/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"

namespace mud::touch {
namespace {

using input::GamepadAxis;
using input::GamepadButton;

float Approach(float value, float target, float maxStep) {
  return value < target ? std::min(value + maxStep, target) : std::max(value - maxStep, target);
}

// A digital control ramps towards its target; pushing the other way first drops straight to zero so a
// counter-steer is never slowed by the ramp back through the middle.
float RampSteer(float value, float target, float dt, const Tuning& t) {
  if (value * target < 0.0f) value = 0.0f;
  const bool rising = std::fabs(target) > std::fabs(value);
  return Approach(value, target, (rising ? t.steerRisePerSecond : t.steerReturnPerSecond) * dt);
}

float RampPedal(float value, float target, float dt, const Tuning& t) {
  return Approach(value, target, (target > value ? t.pedalRisePerSecond : t.pedalFallPerSecond) * dt);
}

float WrapDegrees(float d) {
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

bool AnyKey(const input::InputState& in, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (in.Key(n)) return true;
  return false;
}

bool AnyKeyDown(const input::InputState& in, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (in.KeyDown(n)) return true;
  return false;
}

// Which emulated key a key code stands for; empty when it is a plain keyboard key.
std::string_view KeyForCode(int code) {
  switch (code) {
    case keycode::kN: return key::kNitro;
    case keycode::kR: return key::kReset;
    case keycode::kEscape: return key::kPause;
    case keycode::kSpace: return key::kHandbrake;
    default: return {};
  }
}

struct Pointer {
  long long id;  // finger id, or -1 for the mouse
  glm::vec2 positionPx;
};

}  // namespace

TouchControls::TouchControls() {
  for (std::string_view k : {key::kNitro, key::kReset, key::kPause, key::kHandbrake}) keys_[std::string(k)];
}

TouchControls* TouchControls::Of(const Engine& engine) { return engine.service<TouchControls>(); }

TouchControls::KeyState& TouchControls::Key(std::string_view name) { return keys_[std::string(name)]; }

const TouchControls::KeyState* TouchControls::FindKey(std::string_view name) const {
  auto it = keys_.find(std::string(name));
  return it == keys_.end() ? nullptr : &it->second;
}

void TouchControls::SetVirtualKey(std::string_view name, bool held) { virtualHeld_[std::string(name)] = held; }

void TouchControls::Update(const input::InputState& in, float dt, glm::vec2 screenSizePx) {
  if (!(dt >= 0.0f)) dt = 0.0f;
  if (!in.Touches().empty()) touchSeen_ = true;
  UpdateOnScreen(in, dt, screenSizePx);

  // --- digital sources: keyboard and on-screen pads, ramped
  const bool left = AnyKey(in, {"A", "Left"}) || pads_.left;
  const bool right = AnyKey(in, {"D", "Right"}) || pads_.right;
  const bool gas = AnyKey(in, {"W", "Up"}) || pads_.throttle;
  const bool stop = AnyKey(in, {"S", "Down"}) || pads_.brake;
  keyboardSteer_ = RampSteer(keyboardSteer_, (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f), dt, tuning);
  keyboardThrottle_ = RampPedal(keyboardThrottle_, gas ? 1.0f : 0.0f, dt, tuning);
  keyboardBrake_ = RampPedal(keyboardBrake_, stop ? 1.0f : 0.0f, dt, tuning);

  // --- analogue sources: the pad's stick and triggers, the on-screen wheel
  float padSteer = 0.0f, padThrottle = 0.0f, padBrake = 0.0f;
  if (in.GamepadConnected()) {
    const float x = in.GamepadAxisValue(GamepadAxis::LeftX);
    padSteer = std::copysign(std::pow(std::fabs(x), std::max(0.1f, tuning.stickSteerExponent)), x);
    padThrottle = in.GamepadAxisValue(GamepadAxis::RightTrigger);
    padBrake = in.GamepadAxisValue(GamepadAxis::LeftTrigger);
    // The d-pad steers like the keyboard, for pads whose stick has worn out.
    if (in.GamepadButtonHeld(GamepadButton::DpadLeft)) padSteer = -1.0f;
    if (in.GamepadButtonHeld(GamepadButton::DpadRight)) padSteer = 1.0f;
  }
  const float wheelSteer =
      activeSet_ == OnScreenSet::SteeringWheel ? wheelTurnDegrees_ / std::max(1.0f, layout_.wheelMaxTurnDegrees) : 0.0f;

  steer_ = std::clamp(keyboardSteer_ + padSteer + wheelSteer, -1.0f, 1.0f);
  throttle_ = std::clamp(std::max(keyboardThrottle_, padThrottle), 0.0f, 1.0f);
  brake_ = std::clamp(std::max(keyboardBrake_, padBrake), 0.0f, 1.0f);

  // --- emulated keys: held from any source, pressed on the frame the combined state goes down
  auto virtualHeld = [this](std::string_view name) {
    auto it = virtualHeld_.find(std::string(name));
    return it != virtualHeld_.end() && it->second;
  };
  const bool pad = in.GamepadConnected();
  struct Feed {
    std::string_view name;
    bool held;
    bool tapped;  // went down and up inside one frame: still a press
  };
  const Feed feeds[] = {
      {key::kNitro,
       AnyKey(in, {"Left Shift", "Right Shift", "N"}) || (pad && in.GamepadButtonHeld(GamepadButton::X)) ||
           pads_.nitro || virtualHeld(key::kNitro),
       AnyKeyDown(in, {"Left Shift", "Right Shift", "N"}) || (pad && in.GamepadButtonDown(GamepadButton::X))},
      {key::kReset, AnyKey(in, {"R"}) || (pad && in.GamepadButtonHeld(GamepadButton::Y)) || virtualHeld(key::kReset),
       AnyKeyDown(in, {"R"}) || (pad && in.GamepadButtonDown(GamepadButton::Y))},
      {key::kPause,
       AnyKey(in, {"Escape"}) || (pad && in.GamepadButtonHeld(GamepadButton::Start)) || virtualHeld(key::kPause),
       AnyKeyDown(in, {"Escape"}) || (pad && in.GamepadButtonDown(GamepadButton::Start))},
      {key::kHandbrake,
       AnyKey(in, {"Space"}) || (pad && in.GamepadButtonHeld(GamepadButton::A)) || pads_.handbrake ||
           virtualHeld(key::kHandbrake),
       AnyKeyDown(in, {"Space"}) || (pad && in.GamepadButtonDown(GamepadButton::A))},
  };
  for (const Feed& f : feeds) {
    KeyState& k = Key(f.name);
    k.pressed = (f.held && !k.held) || f.tapped;
    k.held = f.held;
  }
  // Virtual keys of names the package does not know yet (a HUD button for a custom action).
  for (const auto& [name, held] : virtualHeld_) {
    if (std::any_of(std::begin(feeds), std::end(feeds), [&](const Feed& f) { return f.name == name; })) continue;
    KeyState& k = keys_[name];
    k.pressed = held && !k.held;
    k.held = held;
  }
  handbrake_ = Key(key::kHandbrake).held ? 1.0f : 0.0f;

  for (int c = 0; c < 128; ++c) {
    rawHeld_[c] = rawPressed_[c] = false;
    if (c <= 32 || c >= 127) continue;
    const char name[2] = {static_cast<char>(c), 0};
    rawHeld_[c] = in.Key(name);
    rawPressed_[c] = in.KeyDown(name);
  }

  const bool wasHeld = pointerHeld_;
  pointerHeld_ = in.PointerHeld();
  primaryPressed_ = pointerHeld_ && !wasHeld;
  pointerDelta_ = glm::vec2(0.0f);
  if (!in.Touches().empty()) {
    // The primary finger's motion; the input state keeps only positions for fingers, so difference them.
    const glm::vec2 p = in.Touches().front().positionPixels;
    if (lastPrimaryFinger_ == in.Touches().front().fingerId) pointerDelta_ = glm::vec2(p.x - lastPrimaryPx_.x, lastPrimaryPx_.y - p.y);
    lastPrimaryFinger_ = in.Touches().front().fingerId;
    lastPrimaryPx_ = p;
  } else {
    lastPrimaryFinger_ = -2;
    if (pointerHeld_) pointerDelta_ = glm::vec2(in.Axis("Mouse X"), in.Axis("Mouse Y"));
  }
}

void TouchControls::UpdateOnScreen(const input::InputState& in, float dt, glm::vec2 screenSizePx) {
  // The set offered during the last frame is the one in play now; offers are renewed every frame.
  activeSet_ = ShowOnScreen() ? offered_ : OnScreenSet::None;
  offered_ = OnScreenSet::None;
  pads_ = PadsHeld{};

  std::vector<Pointer> pointers;
  for (const input::Touch& t : in.Touches()) pointers.push_back({static_cast<long long>(t.fingerId), t.positionPixels});
  if (in.MouseButtonHeld(input::MouseButton::Left)) pointers.push_back({-1, in.MousePosition()});

  const float h = std::max(1.0f, screenSizePx.y);
  auto centre = [&](const PadCircle& c) { return glm::vec2(c.centerScreen.x * screenSizePx.x, c.centerScreen.y * h); };
  auto inside = [&](const PadCircle& c, glm::vec2 p) {
    const glm::vec2 d = p - centre(c);
    const float r = c.radiusOfHeight * h;
    return d.x * d.x + d.y * d.y <= r * r;
  };

  bool wheelHeld = false;
  if (activeSet_ != OnScreenSet::None && screenSizePx.x > 0 && screenSizePx.y > 0) {
    for (const Pointer& p : pointers) {
      pads_.throttle |= inside(layout_.throttle, p.positionPx);
      pads_.brake |= inside(layout_.brake, p.positionPx);
      pads_.handbrake |= inside(layout_.handbrake, p.positionPx);
      pads_.nitro |= inside(layout_.nitro, p.positionPx);
      if (activeSet_ == OnScreenSet::Buttons) {
        pads_.left |= inside(layout_.left, p.positionPx);
        pads_.right |= inside(layout_.right, p.positionPx);
      }
    }
    if (activeSet_ == OnScreenSet::SteeringWheel) {
      const glm::vec2 c = centre(layout_.wheel);
      auto angleOf = [&](glm::vec2 p) { return glm::degrees(std::atan2(p.y - c.y, p.x - c.x)); };  // clockwise, y down
      const Pointer* grabbing = nullptr;
      for (const Pointer& p : pointers)
        if (p.id == wheelFinger_) grabbing = &p;
      if (!grabbing) {
        wheelFinger_ = -2;
        for (const Pointer& p : pointers)
          if (inside(layout_.wheel, p.positionPx) && glm::length(p.positionPx - c) > 4.0f) {
            wheelFinger_ = p.id;
            wheelGrabAngleDeg_ = angleOf(p.positionPx);
            wheelHeld = true;
            break;
          }
      } else {
        // Follow the finger round the rim frame by frame, so crossing the ±180° line does not jump.
        const float angle = angleOf(grabbing->positionPx);
        wheelTurnDegrees_ += WrapDegrees(angle - wheelGrabAngleDeg_);
        wheelGrabAngleDeg_ = angle;
        wheelTurnDegrees_ = std::clamp(wheelTurnDegrees_, -layout_.wheelMaxTurnDegrees, layout_.wheelMaxTurnDegrees);
        wheelHeld = true;
      }
    }
  }
  if (activeSet_ != OnScreenSet::SteeringWheel) wheelFinger_ = -2;
  pads_.wheel = wheelHeld;
  if (!wheelHeld) wheelTurnDegrees_ = Approach(wheelTurnDegrees_, 0.0f, tuning.wheelReturnDegreesPerSecond * dt);
}

float TouchControls::GetAxis(std::string_view name) const {
  if (name == axis::kHorizontal) return steer_;
  if (name == axis::kVertical) return throttle_ - brake_;
  if (name == axis::kThrottle) return throttle_;
  if (name == axis::kBrake) return brake_;
  if (name == axis::kHandbrake) return handbrake_;
  if (name == axis::kMouseX) return pointerDelta_.x;
  if (name == axis::kMouseY) return pointerDelta_.y;
  return 0.0f;
}

bool TouchControls::GetKey(std::string_view name) const {
  const KeyState* k = FindKey(name);
  return k && k->held;
}

bool TouchControls::GetKeyDown(std::string_view name) const {
  const KeyState* k = FindKey(name);
  return k && k->pressed;
}

bool TouchControls::GetKey(int code) const {
  if (std::string_view k = KeyForCode(code); !k.empty()) return GetKey(k);
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  return code > 32 && code < 127 && rawHeld_[code];
}

bool TouchControls::GetKeyDown(int code) const {
  if (std::string_view k = KeyForCode(code); !k.empty()) return GetKeyDown(k);
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  return code > 32 && code < 127 && rawPressed_[code];
}

bool TouchControls::GetMouseButton(int button) const { return button == 0 && pointerHeld_; }

}  // namespace mud::touch
