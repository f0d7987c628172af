#include "game/settings/key_binding_script.h"

#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/settings/key_bindings.h"

namespace game {

using mud::touch::Action;
using mud::touch::PadControl;

namespace {

// Pad controls in the order a press is looked for; the triggers count once pressed past half way.
constexpr float kTriggerPressed = 0.5f;

std::optional<PadControl> PadPressed(const mud::input::InputState& in, bool* triggerWasUp) {
  if (!in.GamepadConnected()) return std::nullopt;
  for (int b = 0; b < mud::input::kGamepadButtonCount; ++b)
    if (in.GamepadButtonDown(static_cast<mud::input::GamepadButton>(b)))
      return static_cast<PadControl>(static_cast<int>(PadControl::A) + b);
  // A trigger has no press edge of its own: it counts once it crosses half way after being let go.
  const float lt = in.GamepadAxisValue(mud::input::GamepadAxis::LeftTrigger);
  const float rt = in.GamepadAxisValue(mud::input::GamepadAxis::RightTrigger);
  if (lt < kTriggerPressed && rt < kTriggerPressed) {
    *triggerWasUp = true;
    return std::nullopt;
  }
  if (!*triggerWasUp) return std::nullopt;
  *triggerWasUp = false;
  return lt >= kTriggerPressed ? PadControl::LeftTrigger : PadControl::RightTrigger;
}

std::string SlotText(const mud::touch::ActionBinding& b, int slot) {
  if (slot == KeyBindingScript::kPadSlot) {
    const std::string_view name = mud::touch::PadControlName(b.pad);
    return name.empty() ? "-" : std::string(name);
  }
  return b.keys[slot].empty() ? "-" : b.keys[slot];
}

}  // namespace

void KeyBindingScript::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument("Rebind", [this](const std::string& arg) {
    // "Nitro:1", "Nitro:2" or "Nitro:Pad"
    const size_t colon = arg.find(':');
    const auto action = mud::touch::ActionById(arg.substr(0, colon));
    const std::string slot = colon == std::string::npos ? "1" : arg.substr(colon + 1);
    const int index = slot == "1" ? 0 : slot == "2" ? 1 : slot == "Pad" ? kPadSlot : -1;
    if (!action || index < 0) {
      mud::Log::Line("KeyBindingScript: no binding slot '" + arg + "'");
      return;
    }
    Rebind(*action, index);
  });
  ops.Add("CancelRebind", [this] { CancelRebind(); });
  ops.Add("ResetBindings", [this] { ResetBindings(); });
}

bool KeyBindingScript::BlocksBackKey(const mud::Engine& engine) {
  for (const KeyBindingScript* s : engine.ComponentsOfType<KeyBindingScript>())
    if (s->capturing() || s->endedFrame_ == engine.time().frameCount()) return true;
  return false;
}

void KeyBindingScript::Rebind(Action action, int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  if (waiting_ && waiting_->action == action && waiting_->slot == slot) return;  // the same button again
  if (waiting_) Refresh();  // another row was waiting: it shows its binding again
  waiting_ = Waiting{action, slot, engine().time().unscaledTime()};
  SetLabel(action, slot, slot == kPadSlot ? "Press a button" : "Press a key");
  SetMessage(std::string(mud::touch::InfoOf(action).label) + ": " +
             (slot == kPadSlot ? "press a pad button or trigger (Esc cancels)" : "press a key (Esc cancels)"));
}

void KeyBindingScript::CancelRebind() {
  if (waiting_) Finish("");
}

void KeyBindingScript::ResetBindings() {
  CancelRebind();
  game::ResetBindings(engine());
  Refresh();
  SetMessage("Every control is back to its default");
}

void KeyBindingScript::OnDisable() {
  // Whatever it said ("W is already used by ...") was about a press the player made before closing the panel;
  // it must not greet them when they come back.
  waiting_.reset();
  SetMessage("");
}

void KeyBindingScript::Refresh() {
  const mud::touch::Bindings b = LoadBindings(engine());
  for (const mud::touch::ActionInfo& info : mud::touch::Actions())
    for (int slot = 0; slot < kSlotCount; ++slot) SetLabel(info.action, slot, SlotText(b[info.action], slot));
}

void KeyBindingScript::Finish(const std::string& message) {
  const Waiting done = *waiting_;
  waiting_.reset();
  endedFrame_ = engine().time().frameCount();
  Refresh();
  SetMessage(message);
  // Keys pressed while waiting may have moved the focus; it goes back to the row the player was on.
  if (auto* ui = mud::ui::UiSystem::Of(engine()))
    if (mud::Object* button = slotButtons[static_cast<int>(done.action)][done.slot].Get()) ui->SetFocus(button);
}

void KeyBindingScript::Update() {
  if (!waiting_) return;
  const auto* in = engine().service<mud::input::InputState>();
  if (!in) return;
  if (!waiting_->listening) {
    waiting_->listening = true;
    // A trigger held as the wait starts must be let go before it counts.
    triggerWasUp_ = in->GamepadAxisValue(mud::input::GamepadAxis::LeftTrigger) < kTriggerPressed &&
                    in->GamepadAxisValue(mud::input::GamepadAxis::RightTrigger) < kTriggerPressed;
    return;
  }
  if (engine().time().unscaledTime() - waiting_->startedAt > kWaitSeconds) {
    Finish("Nothing was pressed; the binding is unchanged");
    return;
  }
  const Action action = waiting_->action;
  if (in->KeyDown("Escape")) {
    Finish("");
    return;
  }
  if (waiting_->slot == kPadSlot) {
    if (const auto pad = PadPressed(*in, &triggerWasUp_)) {
      const RebindResult r = RebindPad(engine(), action, *pad);
      Finish(r.message);
    }
    return;
  }
  if (!in->KeysDownThisFrame().empty()) {
    const RebindResult r = RebindKey(engine(), action, waiting_->slot, in->KeysDownThisFrame().front());
    Finish(r.message);
    return;
  }
  // A pad button while a keyboard slot waits: the player is on the pad and wants out.
  if (PadPressed(*in, &triggerWasUp_)) Finish("");
}

void KeyBindingScript::SetMessage(const std::string& message) {
  if (auto* t = messageText.Get()) t->text = message;
}

void KeyBindingScript::SetLabel(Action action, int slot, const std::string& text) {
  mud::Object* button = slotButtons[static_cast<int>(action)][slot].Get();
  if (!button) return;
  if (mud::Object* label = button->Find("Label"))
    if (auto* t = label->GetComponent<mud::ui::Text>()) t->text = text;
}

}  // namespace game
