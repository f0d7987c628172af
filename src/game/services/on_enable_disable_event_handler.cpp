/*
 * Counts panel showings and turns each showing and hiding into an event the scene can bind.
 */
#include "game/services/on_enable_disable_event_handler.h"

#include "game/services/design_events.h"

namespace game {

void OnEnableDisableEventHandler::ListOperations(mud::OperationList& ops) {
  ops.AddWithArgument("RegisterDesignEvent", [this](const std::string& name) { RegisterDesignEvent(name); });
}

void OnEnableDisableEventHandler::RegisterDesignEvent(const std::string& eventString) {
  DesignEvents::Send(engine(), eventString);
}

void OnEnableDisableEventHandler::OnEnable() {
  ++dialogueShowCounter;
  // The zero test must come first, as it keeps the modulo from dividing by zero. With `counter` 3,
  // shared counts of 3, 6 and 9 open the dialogue.
  if (counter != 0 && dialogueShowCounter % counter == 0)
    if (mud::Object* popUp = dialogue.Get()) popUp->SetActive(true);
  onEnableEvent.Invoke();
}

void OnEnableDisableEventHandler::OnDisable() { onDisableEvent.Invoke(); }

}  // namespace game
