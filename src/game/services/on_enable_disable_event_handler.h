// A panel's companion that sends design events configured in the scene when the panel is shown or hidden
// (through onEnableEvent / onDisableEvent, or a button bound to RegisterDesignEvent), and pops up its
// dialogue on every `counter`-th showing. The showings are counted once for the whole process, across
// every panel that carries the component and every scene. Depends on the engine core and the design events.
#pragma once
#include <string>

#include "engine/core/engine.h"

namespace game {

class OnEnableDisableEventHandler : public mud::Component {
public:
  std::string_view TypeName() const override { return "OnEnableDisableEventHandler"; }
  void ListOperations(mud::OperationList& ops) override;

  int counter = 0;           // the dialogue shows on every counter-th showing; 0 never
  mud::ObjectRef dialogue;   // may be unset: the showing is still counted and the event still raised
  mud::Event<> onEnableEvent;
  mud::Event<> onDisableEvent;
  // Showings of every panel with this component since the process started; never stored or reset.
  static inline int dialogueShowCounter = 0;

  // Sends the design event named `eventString` with the value 0.
  void RegisterDesignEvent(const std::string& eventString);

protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace game
