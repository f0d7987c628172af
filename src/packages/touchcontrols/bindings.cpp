/*
 * Holds the fixed tables of pad control names and actions, and answers questions about a player's
 * bindings. Defaults copies the action table into a fresh set of bindings; the Find methods then
 * search such a set for the action using a given key or pad control. Both tables are indexed by
 * enum value, so their order is part of the contract. Key names are compared through SameKey,
 * which ignores case and the side of a modifier.
 */
#include "packages/touchcontrols/bindings.h"

namespace mud::touch {
namespace {

// Entry order must follow the values of PadControl, since naming and parsing both convert between
// index and control.
constexpr std::array<std::string_view, kPadControlCount> kPadNames = {
    "",   "A",  "B",        "X",          "Y",          "LB",          "RB",    "D-pad Up", "D-pad Down",
    "D-pad Left", "D-pad Right", "Start", "Back", "L3", "R3", "LT", "RT",
};

// The defaults are the keys the game has always had; "back to track" and "look back" sit beside reset,
// "camera" beside look back.
constexpr std::array<ActionInfo, kActionCount> kActions = {{
    {Action::SteerLeft, "SteerLeft", "Steer left", {"A", "Left"}, PadControl::DpadLeft},
    {Action::SteerRight, "SteerRight", "Steer right", {"D", "Right"}, PadControl::DpadRight},
    {Action::Throttle, "Throttle", "Throttle", {"W", "Up"}, PadControl::RightTrigger},
    {Action::Brake, "Brake", "Brake / reverse", {"S", "Down"}, PadControl::LeftTrigger},
    {Action::Handbrake, "Handbrake", "Handbrake", {"Space", ""}, PadControl::A},
    {Action::Nitro, "Nitro", "Nitro", {"Shift", "N"}, PadControl::X},
    {Action::Reset, "Reset", "Reset car", {"R", ""}, PadControl::Y},
    {Action::Pause, "Pause", "Pause", {"Escape", ""}, PadControl::Start},
    {Action::BackToTrack, "BackToTrack", "Back to track", {"Backspace", ""}, PadControl::Back},
    {Action::LookBack, "LookBack", "Look back", {"C", ""}, PadControl::RightShoulder},
    {Action::Camera, "Camera", "Change camera", {"V", ""}, PadControl::DpadUp},
}};

// Folds only A to Z, so the result does not depend on the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

}  // namespace

std::string_view PadControlName(PadControl control) {
  const int i = static_cast<int>(control);
  // A value outside the table yields an empty name instead of an out-of-range read.
  return i >= 0 && i < kPadControlCount ? kPadNames[i] : std::string_view();
}

// The match is exact, case included: "LB" parses, "lb" does not.
std::optional<PadControl> ParsePadControl(std::string_view name) {
  for (int i = 0; i < kPadControlCount; ++i)
    if (kPadNames[i] == name) return static_cast<PadControl>(i);
  return std::nullopt;
}

const std::array<ActionInfo, kActionCount>& Actions() { return kActions; }

// Indexes without a check, so the action must be a real one and kActions must stay in enum order.
const ActionInfo& InfoOf(Action action) { return kActions[static_cast<int>(action)]; }

std::optional<Action> ActionById(std::string_view id) {
  for (const ActionInfo& a : kActions)
    if (a.id == id) return a.action;
  return std::nullopt;
}

// Drops the side from a modifier: "Left Shift" and "right shift" both become "Shift". Other names
// come back unchanged, including the plain arrow key "Left", which is shorter than the prefix with
// its space.
std::string CanonicalKeyName(std::string_view keyName) {
  for (std::string_view side : {"Left ", "Right "}) {
    if (keyName.size() <= side.size() || !EqualsIgnoreCase(keyName.substr(0, side.size()), side)) continue;
    const std::string_view rest = keyName.substr(side.size());
    for (std::string_view modifier : {"Shift", "Ctrl", "Alt"})
      if (EqualsIgnoreCase(rest, modifier)) return std::string(modifier);
  }
  return std::string(keyName);
}

// Empty names never match, not even each other, so unused key slots are not reported as users of a
// key.
bool SameKey(std::string_view a, std::string_view b) {
  return !a.empty() && EqualsIgnoreCase(CanonicalKeyName(a), CanonicalKeyName(b));
}

Bindings Bindings::Defaults() {
  Bindings b;
  for (const ActionInfo& info : kActions) {
    ActionBinding& slot = b[info.action];
    for (int k = 0; k < kKeySlots; ++k) slot.keys[k] = std::string(info.defaultKeys[k]);
    slot.pad = info.defaultPad;
  }
  return b;
}

// Returns the first match in action order, then slot order, if several slots share the key.
std::optional<Bindings::KeyUser> Bindings::FindKeyUser(std::string_view keyName) const {
  for (int a = 0; a < kActionCount; ++a)
    for (int k = 0; k < kKeySlots; ++k)
      if (SameKey(actions[a].keys[k], keyName)) return KeyUser{static_cast<Action>(a), k};
  return std::nullopt;
}

std::optional<Action> Bindings::FindPadUser(PadControl control) const {
  // Unbound is not a shared control, so actions without a pad button are not reported as its
  // users.
  if (control == PadControl::None) return std::nullopt;
  for (int a = 0; a < kActionCount; ++a)
    if (actions[a].pad == control) return static_cast<Action>(a);
  return std::nullopt;
}

}  // namespace mud::touch
