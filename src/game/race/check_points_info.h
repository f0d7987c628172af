// A checkpoint gate's own value: the time it adds to the time-trial clock when the player's car crosses it.
// Read by the track trigger on the player's car; holds data only, no behaviour.
#pragma once
#include "engine/core/engine.h"

namespace game {

class CheckPointsInfo : public mud::Component {
public:
  std::string_view TypeName() const override { return "CheckPointsInfo"; }
  // Seconds added to GameManager::levelTime in time-trial mode (a scene value per gate).
  float timeToAdd = 0.0f;
};

}  // namespace game
