// The rebinding list's controller: one row per race action with a button for each keyboard slot and one for
// the pad. Pressing a row's button waits for the next key (or pad control); Escape cancels, as does a
// pad button while a keyboard slot waits, and so does waiting too long. A key or pad control another action
// uses is refused with a message naming that action; reset puts every default back. While it waits, and in
// the frame it stops waiting, the back key belongs to it: menus ask BlocksBackKey before closing.
// Operations for buttons and automation: `click KeyBindingScript.Rebind(Nitro:1)` (slots 1, 2, Pad),
// `CancelRebind`, `ResetBindings`. Depends on the engine core, input state, UI widgets and the bindings.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "packages/touchcontrols/bindings.h"

namespace mud::ui {
class Text;
class Button;
}  // namespace mud::ui

namespace game {

class KeyBindingScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "KeyBindingScript"; }
  void ListOperations(mud::OperationList& ops) override;

  static constexpr int kPadSlot = mud::touch::kKeySlots;  // the slot index of the pad column
  static constexpr int kSlotCount = mud::touch::kKeySlots + 1;
  // Waiting longer than this gives up, so a player with only a pad is never stuck on a keyboard slot.
  static constexpr double kWaitSeconds = 6.0;

  // Per action (in Actions() order), the button of each slot; the button's "Label" child shows the binding.
  std::array<std::array<mud::ObjectRef, kSlotCount>, mud::touch::kActionCount> slotButtons;
  mud::Ref<mud::ui::Text> messageText;

  void Rebind(mud::touch::Action action, int slot);
  void CancelRebind();
  void ResetBindings();
  // Shows every binding as stored.
  void Refresh();

  bool capturing() const { return waiting_.has_value(); }
  // True while waiting for a key and in the frame the wait ended: Escape or B then meant "cancel", not "back".
  static bool BlocksBackKey(const mud::Engine& engine);

protected:
  void OnEnable() override { Refresh(); }
  void OnDisable() override;
  void Update() override;

private:
  struct Waiting {
    mud::touch::Action action;
    int slot;
    double startedAt;
    // The frame that started the wait ends without listening: its keys (the Enter or A that pressed the
    // row) are not the key to bind.
    bool listening = false;
  };
  void Finish(const std::string& message);
  void SetMessage(const std::string& message);
  void SetLabel(mud::touch::Action action, int slot, const std::string& text);
  std::optional<Waiting> waiting_;
  uint64_t endedFrame_ = 0;
  bool triggerWasUp_ = true;  // a trigger counts as a press only after it was let go
};

}  // namespace game
