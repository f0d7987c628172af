// The autopilot of the player's car: the opponent package's AI driver, following the level's racing line,
// installed as the DrivingInput's autopilot hook of every player car in the active scene (only the car that
// shows drives). Used by the app for --autopilot and the automation "autopilot on|off" command.
// Must not depend on game rules.
#pragma once
#include <memory>
#include <string>

#include "engine/core/engine.h"

namespace mud::ai {
class RacingLine;
}

namespace mud::vehicle {

// Optional, put anywhere in a race scene by its builder: the line (and skill) the autopilot drives. Without
// one the autopilot borrows the racing line of the scene's opponent cars.
class AutopilotRoute : public Component {
public:
  std::string_view TypeName() const override { return "AutopilotRoute"; }
  std::shared_ptr<const ai::RacingLine> line;
  float skill = 0.85f;
};

// On: every player car of the active scene gets an AI driver on the level's line; off: the hooks are removed
// and the player drives again. False with a reason when there is no player car or no racing line (on).
// Call again after each race scene loads while the autopilot should stay on (engine.sceneActivated).
bool SetPlayerAutopilot(Engine& engine, bool on, std::string& error);
// True when the shown player car of the active scene is driven by the autopilot.
bool PlayerAutopilotOn(const Engine& engine);

}  // namespace mud::vehicle
