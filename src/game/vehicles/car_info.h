// The drivers' names over the cars: AICarsInfo gives each opponent's label a name drawn at random from the
// scene's pool (repeats allowed), after the shape that stands for that rival on the map, PlayerCarInfo shows the stored player name over the player's car and keeps
// that label facing the main camera. Reads the store and the engine's random generator only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace game {

// One per race scene that has opponents.
class AICarsInfo : public mud::Component {
public:
  std::string_view TypeName() const override { return "AICarsInfo"; }
  std::vector<std::string> names;                            // the pool of driver names
  std::vector<mud::Ref<mud::ui::Text>> aiCarPlayersNameText;  // one label per opponent
  // Before each label's name, the symbol of the rival's shape on the map ("▲"), so the two are matched by
  // shape as well as by colour; none when empty.
  std::vector<std::string> symbols;

protected:
  void Start() override;
};

// On the player's car; `playerName` is a world-space label object floating over it.
class PlayerCarInfo : public mud::Component {
public:
  std::string_view TypeName() const override { return "PlayerCarInfo"; }
  mud::Ref<mud::ui::Text> playerName;

protected:
  void Start() override;
  // After the cameras have moved (they move in LateUpdate too, so at worst the label lags one frame).
  void LateUpdate() override;
  bool OnlyLooks() const override { return true; }
};

}  // namespace game
