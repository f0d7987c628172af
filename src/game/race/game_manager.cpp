#include "game/race/game_manager.h"

#include <cmath>
#include <cstdlib>

#include "engine/bodies/rigid_body.h"
#include "engine/core/log.h"
#include "engine/core/static_instance.h"
#include "engine/core/time.h"
#include "packages/toast/open_link.h"
#include "game/services/design_events.h"
#include "game/settings/audio_script.h"
#include "game/settings/sound_settings.h"
#include "game/keys/prefs.h"
#include "game/shell/scene_load_routine.h"
#include "game/keys/scene_names.h"
#include "game/keys/store_keys.h"
#include "packages/tween/tween.h"
#include "packages/vehicle/vehicle_controller.h"

namespace game {

namespace {

// Seconds the result figures take to type themselves in.
constexpr float kFigureTweenSeconds = 2.5f;
constexpr float kTimeTweenSeconds = 2.0f;
// Coin draws; the upper bounds are excluded (500..799 and 300..499).
constexpr int kBonusMin = 500, kBonusEnd = 800;
constexpr int kEarningMin = 300, kEarningEnd = 500;
// Every third level offers the rating prompt (the mode decides what a completion opens).
constexpr int kRateUsEvery = 3;

void Show(const mud::ObjectRef& object, bool shown) {
  if (mud::Object* o = object.Get()) o->SetActive(shown);
}

void SetText(const mud::Ref<mud::ui::Text>& text, std::string value) {
  if (mud::ui::Text* t = text.Get()) t->text = std::move(value);
}

// The whole part of a time or speed, cut towards zero; a value that is not finite reads 0.
long long WholePart(double value) {
  if (!std::isfinite(value)) return 0;
  if (value > 9e15) return 9'000'000'000'000'000LL;
  if (value < -9e15) return -9'000'000'000'000'000LL;
  return static_cast<long long>(std::trunc(value));
}

std::string MinutesSeconds(long long seconds) {
  const long long s = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

// A real level number: "level" reads 0 when a race scene is entered without a level list (development
// starts), and 0 must not count as a multiple of 3.
bool IsLevelMultipleOf(int level, int every) { return level >= 1 && level % every == 0; }

}  // namespace

// ---------------------------------------------------------------- texts

std::string GameManager::SpeedText(float speedMps) {
  return std::to_string(std::llabs(WholePart(static_cast<double>(speedMps) * 3.6))) + "  KM / H";
}

std::string GameManager::GearText(int gear) { return std::to_string(std::llabs(static_cast<long long>(gear))) + " "; }

std::string GameManager::InitialClockText(float levelTimeSeconds) {
  return " " + std::to_string(WholePart(levelTimeSeconds)) + "Sec";
}

std::string GameManager::ClockText(float levelTimeSeconds) {
  // The frame that first drops below 0 still writes the clock: it shows 0, never a minus sign.
  const long long t = std::max(WholePart(levelTimeSeconds), 0LL);
  if (levelTimeSeconds < 60.0f) return "0 : " + std::to_string(t) + " ";
  return MinutesSeconds(t);
}

std::string GameManager::FinalTimeText(float levelTimeSeconds) {
  return " " + MinutesSeconds(std::max(WholePart(levelTimeSeconds), 0LL));
}

// ---------------------------------------------------------------- lifecycle

void GameManager::ListOperations(mud::OperationList& ops) {
  ops.Add("PauseButton", [this] { PauseButton(); });
  ops.Add("ResumeButton", [this] { ResumeButton(); });
  ops.Add("ResetButton", [this] { ResetButton(); });
  ops.Add("SoundButton", [this] { SoundButton(); });
  ops.Add("VibrateButton", [this] { VibrateButton(); });
  ops.Add("RestartButton", [this] { RestartButton(); });
  ops.Add("HomeButton", [this] { HomeButton(); });
  ops.Add("NextButton", [this] { NextButton(); });
  ops.AddWithArgument("RateUsButton", [this](const std::string& url) { RateUsButton(url); });
  ops.Add("StartGame", [this] { StartGame(); });
  ops.Add("LevelCompleted", [this] { LevelCompleted(); });
  ops.Add("LevelFailed", [this] { LevelFailed(); });
  ops.Add("TimeOver", [this] { TimeOver(); });
}

void GameManager::Awake() {
  mud::ClaimInstance(instance, *this);
  // The mode is chosen as the controller comes up, so every race component finds it from its first step on.
  race_.ChooseMode(Mode());
  isSoundOn = SoundSettings::ApplySoundSetting(engine(), soundOffLine.Get());
  SoundSettings::ApplyVibrationIndicator(engine(), vibrateOffLine.Get());
}

void GameManager::OnDestroy() {
  mud::ReleaseInstance(instance, *this);
}

int GameManager::Mode() const { return Prefs::GetInt(engine(), keys::kMode); }

LevelRef GameManager::RecordsLevel() const {
  return customLevelId.empty() ? LevelRef(Prefs::GetInt(engine(), keys::kLevel)) : LevelRef::Custom(customLevelId);
}

void GameManager::Start() {
  engine().time().SetTimeScale(1.0f);
  const int selected = Prefs::GetInt(engine(), keys::kSelectedVehicle);
  // A player's own level has no number; "level" still holds the built-in level last chosen.
  currentLevel = customLevelId.empty() ? Prefs::GetInt(engine(), keys::kLevel) : 0;
  currentCar = selected;
  // A car number this level does not have (a damaged store, a race started without the garage) races the
  // always-owned first car; the stored choice is left for the garage to correct.
  if (selected < 1 || selected > static_cast<int>(cars.size())) {
    currentCar = 1;
    mud::Log::Line("GameManager: SelectedVehicle " + std::to_string(selected) + " is not one of the " +
                   std::to_string(cars.size()) + " cars of this level; racing car 1");
  }

  // A scene that shows a replay runs no race: nothing is sent for it, and no start signal is given.
  const bool races = !race_.showsReplayOnly;
  if (races) DesignEvents::Send(engine(), DesignEvents::RaceStarted(Mode(), currentLevel));

  activeCar = cars.empty() ? mud::ObjectRef() : cars[currentCar - 1];
  if (mud::Object* car = activeCar.Get()) {
    car->SetActive(true);
  } else {
    mud::Log::Line("GameManager: the scene gives no car " + std::to_string(currentCar) + " to race");
  }

  if (races) {
    Invoke("StartGame", gameStartTime, [this] { StartGame(); });
    Invoke("ActiveVehicleCamera", kVehicleCameraDelaySeconds, [this] { ActiveVehicleCamera(); });
  }
  Show(gamePanel, false);
  SetText(timeRemainingText, InitialClockText(levelTime));
  Show(cam, false);

  // The mode flags mirror the mode for the rules' readers. An unlisted mode has neither clock nor rivals and
  // unlocks nothing; the scene's own settings stay.
  const RaceMode& mode = race_.mode();
  if (!mode.listed()) return;
  isSinglePlayerMode = mode.number() == keys::kModeFree;
  isMultiPlayerMode = mode.number() == keys::kModeMultiPlayer;
  isTimeTrialMode = mode.number() == keys::kModeTimeTrial;
  Show(timer, mode.RunsCountdown());
  Show(multiPlayerModeObjects, mode.RivalsRace());
}

void GameManager::FixedUpdate() {
  // The mode's clock counts the steps of racing: from the start, never while paused, up to the outcome.
  if (isGameStarted && !isGamePaused && !isLevelCompleted && !isLevelFailed) race_.mode().clock().CountStep();
}

void GameManager::StartGame() {
  Show(startPanel, false);
  Show(gamePanel, true);
  isGameStarted = true;
  Show(backGroundMusic, true);
  if (auto* cues = race_.Cues()) cues->PlayClickSound();
  if (handOverCam) handOverCam(cam);
}

void GameManager::ActiveVehicleCamera() {
  Show(cam, true);
  if (setCameraTarget) setCameraTarget(activeCar.Get());
}

void GameManager::Update() {
  if (!isGameStarted || isGamePaused || isLevelCompleted || isLevelFailed) return;
  TimeCalculation();
  if (auto* controller = ActiveController()) {
    SetText(carSpeedText, SpeedText(controller->SpeedMps()));
    SetText(gearText, GearText(controller->CurrentGear()));
  }
}

mud::vehicle::VehicleController* GameManager::ActiveController() const {
  mud::Object* car = activeCar.Get();
  return car ? car->GetComponentInChildren<mud::vehicle::VehicleController>() : nullptr;
}

// ---------------------------------------------------------------- pause, reset, settings

void GameManager::PauseButton() {
  if (Pause()) race_.AskForInterstitial();
}

void GameManager::PauseWithoutAd() { Pause(); }

bool GameManager::Pause() {
  // While leaving, a pause would freeze and mute the load and ask for a second ad.
  if (!isGameStarted || isLevelCompleted || isLevelFailed || isGamePaused || isLeaving) return false;
  DesignEvents::Send(engine(), DesignEvents::kPauseScreenOpened);
  isGamePaused = true;
  Show(pausePanel, true);
  engine().time().SetTimeScale(0.0f);
  SoundSettings::SetListenerVolume(engine(), 0.0f);
  return true;
}

void GameManager::ResumeButton() {
  Show(pausePanel, false);
  isGamePaused = false;
  engine().time().SetTimeScale(1.0f);
  if (isSoundOn) SoundSettings::SetListenerVolume(engine(), 1.0f);
  DesignEvents::Send(engine(), DesignEvents::kResumeButtonPressed);
  if (auto* cues = race_.Cues()) cues->PlayClickSound();
}

void GameManager::ResetButton() {
  if (auto* controller = ActiveController()) controller->ResetCar();
}

void GameManager::SoundButton() { isSoundOn = SoundSettings::ToggleSound(engine(), soundOffLine.Get()); }

void GameManager::VibrateButton() { SoundSettings::ToggleVibration(engine(), vibrateOffLine.Get()); }

void GameManager::VibrationControl() { SoundSettings::VibrateIfOn(engine()); }

// ---------------------------------------------------------------- time-trial clock

void GameManager::TimeCalculation() {
  if (!race_.mode().RunsCountdown()) return;
  // While time is short the clock pulses beat after beat. Each beat starts only once the last one has
  // ended: restarted every frame, a pulse never gets past its first frame and is never seen.
  if (levelTime < kShortTimeSeconds) {
    if (mud::ui::Text* text = timeRemainingText.Get())
      if (auto* pulse = text->object().GetComponent<mud::ui::AnimationPlayer>(); pulse && !pulse->isPlaying())
        mud::tween::Restart(*pulse);
  }
  // Tested before the decrement: the frame that first goes below 0 still shows the clock, and the level
  // fails on the next racing frame (a finish in between wins).
  if (levelTime < 0.0f) {
    TimeOver();
    return;
  }
  // Lowered by the racing steps the mode's clock counted since the last racing frame, so the countdown runs
  // with the race itself: in step with the physics at any frame rate, and not at all while the game is held.
  const float before = levelTime;
  levelTime -= static_cast<float>(static_cast<double>(race_.mode().clock().TakeNewSteps()) * mud::Time::kFixedDeltaSeconds);
  SetText(timeRemainingText, ClockText(levelTime));
  // Each of the last seconds ticks as the clock reaches it.
  const float secondsLeft = std::ceil(levelTime);
  if (levelTime > 0.0f && secondsLeft < std::ceil(before) && secondsLeft <= kShortTimeSeconds)
    if (auto* cues = race_.Cues()) cues->PlayClockTickSound(static_cast<int>(secondsLeft));
}

// ---------------------------------------------------------------- outcome

void GameManager::LevelCompleted() {
  // A race never run is never decided: under a replay nothing pays, opens or is recorded.
  if (isLevelCompleted || isLevelFailed || race_.showsReplayOnly) return;
  Show(gamePanel, false);
  Show(levelCompleteAnimObject, true);
  isLevelCompleted = true;
  // Its first step only starts the real-time wait, so the figures below are drawn before the panel shows.
  StartRoutine(WaitLevelComplete());

  bonus = engine().random().Range(kBonusMin, kBonusEnd);
  earning = engine().random().Range(kEarningMin, kEarningEnd);
  finalScore = earning + bonus;
  DesignEvents::Send(engine(), DesignEvents::LevelCompleted(Mode(), currentLevel));
  if (setCameraTarget) setCameraTarget(nullptr);
  // The payout and the unlocks reach the file together: a crash part way never loses a finished race's
  // coins after its "Earning" was written, nor pays without the next level opening.
  Prefs::Batch payout(engine());
  Prefs::SetInt(engine(), keys::kEarning, finalScore);
  if (auto* cues = race_.Cues()) cues->PlayLevelCompleteSound();
  Show(backGroundMusic, false);
  VibrationControl();
  // "Earning" is read back and added, so the coins paid are exactly the total on the panel.
  Prefs::SetInt(engine(), keys::kTotalEarning,
                Prefs::GetInt(engine(), keys::kTotalEarning) + Prefs::GetInt(engine(), keys::kEarning));
  Invoke("StopCar", kStopCarDelaySeconds, [this] { StopCar(); });

  // A player's own level opens nothing: "level" names a built-in level that was not raced.
  if (!customLevelId.empty()) return;
  const RaceMode::Opened opened = race_.mode().UnlockAfterCompleting(engine(), Prefs::GetInt(engine(), keys::kLevel));
  openedLevel = opened.level;
  openedMode = opened.mode;
}

mud::physics::RigidBody* GameManager::PlayerBody() const {
  if (currentCar < 1 || currentCar > static_cast<int>(cars.size())) return nullptr;
  mud::Object* car = cars[currentCar - 1].Get();
  return car ? car->GetComponentInChildren<mud::physics::RigidBody>() : nullptr;
}

void GameManager::FreezePlayerCar() {
  if (auto* body = PlayerBody()) body->SetKinematic(true);
}

void GameManager::StopCar() { FreezePlayerCar(); }

mud::Routine GameManager::WaitLevelComplete() {
  co_await mud::WaitForSecondsRealtime{levelCompleteTime};
  Show(levelCompletePanel, true);
  Show(levelCompleteAnimObject, false);
  mud::tween::TextOptions typing;
  typing.scramble = mud::tween::Scramble::Numerals;
  auto type = [&](const mud::Ref<mud::ui::Text>& text, std::string target, float seconds) {
    if (mud::ui::Text* t = text.Get()) mud::tween::TypeText(*t, std::move(target), seconds, typing);
  };
  type(earningText, " " + std::to_string(earning), kFigureTweenSeconds);
  type(bonusText, " " + std::to_string(bonus), kFigureTweenSeconds);
  type(finalTime, FinalTimeText(levelTime), kTimeTweenSeconds);
  type(finalScoreText, " " + std::to_string(finalScore), kFigureTweenSeconds);
  FreezePlayerCar();
  // Shown at most once per installation; "RateUs" is set as it shows, before the player answers. A player's
  // own level is not the built-in level "level" names.
  const int level = Prefs::GetInt(engine(), keys::kLevel);
  if (customLevelId.empty() && IsLevelMultipleOf(level, kRateUsEvery) && Prefs::GetInt(engine(), keys::kRateUs) == 0) {
    Show(rateUsPanel, true);
    Prefs::SetInt(engine(), keys::kRateUs, 1);
  }
}

void GameManager::LevelFailed() { LevelFailed(FailReason::None); }

void GameManager::LevelFailed(FailReason why) {
  if (isLevelFailed || isLevelCompleted || race_.showsReplayOnly) return;
  failReason = why;
  Show(gamePanel, false);
  Prefs::SetInt(engine(), keys::kEarning, 0);
  Show(backGroundMusic, false);
  engine().time().SetTimeScale(kFailedTimeScale);
  isLevelFailed = true;
  if (auto* cues = race_.Cues()) cues->PlayLevelFailedSound();
  DesignEvents::Send(engine(), DesignEvents::LevelFailed(Mode(), currentLevel));
  StartRoutine(WaitLevelFailed());
}

mud::Routine GameManager::WaitLevelFailed() {
  co_await mud::WaitForSecondsRealtime{levelFailedTime};
  FreezePlayerCar();
  Show(levelFailedPanel, true);
}

void GameManager::OpponentReachedFinish(mud::Object& car) {
  bool seen = false;
  for (const mud::ObjectRef& r : rivalsFinished) seen |= r.Get() == &car;
  if (!seen) rivalsFinished.emplace_back(&car);
  opponentReachedFinish.Invoke(car);
  if (!isLevelCompleted && !isLevelFailed) firstRivalHome = &car;
  LevelFailed(FailReason::RivalFinishedFirst);
}

void GameManager::TimeOver() {
  // Only a first outcome writes anything: a late time-out must not zero a completed race's "Earning".
  if (isLevelCompleted || isLevelFailed || race_.showsReplayOnly) return;
  Prefs::SetInt(engine(), keys::kEarning, 0);
  LevelFailed(FailReason::TimeRanOut);
}

// ---------------------------------------------------------------- leaving

void GameManager::RateUsButton(const std::string& url) {
  if (auto* cues = race_.Cues()) cues->PlayClickSound();
  // Refuses anything but a plain absolute http/https link, with a log line; a link that cannot open says so.
  mud::toast::OpenLink(engine(), url);
  Prefs::SetInt(engine(), keys::kRateUs, 1);
  Show(rateUsPanel, false);
}

void GameManager::BeginLeaving(std::string_view eventName) {
  isLeaving = true;
  Show(loadingPanel, true);
  engine().time().SetTimeScale(1.0f);
  if (isSoundOn) SoundSettings::SetListenerVolume(engine(), 1.0f);
  DesignEvents::Send(engine(), eventName);
  if (auto* cues = race_.Cues()) cues->PlayClickSound();
}

void GameManager::RestartButton() {
  BeginLeaving(DesignEvents::RestartButtonPressed(currentLevel));
  isGamePaused = false;
  Show(pausePanel, false);
  StartRoutine(WaitRestart());
  race_.AskForInterstitial();
}

void GameManager::HomeButton() {
  BeginLeaving(DesignEvents::HomeButtonPressed(currentLevel));
  isGamePaused = false;
  Show(pausePanel, false);
  StartRoutine(WaitHome());
  race_.AskForInterstitial();
}

void GameManager::NextButton() {
  BeginLeaving(DesignEvents::NextButtonPressed(currentLevel));
  // The last level has no next one, nor has a player's own: back to the menu, "level" unchanged.
  if (currentLevel >= scene_names::kNumberOfLevels || !customLevelId.empty()) {
    StartRoutine(WaitHome());
  } else {
    currentLevel += 1;
    Prefs::SetInt(engine(), keys::kLevel, currentLevel);
    StartRoutine(WaitNextLevel());
  }
  race_.AskForInterstitial();
}

void GameManager::LeaveForMenu() {
  if (isLeaving) {
    // The load the leave button asked for is dropped (its routine ends with it), so Home is the next scene.
    StopAllRoutines();
    engine().CancelPendingLoads();
  }
  isLeaving = true;
  isGamePaused = false;
  Show(pausePanel, false);
  Show(loadingPanel, true);
  engine().time().SetTimeScale(1.0f);
  if (isSoundOn) SoundSettings::SetListenerVolume(engine(), 1.0f);
  StartRoutine(WaitHome());
}

mud::Routine GameManager::WaitRestart() {
  SceneLoadRequest request;
  request.buildIndex = scene().buildIndex();
  request.resetTimeScale = true;
  return LoadSceneWithProgress(engine(), std::move(request), loadingBar, loadingPercentageText);
}

mud::Routine GameManager::WaitHome() {
  SceneLoadRequest request;
  request.sceneName = std::string(scene_names::kHome);
  return LoadSceneWithProgress(engine(), std::move(request), loadingBar, loadingPercentageText);
}

mud::Routine GameManager::WaitNextLevel() {
  SceneLoadRequest request;
  request.sceneName = scene_names::LevelSceneName(currentLevel);
  return LoadSceneWithProgress(engine(), std::move(request), loadingBar, loadingPercentageText);
}

}  // namespace game
