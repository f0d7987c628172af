/*
 * Keeps the race actions' bindings in the store and passes them to the touch controls. A rebind
 * checks the request against the freshly loaded bindings, writes one entry, and then has
 * ApplyBindings reload the whole set, so the store is the only state and the controls follow it.
 * Refusals return before anything is written.
 */
#include "game/settings/key_bindings.h"

#include "engine/core/log.h"
#include "engine/store/store.h"
#include "game/settings/settings_keys.h"
#include "packages/touchcontrols/touch_controls.h"

namespace game {

using mud::touch::Action;
using mud::touch::Bindings;
using mud::touch::PadControl;

namespace {

// Keys the game keeps for itself whatever the bindings say.
constexpr std::string_view kReservedKeys[] = {"F11"};

void Store(mud::Engine& engine, const std::string& key, std::string_view value) {
  if (mud::Store* store = engine.service<mud::Store>()) store->SetString(key, value);
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

}  // namespace

Bindings LoadBindings(const mud::Engine& engine) {
  // Starting from the defaults means each missing entry, or a missing store, leaves its default in
  // place.
  Bindings b = Bindings::Defaults();
  const mud::Store* store = engine.service<mud::Store>();
  if (!store) return b;
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    for (int slot = 0; slot < mud::touch::kKeySlots; ++slot) {
      // Slots count from 0 here and from 1 in the store: slot 0 of "Nitro" reads "KeyNitro1".
      const std::string key = keys::BindingKeyKey(info.id, slot + 1);
      // Presence is tested, not emptiness, because a stored empty string means a cleared slot and
      // must not bring the default back.
      if (store->HasString(key)) b[info.action].keys[slot] = store->GetString(key);
    }
    const std::string padKey = keys::BindingPadKey(info.id);
    if (!store->HasString(padKey)) continue;
    const std::string stored = store->GetString(padKey);
    if (const auto pad = mud::touch::ParsePadControl(stored))
      b[info.action].pad = *pad;
    else
      mud::Log::Line("settings: '" + padKey + "' = \"" + stored + "\" is no pad control; using the default");
  }
  return b;
}

void ApplyBindings(mud::Engine& engine) {
  if (auto* touch = mud::touch::TouchControls::Of(engine)) touch->SetBindings(LoadBindings(engine));
}

RebindResult RebindKey(mud::Engine& engine, Action action, int slot, std::string_view keyName) {
  if (slot < 0 || slot >= mud::touch::kKeySlots || keyName.empty()) return {false, "That key cannot be bound"};
  for (std::string_view reserved : kReservedKeys)
    if (mud::touch::SameKey(keyName, reserved)) return {false, Quoted(keyName) + " switches fullscreen"};
  // Lookup and storage both use the canonical spelling, so two spellings of one key cannot be
  // bound as different keys.
  const std::string canonical = mud::touch::CanonicalKeyName(keyName);
  const Bindings now = LoadBindings(engine);
  // Defaults count as used even when they were never stored. The action's own other slot is
  // refused too; only the very same slot passes as unchanged.
  if (const auto user = now.FindKeyUser(canonical)) {
    if (user->action == action && user->slot == slot) return {true, {}};  // already there
    return {false, Quoted(canonical) + " is already used for " + std::string(mud::touch::InfoOf(user->action).label)};
  }
  Store(engine, keys::BindingKeyKey(mud::touch::InfoOf(action).id, slot + 1), canonical);
  ApplyBindings(engine);
  return {true, {}};
}

RebindResult RebindPad(mud::Engine& engine, Action action, PadControl control) {
  if (control == PadControl::None) return {false, "That button cannot be bound"};
  const Bindings now = LoadBindings(engine);
  if (const auto user = now.FindPadUser(control)) {
    // An action holds a single pad control, so matching the action is enough to know nothing
    // changes.
    if (*user == action) return {true, {}};
    return {false, Quoted(mud::touch::PadControlName(control)) + " is already used for " +
                       std::string(mud::touch::InfoOf(*user).label)};
  }
  Store(engine, keys::BindingPadKey(mud::touch::InfoOf(action).id), mud::touch::PadControlName(control));
  ApplyBindings(engine);
  return {true, {}};
}

void ResetBindings(mud::Engine& engine) {
  for (const mud::touch::ActionInfo& info : mud::touch::Actions()) {
    for (int slot = 0; slot < mud::touch::kKeySlots; ++slot)
      Store(engine, keys::BindingKeyKey(info.id, slot + 1), info.defaultKeys[slot]);
    Store(engine, keys::BindingPadKey(info.id), mud::touch::PadControlName(info.defaultPad));
  }
  // Applied once after the loop, so the controls receive the complete default set rather than a
  // half-reset one.
  ApplyBindings(engine);
}

}  // namespace game
