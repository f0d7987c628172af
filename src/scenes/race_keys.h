// The race's keyboard and pad shortcuts: the pause key (Escape, pad Start) pauses a running race and
// resumes a paused one, and while paused the back key (Escape, pad B) resumes it too. Keys go through
// the race controller's own PauseButton / ResumeButton, so a key does exactly what the HUD buttons do.
// Reads the touch-controls service and the UI system; decides nothing the race rules do not.
#pragma once
#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace game {
class GameManager;
}

namespace scenes::race {

class RaceKeys : public mud::Component {
public:
  std::string_view TypeName() const override { return "RaceKeys"; }
  // The scene's race controller; when unset (or gone), GameManager::instance.
  mud::Ref<game::GameManager> gameManager;

protected:
  void Update() override;
};

// Adds the shortcuts to a race scene as an object "RaceKeys", bound to its race controller.
RaceKeys* AddRaceKeys(mud::Scene& scene, game::GameManager* gameManager);

}  // namespace scenes::race
