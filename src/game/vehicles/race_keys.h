// The race's keyboard and pad shortcuts and its desktop manners: the pause key (Escape, pad Start) pauses a
// running race and resumes a paused one, and while paused the back key (Escape, pad B) resumes it too; the
// window losing focus or being minimised pauses the race as the pause key would (once per time away, as
// soon as pausing is allowed), but asks for no ad; the back-to-track key (Backspace, pad Back) puts the car
// back on the track; the look-back key, held, turns the chase camera round; the camera key steps the race
// camera to its next view (chase near, chase far, bumper), kept as the camera setting. While a screen is up
// over the pause panel (Settings, Controls) the back and pause keys close that screen first, one at a time,
// and a race that goes on leaves none of them up. Keys go through the same operations as the buttons, so a
// key does exactly what its button does. Reads the touch-controls service, the input state and the UI
// system; decides nothing the race rules do not.
#pragma once
#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "game/race/race_context.h"

#include <vector>

namespace game {

class GameManager;
class BackToTrack;

class RaceKeys : public mud::Component {
public:
  // The keys drive the race context's controller.
  explicit RaceKeys(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "RaceKeys"; }
  mud::Ref<BackToTrack> backToTrack;  // unset: the key does nothing
  // The screens over the pause panel.
  std::vector<mud::ObjectRef> pauseScreens;

  // The view after `view` (a mud::vehicle::CameraView number), round to the first after the last.
  static int NextCameraView(int view);

  // True once the race was paused for the window's current time away.
  bool pausedWhileAway() const { return pausedWhileAway_; }

protected:
  void Update() override;

private:
  void PauseWhileAway(GameManager& gm);
  mud::Object* OpenPauseScreen() const;
  void NextCamera();
  RaceContext& race_;
  bool pausedWhileAway_ = false;
};

// Adds the shortcuts to a race scene as an object "RaceKeys", bound to its race controller.
RaceKeys* AddRaceKeys(mud::Scene& scene, RaceContext& race);

}  // namespace game
