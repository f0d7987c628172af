// The race controller of one race scene: the race's state flags, panels and HUD, the chosen car, the start
// after the start delay, pause and resume, the sound and vibration toggles, the time-trial clock, the
// outcome with its rewards and unlocks, and the leave buttons with their scene loads. Made with its scene's
// race context (race_context.h), which every other race component reaches it through; the static instance
// stays for the readers the game's rules name: the track triggers, the car start control and the nitro.
// Depends on the engine, the store, audio, UI widgets, tweens, the vehicle controller interface and the
// settings and services rules.
//
// What a scene builder wires (everything else the controller sets itself):
//   the race context: made with it, and its controllerRef pointed at it;
//   the race screen: every field of kRaceScreenFields (race_screen.h), each object named after its field;
//   cars: the level's player cars in garage order, inactive; each carries a mud::vehicle::VehicleController
//     and a mud::physics::RigidBody (on the car's root or below it);
//   values: gameStartTime, levelFailedTime, levelCompleteTime, levelTime;
//   hooks: setCameraTarget (the follow camera on `cam`), handOverCam (the nitro's camera), both optional;
//   buttons: Bind each to the operation of the same name (see ListOperations), the rate button with its link.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"
#include "game/race/race_context.h"
#include "game/race/race_screen.h"
#include "game/keys/level_ref.h"

namespace mud::vehicle {
class VehicleController;
}
namespace mud::physics {
class RigidBody;
}

namespace game {

class GameManager : public mud::Component, public RaceScreen {
public:
  explicit GameManager(RaceContext& race) : race_(race) {}
  std::string_view TypeName() const override { return "GameManager"; }
  RaceContext& race() const { return race_; }
  void ListOperations(mud::OperationList& ops) override;

  // ---- race state (code)
  bool isGameStarted = false;
  bool isLevelCompleted = false;
  bool isLevelFailed = false;
  bool isGamePaused = false;
  bool isSoundOn = true;
  bool isTimeTrialMode = false;
  bool isSinglePlayerMode = false;
  bool isMultiPlayerMode = false;
  // Set by a leave button: the scene is on its way out, and nothing may pause it again.
  bool isLeaving = false;

  // ---- scene objects (the race screen's panels, texts and sliders are the RaceScreen fields)
  // Car number i is cars[i - 1].
  std::vector<mud::ObjectRef> cars;

  // ---- scene values, seconds
  float gameStartTime = 3.0f;     // scaled time from the first frame to the start
  float levelFailedTime = 2.0f;   // real time from a failure to the failed panel
  float levelCompleteTime = 3.0f; // real time from the finish to the completed panel
  float levelTime = 90.0f;        // the allowance; the time-trial clock counts it down
  // A player's own level (a custom file or the day's track): its id. Such a race pays as any other but
  // opens nothing, offers no rating and has no next level; its records go under this id. Empty for the
  // built-in levels, which go by "level".
  std::string customLevelId;

  // ---- figures (code)
  int currentLevel = 0;
  int currentCar = 0;  // 1-based
  int finalScore = 0;
  int bonus = 0;
  int earning = 0;

  mud::ObjectRef activeCar;  // code: the chosen element of cars

  // ---- how the race ended, recorded for the results as the rules below decide it (nothing reads these
  // to decide anything)
  enum class FailReason { None, TimeRanOut, RivalFinishedFirst, LeftTheCourse };
  FailReason failReason = FailReason::None;  // set with isLevelFailed; None for a failure given no reason
  mud::ObjectRef firstRivalHome;             // the rival whose finish failed the level
  // Every rival that reached the finish, in the order they did, each once.
  std::vector<mud::ObjectRef> rivalsFinished;
  // What a completed race opened: the next level of its mode (0 when none), the next mode (-1 when none).
  int openedLevel = 0;
  int openedMode = -1;

  // The race controller of the current scene; cleared when it is destroyed (only if it still points here).
  static inline thread_local GameManager* instance = nullptr;

