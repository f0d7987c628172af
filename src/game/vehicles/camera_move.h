// The menu turntable: turns its object slowly about the vertical axis by itself, and by the drag instead
// while the player's finger or mouse button is down. Reads the touch-controls package; no other component
// calls it. Must not depend on SDL, GL or the race rules.
#pragma once
#include "engine/core/engine.h"

namespace game {

class CameraMove : public mud::Component {
public:
  std::string_view TypeName() const override { return "CameraMove"; }

  // Degrees of turn per unit of horizontal drag ("Mouse X"), and the base of the idle turn rate.
  float speedH = 2.0f;
  // Idle multiplier: untouched, the object turns speedH × idelSpeed degrees per second.
  float idelSpeed = 5.0f;
  // The yaw so far, degrees. Starts at its scene value and keeps growing for as long as the object shows.
  float move = 0.0f;

protected:
  void Update() override;
};

}  // namespace game
