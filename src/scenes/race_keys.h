// The race's keyboard and pad shortcuts and its desktop manners: the pause key (Escape, pad Start) pauses a
// running race and resumes a paused one, and while paused the back key (Escape, pad B) resumes it too; the
// window losing focus or being minimised pauses the race as the pause key would (once per time away, as
// soon as pausing is allowed); the back-to-track key (Backspace, pad Back) puts the car back on the track;
// the look-back key, held, turns the chase camera round. Keys go through the same operations as the
// buttons, so a key does exactly what its button does. Reads the touch-controls service, the input state
// and the UI system; decides nothing the race rules do not.
#pragma once
#include "engine/core/engine.h"
#include "engine/core/ref.h"

namespace game {
class GameManager;
class BackToTrack;
}

namespace scenes::race {

class RaceKeys : public mud::Component {
public:
  std::string_view TypeName() const override { return "RaceKeys"; }
  // The scene's race controller; when unset (or gone), GameManager::instance.
  mud::Ref<game::GameManager> gameManager;
  mud::Ref<game::BackToTrack> backToTrack;  // unset: the key does nothing

  // True once the race was paused for the window's current time away.
  bool pausedWhileAway() const { return pausedWhileAway_; }

protected:
  void Update() override;

private:
  void PauseWhileAway(game::GameManager& gm);
  bool pausedWhileAway_ = false;
};

// Adds the shortcuts to a race scene as an object "RaceKeys", bound to its race controller.
RaceKeys* AddRaceKeys(mud::Scene& scene, game::GameManager* gameManager);

}  // namespace scenes::race
