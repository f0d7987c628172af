// The control-scheme setting ("Steering" or "TouchScreen" under "Controls"): one button operation per
// scheme, and the stored scheme applied when the component is created. A scheme shows its highlight and
// its on-screen control set, and sets how keyboard and pad steering feel through the touch-controls service
// (see touch_controls.h). Every field may be unset: the race scene carries one with only the control sets.
// Depends on the engine core, the store and the touch controls; no SDL, GL or physics.
#pragma once
#include "engine/core/engine.h"

namespace game {

class ControlSettingsScript : public mud::Component {
public:
  std::string_view TypeName() const override { return "ControlSettingsScript"; }
  void ListOperations(mud::OperationList& ops) override;

  mud::ObjectRef steeringActiveImg;     // highlight while the steering-wheel scheme is chosen
  mud::ObjectRef touchScreenActiveImg;  // highlight while the touch-button scheme is chosen
  mud::ObjectRef steeringConttols;      // the steering-wheel control set
  mud::ObjectRef touchScreenControls;   // the touch-button control set

  void SetSteeringControls();
  void SetTouchScreenControls();

protected:
  void Awake() override;

private:
  void Apply(std::string_view stored);
};

}  // namespace game
