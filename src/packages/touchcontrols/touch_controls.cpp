/*
 * Turns keyboard, gamepad, finger and mouse input into driving axes and named emulated keys that
 * are queried by name or key code. Update takes one snapshot per frame: it hit-tests the on-screen
 * pads first, because the keyboard ramps and the emulated keys read the resulting pads_, then
 * blends the driving axes, works out key edges, and copies the raw keys and pointer. The getters
 * return only what the last Update stored, so callers see one consistent state until the next
 * call. HUD virtual keys, queued presses and on-screen set offers arrive between updates and take
 * effect in the next one.
 */
#include "packages/touchcontrols/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input_state.h"

namespace mud::touch {
namespace {

using input::GamepadAxis;
using input::GamepadButton;

// Moves value towards target by at most maxStep and lands exactly on it when the step is larger
// than the gap, so ramps never overshoot or oscillate. maxStep must not be negative.
float Approach(float value, float target, float maxStep) {
  return value < target ? std::min(value + maxStep, target) : std::max(value - maxStep, target);
}

// A digital control ramps towards its target; pushing the other way first drops straight to zero so a
// counter-steer is never slowed by the ramp back through the middle.
float RampSteer(float value, float target, float dt, const Tuning& t) {
  // A negative product means the two lie on opposite sides of centre. With the default tuning,
  // value -0.6, target 1 and dt 0.02 restart from 0 and give 0.1 this frame.
  if (value * target < 0.0f) value = 0.0f;
  const bool rising = std::fabs(target) > std::fabs(value);
  return Approach(value, target, (rising ? t.steerRisePerSecond : t.steerReturnPerSecond) * dt);
}

// With the default tuning a full press takes 1/5 s and a full release 1/10 s.
float RampPedal(float value, float target, float dt, const Tuning& t) {
  return Approach(value, target, (target > value ? t.pedalRisePerSecond : t.pedalFallPerSecond) * dt);
}

// Brings an angle difference into -180..180, the short way round. The difference of two atan2
// angles stays within ±360, so one correction is enough.
float WrapDegrees(float d) {
  while (d > 180.0f) d -= 360.0f;
  while (d < -180.0f) d += 360.0f;
  return d;
}

// The wheel feel: easing towards lock, springing back to the centre, and through the centre first when
// turned the other way (a wheel cannot jump from left to right).
float WheelSteer(float value, float target, float dt, const Tuning& t) {
  const bool centring = std::fabs(target) < std::fabs(value) || value * target < 0.0f;
  if (centring) {
    // Opposite signs aim for 0 first, so the wheel stops at the centre for this frame and starts
    // turning the other way on the next.
    const float goal = value * target < 0.0f ? 0.0f : target;
    // The proportional part alone would fade out near the goal and never quite arrive; the
    // constant part closes the last gap. With the defaults, letting go at full lock starts back at
    // 7 * 1 + 0.6 = 7.6 per second.
    const float rate = t.wheelCentreRatePerSecond * std::fabs(value - goal) + t.wheelCentreMinPerSecond;
    return Approach(value, goal, rate * dt);
  }
  // With the defaults the rate falls from 2.4 per second at the centre to 2.4 * 0.35 = 0.84 at
  // lock. The 0.2 floor keeps the wheel moving even if the ease is tuned to 1 or more.
  const float rate = t.wheelSteerRisePerSecond * std::max(0.2f, 1.0f - t.wheelSteerEase * std::fabs(value));
  return Approach(value, target, rate * dt);
}

// A binding stores one name for both modifier keys, so that name is expanded here into the left
// and right keys the input module is asked for. An empty slot is never held.
bool KeyHeld(const input::InputState& in, std::string_view name) {
  if (name.empty()) return false;
  const std::string canonical = CanonicalKeyName(name);
  if (canonical == "Shift" || canonical == "Ctrl" || canonical == "Alt")
    return in.Key("Left " + canonical) || in.Key("Right " + canonical);
  return in.Key(name);
}

bool KeyWentDown(const input::InputState& in, std::string_view name) {
  if (name.empty()) return false;
  const std::string canonical = CanonicalKeyName(name);
  if (canonical == "Shift" || canonical == "Ctrl" || canonical == "Alt")
    return in.KeyDown("Left " + canonical) || in.KeyDown("Right " + canonical);
  return in.KeyDown(name);
}

// A trigger counts as pressed past half way when an action wants a button.
constexpr float kTriggerPressed = 0.5f;

// None and the triggers have no button. The rest convert by their distance from A, which relies on
// both enums keeping the same order; the static_asserts below check this at build time.
std::optional<GamepadButton> ButtonOf(PadControl c) {
  if (c == PadControl::None || c == PadControl::LeftTrigger || c == PadControl::RightTrigger) return std::nullopt;
  return static_cast<GamepadButton>(static_cast<int>(c) - static_cast<int>(PadControl::A));
}

float TriggerValue(const input::InputState& in, PadControl c) {
  if (c == PadControl::LeftTrigger) return in.GamepadAxisValue(GamepadAxis::LeftTrigger);
  if (c == PadControl::RightTrigger) return in.GamepadAxisValue(GamepadAxis::RightTrigger);
  return 0.0f;
}

// None has no button and reads 0 as a trigger, so an unbound action is never held.
bool ActionHeldOnPad(const input::InputState& in, PadControl c) {
  if (!in.GamepadConnected()) return false;
  if (const std::optional<GamepadButton> b = ButtonOf(c)) return in.GamepadButtonHeld(*b);
  return TriggerValue(in, c) > kTriggerPressed;
}

// The pad controls from A to the right stick are the input module's buttons in the same order.
static_assert(static_cast<int>(PadControl::RightStick) - static_cast<int>(PadControl::A) + 1 == input::kGamepadButtonCount);
// Equal counts would not notice reordered entries, so two positions inside the range are pinned as
// well.
static_assert(static_cast<int>(PadControl::Start) - static_cast<int>(PadControl::A) == static_cast<int>(GamepadButton::Start));
static_assert(static_cast<int>(PadControl::DpadLeft) - static_cast<int>(PadControl::A) == static_cast<int>(GamepadButton::DpadLeft));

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

// Fingers and the mouse share this form so that the hit tests treat them alike.
struct Pointer {
  long long id;  // finger id, or -1 for the mouse
  glm::vec2 positionPx;
};

}  // namespace

TouchControls::TouchControls() {
  // operator[] inserts a default state for each name, so FindKey finds these keys even before the
  // first Update.
  for (std::string_view k : {key::kNitro, key::kReset, key::kPause, key::kHandbrake, key::kBackToTrack, key::kLookBack,
                             key::kCamera})
    keys_[std::string(k)];
}

bool TouchControls::ActionHeld(const input::InputState& in, Action action) const {
  const ActionBinding& b = bindings_[action];
  for (const std::string& k : b.keys)
    if (KeyHeld(in, k)) return true;
  return in.GamepadConnected() && ActionHeldOnPad(in, b.pad);
}

bool TouchControls::ActionDown(const input::InputState& in, Action action) const {
  const ActionBinding& b = bindings_[action];
  for (const std::string& k : b.keys)
    if (KeyWentDown(in, k)) return true;
  if (!in.GamepadConnected()) return false;
  // A trigger has no button edge and returns false here; its press is found in UpdateEmulatedKeys,
  // when the held state changes from up to down.
  const std::optional<GamepadButton> button = ButtonOf(b.pad);
  return button && in.GamepadButtonDown(*button);
}

float TouchControls::PadPedal(const input::InputState& in, Action action) const {
  const PadControl c = bindings_[action].pad;
  // A trigger passes its analogue value on, while a bound button counts as a pedal that is fully
  // down or fully up.
  if (c == PadControl::LeftTrigger || c == PadControl::RightTrigger) return TriggerValue(in, c);
  return ActionHeldOnPad(in, c) ? 1.0f : 0.0f;
}

TouchControls* TouchControls::Of(const Engine& engine) { return engine.service<TouchControls>(); }

TouchControls::KeyState& TouchControls::Key(std::string_view name) { return keys_[std::string(name)]; }

// Unlike Key, this does not insert, so the const getters can ask for unknown names without growing
// the map.
const TouchControls::KeyState* TouchControls::FindKey(std::string_view name) const {
  auto it = keys_.find(std::string(name));
  return it == keys_.end() ? nullptr : &it->second;
}

// The value stays until the widget reports again, so a widget has to send false when it is let go.
void TouchControls::SetVirtualKey(std::string_view name, bool held) { virtualHeld_[std::string(name)] = held; }

void TouchControls::PressForOneFrame(std::string_view name) { pressesForNextUpdate_.emplace_back(name); }

void TouchControls::SetLatching(std::string_view name, bool latching) {
  KeyState& k = Key(name);
  // Setting the same mode again changes nothing, so a caller may repeat it without dropping a
  // latch that is on.
  if (k.latching == latching) return;
  k.latching = latching;
  k.latched = false;
  // Turning latching on starts released, even if the control is down. Turning it off goes back at
  // once to what the controls held in the last Update.
  k.held = k.latching ? false : k.sourceHeld;
}

bool TouchControls::Latching(std::string_view name) const {
  const KeyState* k = FindKey(name);
  return k && k->latching;
}

void TouchControls::ReleaseLatch(std::string_view name) {
  KeyState& k = Key(name);
  if (!k.latching) return;
  // sourceHeld is left alone, so a control that is still down does not count as a new press and
  // latch the key again; it must be let go first.
  k.latched = false;
  k.held = false;
}

void TouchControls::UpdateKeyboardDriving(const input::InputState& in, float dt) {
  // Keyboard and on-screen pads, ramped.
  const bool left = ActionHeld(in, Action::SteerLeft) || pads_.left;
  const bool right = ActionHeld(in, Action::SteerRight) || pads_.right;
  const bool gas = ActionHeld(in, Action::Throttle) || pads_.throttle;
  const bool stop = ActionHeld(in, Action::Brake) || pads_.brake;
  // Left and right together cancel to 0, which lets the steering return to the centre.
  const float steerTarget = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
  const bool wheelFeel = scheme_ == ControlScheme::SteeringWheel;
  // A quicker or slower hand on the keys: the ramps run on a stretched clock.
  const float keyDt = tuning.keySteerSensitivity == 1.0f ? dt : dt * std::clamp(tuning.keySteerSensitivity, 0.1f, 10.0f);
  keyboardSteer_ = wheelFeel ? WheelSteer(keyboardSteer_, steerTarget, keyDt, tuning) : RampSteer(keyboardSteer_, steerTarget, keyDt, tuning);
  // The pedals use the plain dt; the key sensitivity stretches only the steering ramp.
  keyboardThrottle_ = RampPedal(keyboardThrottle_, gas ? 1.0f : 0.0f, dt, tuning);
  keyboardBrake_ = RampPedal(keyboardBrake_, stop ? 1.0f : 0.0f, dt, tuning);
}

void TouchControls::UpdatePadDriving(const input::InputState& in, float dt) {
  // The pad's stick and pedals and the on-screen wheel, added to the keyboard's steering and pedals.
  const bool wheelFeel = scheme_ == ControlScheme::SteeringWheel;
  float padSteer = 0.0f, padThrottle = 0.0f, padBrake = 0.0f;
  if (in.GamepadConnected()) {
    const float x = in.GamepadAxisValue(GamepadAxis::LeftX);
    const float exponent = wheelFeel ? tuning.wheelStickExponent : tuning.stickSteerExponent;
    // The curve is applied to the magnitude and the sign put back, since pow of a negative base
    // with a fractional exponent is not a number. With exponent 1.3, x = -0.5 gives about -0.41.
    // The 0.1 floor matters because an exponent of 0 would turn a centred stick into full lock.
    padSteer = std::copysign(std::pow(std::fabs(x), std::max(0.1f, exponent)), x);
    if (tuning.padSteerSensitivity != 1.0f) padSteer = std::clamp(padSteer * std::max(0.0f, tuning.padSteerSensitivity), -1.0f, 1.0f);
    padThrottle = PadPedal(in, Action::Throttle);
    padBrake = PadPedal(in, Action::Brake);
    // Bound buttons (the d-pad by default) steer like the keyboard, for pads whose stick has worn out.
    if (ActionHeldOnPad(in, bindings_[Action::SteerLeft].pad)) padSteer = -1.0f;
    // Tested after the left binding, so right wins when both are held.
    if (ActionHeldOnPad(in, bindings_[Action::SteerRight].pad)) padSteer = 1.0f;
  }
  // Without a pad the target is 0, so in the wheel scheme a disconnected stick eases back instead
  // of snapping.
  padSteer_ = wheelFeel ? Approach(padSteer_, padSteer, tuning.wheelStickRatePerSecond * dt) : padSteer;
  const float wheelSteer =
      activeSet_ == OnScreenSet::SteeringWheel ? wheelTurnDegrees_ / std::max(1.0f, layout_.wheelMaxTurnDegrees) : 0.0f;

  // Steering sources add up, so opposite inputs work against each other: keyboard -1 with stick
  // 0.4 gives -0.6. The clamp keeps agreeing sources within full lock.
  steer_ = std::clamp(keyboardSteer_ + padSteer_ + wheelSteer, -1.0f, 1.0f);
  // Pedals take the stronger source rather than the sum, so two light presses do not add up to a
  // heavy one.
  throttle_ = std::clamp(std::max(keyboardThrottle_, padThrottle), 0.0f, 1.0f);
  brake_ = std::clamp(std::max(keyboardBrake_, padBrake), 0.0f, 1.0f);
}

void TouchControls::UpdateEmulatedKeys(const input::InputState& in) {
  // Held from any source, pressed on the frame the combined state goes down.
  auto virtualHeld = [this](std::string_view name) {
    auto it = virtualHeld_.find(std::string(name));
    return it != virtualHeld_.end() && it->second;
  };
  struct Feed {
    std::string_view name;
    Action action;
    bool onScreen;  // an on-screen pad of the sets
  };
  const Feed feeds[] = {
      {key::kNitro, Action::Nitro, pads_.nitro},
      {key::kReset, Action::Reset, false},
      {key::kPause, Action::Pause, false},
      {key::kHandbrake, Action::Handbrake, pads_.handbrake},
      {key::kBackToTrack, Action::BackToTrack, false},
      {key::kLookBack, Action::LookBack, false},
      {key::kCamera, Action::Camera, false},
  };
  for (const Feed& f : feeds) {
    const bool held = ActionHeld(in, f.action) || f.onScreen || virtualHeld(f.name);
    // Went down and up inside one frame: still a press.
    const bool tapped = ActionDown(in, f.action) ||
                        std::find(pressesForNextUpdate_.begin(), pressesForNextUpdate_.end(), f.name) != pressesForNextUpdate_.end();
    KeyState& k = Key(f.name);
    // sourceHeld still holds last frame's state here, which makes this the up-to-down edge; it
    // must be compared before the next line overwrites it.
    const bool pressedNow = (held && !k.sourceHeld) || tapped;
    k.sourceHeld = held;
    if (k.latching) {
      if (pressedNow) k.latched = !k.latched;
      // Uses last frame's held, so it has to come before held is updated. The first press sets
      // latched, held and pressed; the next frame clears pressed; a second press clears held
      // without reporting a press.
      k.pressed = k.latched && !k.held;
      k.held = k.latched;
    } else {
      k.pressed = pressedNow;
      k.held = held;
    }
  }
  // Virtual keys of names the package does not know yet (a HUD button for a custom action).
  for (const auto& [name, held] : virtualHeld_) {
    // Names in the feed table were handled above; running them again here would overwrite their
    // latch and combined state with the virtual key alone.
    if (std::any_of(std::begin(feeds), std::end(feeds), [&](const Feed& f) { return f.name == name; })) continue;
    KeyState& k = keys_[name];
    k.pressed = held && !k.held;
    k.held = held;
  }
  // Each queued press counts for one update only.
  pressesForNextUpdate_.clear();
  // Read after the loop so that the axis follows a latched handbrake too.
  handbrake_ = Key(key::kHandbrake).held ? 1.0f : 0.0f;
}


void TouchControls::Update(const input::InputState& in, float dt, glm::vec2 screenSizePx) {
  // Written as a negated test so that NaN as well as a negative step becomes 0; either would
  // otherwise spoil the ramps, which carry their values from frame to frame.
  if (!(dt >= 0.0f)) dt = 0.0f;
  // Stays set once a finger is seen, and is set before UpdateOnScreen, which asks ShowOnScreen.
  if (!in.Touches().empty()) touchSeen_ = true;
  UpdateOnScreen(in, dt, screenSizePx);

  UpdateKeyboardDriving(in, dt);
  UpdatePadDriving(in, dt);
  UpdateEmulatedKeys(in);
  // The raw character keys, the pointer and the primary finger's motion.
  for (int c = 0; c < 128; ++c) {
    rawHeld_[c] = rawPressed_[c] = false;
    // Control characters, space and delete stay false in the raw tables. Space and Escape are
    // reachable by code only through their emulated keys.
    if (c <= 32 || c >= 127) continue;
    const char name[2] = {static_cast<char>(c), 0};
    rawHeld_[c] = in.Key(name);
    rawPressed_[c] = in.KeyDown(name);
  }

  // Saved before the new state is read, because the pointer's press edge needs both.
  const bool wasHeld = pointerHeld_;
  pointerHeld_ = in.PointerHeld();
  primaryPressed_ = pointerHeld_ && !wasHeld;
  pointerDelta_ = glm::vec2(0.0f);
  if (!in.Touches().empty()) {
    // The primary finger's motion; the input state keeps only positions for fingers, so difference them.
    const glm::vec2 p = in.Touches().front().positionPixels;
    // Only the same finger gives a motion; a new first finger would otherwise jump by the distance
    // between the two. The y terms are swapped because finger positions grow downwards while the
    // axis grows upwards.
    if (lastPrimaryFinger_ == in.Touches().front().fingerId) pointerDelta_ = glm::vec2(p.x - lastPrimaryPx_.x, lastPrimaryPx_.y - p.y);
    lastPrimaryFinger_ = in.Touches().front().fingerId;
    lastPrimaryPx_ = p;
  } else {
    // Forgets the finger, so the next touch starts with no motion.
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

  // Keeps the pixel height at 1 or more; the hit tests below are skipped altogether for an empty
  // screen.
  const float h = std::max(1.0f, screenSizePx.y);
  auto centre = [&](const PadCircle& c) { return glm::vec2(c.centerScreen.x * screenSizePx.x, c.centerScreen.y * h); };
  // Compares squared distances in pixels, with the radius taken from the height. On a screen 1000
  // pixels high, a radius of 0.11 reaches 110 pixels.
  auto inside = [&](const PadCircle& c, glm::vec2 p) {
    const glm::vec2 d = p - centre(c);
    const float r = c.radiusOfHeight * h;
    return d.x * d.x + d.y * d.y <= r * r;
  };

  bool wheelHeld = false;
  if (activeSet_ != OnScreenSet::None && screenSizePx.x > 0 && screenSizePx.y > 0) {
    for (const Pointer& p : pointers) {
      // Each pad is held if at least one pointer is inside it, so several fingers can work several
      // pads. Sliding off a pad releases it, since pads_ is cleared every frame.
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
      // Matched by id and not by position, so a finger that has grabbed the wheel keeps it after
      // sliding off the rim.
      for (const Pointer& p : pointers)
        if (p.id == wheelFinger_) grabbing = &p;
      if (!grabbing) {
        wheelFinger_ = -2;
        // The first pointer on the wheel takes it. Within 4 pixels of the hub the angle would
        // swing wildly with tiny moves, so no grab starts there. This frame only records the
        // angle; the wheel turns from the next one.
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
        // Going from 175° to -175° differs by -350, which wraps to a turn of +10.
        wheelTurnDegrees_ += WrapDegrees(angle - wheelGrabAngleDeg_);
        wheelGrabAngleDeg_ = angle;
        // Turn beyond the limit is dropped, not stored, so the wheel answers as soon as the finger
        // reverses: at 120, turning back 10 gives 110.
        wheelTurnDegrees_ = std::clamp(wheelTurnDegrees_, -layout_.wheelMaxTurnDegrees, layout_.wheelMaxTurnDegrees);
        wheelHeld = true;
      }
    }
  }
  // Leaving the wheel set drops the grab, so a finger still down has to take the wheel anew when
  // the set returns.
  if (activeSet_ != OnScreenSet::SteeringWheel) wheelFinger_ = -2;
  pads_.wheel = wheelHeld;
  // With the default rate, a wheel let go at 120 degrees is back at the centre in about 0.22 s.
  if (!wheelHeld) wheelTurnDegrees_ = Approach(wheelTurnDegrees_, 0.0f, tuning.wheelReturnDegreesPerSecond * dt);
}

float TouchControls::GetAxis(std::string_view name) const {
  if (name == axis::kHorizontal) return steer_;
  // Full throttle and full brake together read 0; use the separate pedal axes to tell that from no
  // input.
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
  // Codes with an emulated key are answered by that key, so they follow the player's bindings,
  // virtual keys and latches rather than the physical key.
  if (std::string_view k = KeyForCode(code); !k.empty()) return GetKey(k);
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  // The range test also guards the array index, so a negative or large code reads as not held.
  return code > 32 && code < 127 && rawHeld_[code];
}

bool TouchControls::GetKeyDown(int code) const {
  if (std::string_view k = KeyForCode(code); !k.empty()) return GetKeyDown(k);
  if (code >= 'A' && code <= 'Z') code += 'a' - 'A';
  return code > 32 && code < 127 && rawPressed_[code];
}

// Any button other than 0 reads as not held.
bool TouchControls::GetMouseButton(int button) const { return button == 0 && pointerHeld_; }

}  // namespace mud::touch