  // ---- hooks the vehicle side wires (the controller does not know the camera or the nitro classes)
  // Points the follow camera on `cam` at a car, or stops it following with null. Unset: nothing follows.
  std::function<void(mud::Object* target)> setCameraTarget;
  // The last step of StartGame hands `cam` to the nitro of the active car. Unset: skipped.
  std::function<void(mud::ObjectRef cam)> handOverCam;

  // The follow camera switches on this long after the first frame, whatever the start delay.
  static constexpr double kVehicleCameraDelaySeconds = 3.5;
  // The car is frozen this long after the finish (scaled time).
  static constexpr double kStopCarDelaySeconds = 1.2;
  // Slow motion behind the failed panel.
  static constexpr float kFailedTimeScale = 0.3f;
  // The clock text pulses below this many seconds.
  static constexpr float kShortTimeSeconds = 10.0f;

  // The level as the records know it: the player's own by its id, else the number under "level" (read
  // from the store, so it is right before this controller's start step too).
  LevelRef RecordsLevel() const;

  // ---- race controller
  void StartGame();
  void ActiveVehicleCamera();
  void PauseButton();
  // The pause the game makes itself (the window lost focus): the pause button's steps without its ad.
  void PauseWithoutAd();
  void ResumeButton();
  void ResetButton();
  void SoundButton();
  void VibrateButton();
  void VibrationControl();

  // ---- time-trial clock: one step, run first in each racing frame
  void TimeCalculation();

  // ---- outcome; the first of LevelCompleted / LevelFailed / TimeOver wins, later ones do nothing
  void LevelCompleted();
  void LevelFailed();
  // The same, with why, for the results: the failure zone's trigger, the clock and a rival's finish.
  void LevelFailed(FailReason why);
  void TimeOver();
  // An opponent crossed the finish line (the track triggers report it): it is told to stop first, through
  // opponentReachedFinish, then the level fails unless it is already won.
  void OpponentReachedFinish(mud::Object& car);
  // Fired with the car of each opponent that reaches the finish; the opponent's own start control listens
  // for its car and switches the engine off. The race rules do not know the opponent's classes.
  mud::Event<mud::Object&> opponentReachedFinish;
  void StopCar();
  void RateUsButton(const std::string& url);
  void RestartButton();
  void HomeButton();
  void NextButton();
  // Leaves for "Home" as the Home button does, for a link that leads into the menus (a house ad's call to
  // action): no design event and no ad; a leave already under way gives way to it.
  void LeaveForMenu();

  // ---- HUD and result texts, spelled exactly as the player sees them
  static std::string SpeedText(float speedMps);     // "46  KM / H"
  static std::string GearText(int gear);            // "1 "
  static std::string InitialClockText(float levelTimeSeconds);  // " 90Sec"
  static std::string ClockText(float levelTimeSeconds);         // "0 : 45 " below 60 s, "2:05" from 60 s
  static std::string FinalTimeText(float levelTimeSeconds);     // " 2:05"

  // ---- timed routines (started by the operations above; public so tools can see what runs)
  // Scene loads behind the progress bar, started by the leave buttons: this scene again (time scale 1
  // first), "Home", and "Level " + currentLevel (already advanced by NextButton).
  mud::Routine WaitRestart();
  mud::Routine WaitHome();
  mud::Routine WaitNextLevel();
  // The result panels after levelCompleteTime / levelFailedTime seconds of real time.
  mud::Routine WaitLevelComplete();
  mud::Routine WaitLevelFailed();

protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnDestroy() override;

private:
  // The pause's own steps; false when the race refuses a pause now.
  bool Pause();
  void BeginLeaving(std::string_view eventName);
  mud::vehicle::VehicleController* ActiveController() const;
  mud::physics::RigidBody* PlayerBody() const;
  void FreezePlayerCar();
  int Mode() const;

  RaceContext& race_;
};

}  // namespace game
