// One race scene's shared wiring: the race builder makes it first and hands every race component a
// reference to it when the component is made. It holds the controller (with its race screen), the race's
// mode with its clock, where the cars are along the track (the race progress) and how they stand, the
// player's run and its records, the track guide, and the services the race calls (cues, the ad service). It is a system of its scene, so it
// outlives every component that refers to it and goes with the scene: nothing of a race is process-wide,
// and engines in one process (the validator, the soak bench, the tests) share none of it.
// Depends on the engine core and the race's own modules; knows nothing of cars or physics.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "game/race/race_assists.h"
#include "game/race/race_mode.h"

namespace game {

class AudioScript;
class GameManager;
class PlayerRun;
class RaceProgress;
struct RaceScreen;
class RaceStandings;
class TrackGuide;

class RaceContext : public mud::SceneSystem {
public:
  explicit RaceContext(mud::Scene& scene) : scene_(scene) {}

  // The context of a race scene, or null for a scene that is no race.
  static RaceContext* Of(const mud::Scene& scene);
  // The active scene's, for tools that drive whole races.
  static RaceContext* Of(const mud::Engine& engine);
  // The active race's controller, or null while no race scene is live (loading, the menus).
  static GameManager* ControllerOf(const mud::Engine& engine);

  mud::Scene& scene() const { return scene_; }
  mud::Engine& engine() const;

  // ---- the race's parts, wired by the builder as it makes them. Reading one that was never wired is a
  // wiring mistake (asserted); CheckWiring, run where the scene is built, names any left out.
  mud::Ref<GameManager> controllerRef;
  mud::Ref<RaceProgress> progressRef;
  mud::Ref<RaceStandings> standingsRef;
  mud::Ref<PlayerRun> runRef;
  std::shared_ptr<const TrackGuide> guide;

  GameManager& controller() const;
  RaceScreen& screen() const;  // the controller's panels, texts and sliders
  RaceProgress& progress() const;
  RaceStandings& standings() const;
  PlayerRun& run() const;
  // The player's car once the controller has picked it at the race start; null before.
  mud::Object* PlayerCar() const;

  // The race's mode with its clock, chosen from the stored "Mode" as the controller comes up; reading it
  // before is a wiring mistake.
  RaceMode& mode() const;
  bool hasMode() const { return mode_ != nullptr; }
  void ChooseMode(int storedMode) { mode_ = RaceMode::For(storedMode); }

  // The rivals' difficulty and the player's driving assists the race started with (RaceAssists::Stored as
  // the scene was built).
  RaceAssists assists;

  // Set as the scene is built when it was loaded to show a replay a level list asked for: no race is run in
  // it. The controller gives no start signal and takes no outcome, so nothing a race's start, run or end does
  // happens (no design event, no payout, no unlock, no record), and the scene keeps no recording of itself
  // and looks for no ghost.
  bool showsReplayOnly = false;

  // Faults of the wiring, one line each; empty when every part the full race needs is there.
  std::vector<std::string> CheckWiring() const;

  // ---- the services the race calls; each may be absent (a race started on its own, a test), and the
  // race then skips the call: no cue, no ad, never a wait.
  AudioScript* Cues() const;
  // The ad placement's interstitial request (the pause and the leave buttons).
  void AskForInterstitial() const;

private:
  mud::Scene& scene_;
  std::unique_ptr<RaceMode> mode_;
};

}  // namespace game
