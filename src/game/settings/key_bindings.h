// The player's key and pad bindings of the race actions: read from the store (a missing entry is the
// action's default), handed to the touch-controls service, and changed one slot at a time under the rules
// a rebinding screen keeps: a key or pad control already used by another action is refused with a message
// that names that action, F11 stays the fullscreen key, and reset puts every default back.
// Depends on the engine core, the store and the touch-controls package.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "packages/touchcontrols/bindings.h"

namespace game {

mud::touch::Bindings LoadBindings(const mud::Engine& engine);
// Loads the bindings and gives them to the touch controls, which drive the car with them from this frame.
void ApplyBindings(mud::Engine& engine);

struct RebindResult {
  bool ok = false;
  std::string message;  // why it was refused, for the player; empty when ok
};
// slot 0 or 1 of the keyboard keys. The key is stored as CanonicalKeyName spells it.
RebindResult RebindKey(mud::Engine& engine, mud::touch::Action action, int slot, std::string_view keyName);
RebindResult RebindPad(mud::Engine& engine, mud::touch::Action action, mud::touch::PadControl control);
// Every action's default keys and pad control, stored and applied.
void ResetBindings(mud::Engine& engine);

}  // namespace game
