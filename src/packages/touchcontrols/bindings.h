// The race actions of the touch-controls package and which keyboard keys and pad control drive each:
// the one table of actions (names, labels, default keys), the pad controls a binding can name, and the
// Bindings value the service reads every frame. Lookups that a rebinding screen needs (who uses this key?)
// live here too; the rules about what a player may bind belong to the game. Plain data and string work;
// must not depend on SDL, the object core or game rules.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mud::touch {

enum class Action {
  SteerLeft,
  SteerRight,
  Throttle,
  Brake,  // also reverses from a standstill
  Handbrake,
  Nitro,
  Reset,
  Pause,
  BackToTrack,
  LookBack,
  Camera,  // the next race camera view
};
inline constexpr int kActionCount = 11;

// What a pad binding can name: a button, or a trigger (analogue for the pedals, pressed past half way
// for everything else). The left stick always steers and is not bindable.
enum class PadControl {
  None,
  A, B, X, Y,
  LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight,
  Start, Back,
  LeftStick, RightStick,
  LeftTrigger, RightTrigger,
};
inline constexpr int kPadControlCount = 17;  // None included

// "A", "LB", "D-pad Left", "LT"...: how screens show a pad control and how the store keeps it.
std::string_view PadControlName(PadControl control);
// The control of a name (exact, as PadControlName spells it); nullopt for anything else. "" is None.
std::optional<PadControl> ParsePadControl(std::string_view name);

// Keyboard slots per action: a main key and a second one.
inline constexpr int kKeySlots = 2;

struct ActionInfo {
  Action action;
  std::string_view id;     // stored and used by automation: "SteerLeft"
  std::string_view label;  // shown to the player: "Steer left"
  std::array<std::string_view, kKeySlots> defaultKeys;  // "" = no key
  PadControl defaultPad;
};

// Every race action in the order screens list them.
const std::array<ActionInfo, kActionCount>& Actions();
const ActionInfo& InfoOf(Action action);
std::optional<Action> ActionById(std::string_view id);

// Key names as the input module spells them ("Left Shift", "A"). Both shift, control and alt keys
// stand for one key each ("Shift"), so a binding works with either hand.
std::string CanonicalKeyName(std::string_view keyName);
// Whether two key names are the same key (case ignored, after CanonicalKeyName).
bool SameKey(std::string_view a, std::string_view b);

struct ActionBinding {
  std::array<std::string, kKeySlots> keys;  // "" = slot empty
  PadControl pad = PadControl::None;
  bool operator==(const ActionBinding&) const = default;
};

struct Bindings {
  std::array<ActionBinding, kActionCount> actions;

  static Bindings Defaults();
  ActionBinding& operator[](Action a) { return actions[static_cast<int>(a)]; }
  const ActionBinding& operator[](Action a) const { return actions[static_cast<int>(a)]; }

  // The action (and its slot) that already uses this key; nullopt when it is free.
  struct KeyUser {
    Action action;
    int slot;
  };
  std::optional<KeyUser> FindKeyUser(std::string_view keyName) const;
  std::optional<Action> FindPadUser(PadControl control) const;
  bool operator==(const Bindings&) const = default;
};

}  // namespace mud::touch
