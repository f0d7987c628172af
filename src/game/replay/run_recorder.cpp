/*
 * Gathers a race into one Replay value while it is being driven. Awake stores the starting clocks
 * and begins listening for operation calls; after that each physics step adds the controls, and
 * each frame adds its length, its key events and the operations collected since the frame before.
 * LateUpdate watches the controller for an outcome, and Finish then fills in the header and hands
 * the replay to onRecorded. finished_ and overflowed_ both stop the recording, and steps_ is the
 * count that keyframes and the outcome are placed by.
 */
#include "game/replay/run_recorder.h"

#include "engine/core/log.h"
#include "engine/input/input_state.h"
#include "engine/ui/ui_system.h"
#include "game/keys/prefs.h"
#include "game/keys/store_keys.h"
#include "game/race/game_manager.h"
#include "game/race/race_context.h"
#include "game/race/player_run.h"
#include "game/race/race_progress.h"
#include "game/replay/race_state.h"
#include "packages/touchcontrols/touch_controls.h"
#include "packages/vehiclecomp/driving_input.h"

namespace game::replay {

namespace {

// Accepts 1 to `cap` bytes, each from 0x20 to 0x7e, so an empty string, a control character or a
// byte outside ASCII fails.
bool Printable(std::string_view s, size_t cap) {
  if (s.empty() || s.size() > cap) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

Controls FromVehicle(const mud::vehicle::VehicleControls& v) {
  return {v.steer, v.throttle, v.brake, v.handbrake, v.nitro};
}

}  // namespace

void RunRecorder::Awake() {
  const mud::ClockState clock = engine().clockState();
  replay_.header.clock = {clock.scaledSeconds, clock.unscaledSeconds, clock.stepRemainderSeconds, clock.timeScale};
  stepBase_ = engine().fixedStepCount();
  // Operations called between frames are the player's (a button, automation); those called inside a frame
  // come from the race itself, which a re-run makes again.
  journal_ = engine().operationCalled.Add([this](const std::string& name, const std::optional<std::string>& argument) {
    if (finished_ || engine().inFrame()) return;
    // An operation that does not fit is dropped whole, never cut short.
    if (!Printable(name, kMaxNameBytes) || (argument && argument->size() > kMaxArgumentBytes)) return;
    // An empty argument is let through without Printable, which refuses empty strings, and stays
    // distinct from no argument at all.
    if (argument && !argument->empty() && !Printable(*argument, kMaxArgumentBytes)) return;
    if (pendingOperations_.size() < kMaxOperationsPerFrame) pendingOperations_.push_back({name, argument});
  });
}

// The listener captures `this`, so it must be gone before the recorder is.
void RunRecorder::OnDestroy() { engine().operationCalled.Remove(journal_); }

// Latches: once either count reaches its limit the run stays dropped, and the log line is written
// a single time. FixedUpdate and Update ask before they add.
bool RunRecorder::TooLong() {
  if (!overflowed_ && (steps_ >= kMaxSteps || replay_.frames.size() >= kMaxFrames)) {
    overflowed_ = true;
    mud::Log::Line("replay: this run is longer than a replay may hold; it is not kept");
  }
  return overflowed_;
}

// Null when the scene has no race context or the context has no controller yet, so the per-step
// and per-frame callers check it.
const GameManager* RunRecorder::Controller() const {
  const RaceContext* race = RaceContext::Of(scene());
  return race && race->controllerRef ? race->controllerRef.Get() : nullptr;
}

void RunRecorder::FixedUpdate() {
  if (finished_ || TooLong()) return;
  const GameManager* gm = Controller();
  mud::vehicle::VehicleControls written;
  if (const mud::Object* car = gm ? gm->activeCar.Get() : nullptr)
    if (const auto* input = car->GetComponent<mud::vehicle::DrivingInput>()) written = input->lastWritten();
  // Taken before this step's physics: the state after the steps before it.
  if (gm && steps_ % kKeyframeEverySteps == 0)
    replay_.keyframes.push_back(TakeKeyframe(steps_, engine(), scene(), *gm, run.Get(), progress.Get()));
  // Added even when there is no car or driving input, with default-made controls, so no step
  // counted in steps_ goes without its entry.
  AddControls(replay_, FromVehicle(written));
  ++steps_;
}

void RunRecorder::Update() {
  if (finished_ || TooLong()) return;
  uint8_t events = 0;
  if (const auto* touch = mud::touch::TouchControls::Of(engine())) {
    if (touch->GetKeyDown(mud::touch::key::kPause)) events |= frame_event::kPause;
    if (touch->GetKeyDown(mud::touch::key::kBackToTrack)) events |= frame_event::kBackToTrack;
    if (touch->GetKeyDown(mud::touch::key::kReset)) events |= frame_event::kReset;
  }
  if (const auto* ui = mud::ui::UiSystem::Of(engine()); ui && ui->BackPressedThisFrame()) events |= frame_event::kBack;
  if (const auto* input = engine().service<mud::input::InputState>(); input && !input->WindowFocused())
    events |= frame_event::kUnfocused;
  if (engine().time().frameHeld()) events |= frame_event::kHeld;
  AddFrame(replay_, engine().time().unscaledDeltaTime(), events, std::move(pendingOperations_));
  // Whatever the move left behind is cleared, so that no operation is recorded in two frames.
  pendingOperations_.clear();
}

void RunRecorder::LateUpdate() {
  const GameManager* gm = Controller();
  if (finished_ || !gm || !(gm->isLevelCompleted || gm->isLevelFailed)) return;
  Finish();
}

void RunRecorder::Finish() {
  // Set before the overflow check, so an overflowed run is finished too, only without a callback.
  finished_ = true;
  if (overflowed_) return;
  // LateUpdate has just found the controller non-null, and this dereference relies on it.
  const GameManager& gm = *Controller();
  Header& h = replay_.header;
  h.rulesVersion = kRulesVersion;
  h.gameVersion = gameVersion;
  h.level = levelId;
  h.levelHash = levelHash;
  h.carNumber = gm.currentCar;
  // Car numbers count from 1, so car 3 reads carHashes[2]; a number outside the list gives hash 0.
  h.carHash = gm.currentCar >= 1 && gm.currentCar <= static_cast<int>(carHashes.size()) ? carHashes[gm.currentCar - 1] : 0;
  h.garageHash = GarageHash(carHashes);
  h.stepRateHz = kStepRateHz;
  h.seed = seed;
  const int mode = Prefs::GetInt(engine(), keys::kMode);
  h.mode = mode == keys::kModeMultiPlayer ? Mode::Race : mode == keys::kModeTimeTrial ? Mode::TimeTrial : Mode::Free;
  // The help the race started with: a re-run drives its rivals and puts back a stranded car as this one did.
  const RaceAssists& help = RaceContext::Of(scene())->assists;
  h.assists.difficulty = static_cast<uint8_t>(help.difficulty);
  h.assists.steering = static_cast<uint8_t>(help.steering);
  h.assists.brake = help.brake ? 1 : 0;
  h.assists.autoThrottle = help.autoThrottle ? 1 : 0;
  h.assists.autoRecover = help.autoRecover ? 1 : 0;
  // Completion is tested first. A failed time trial is TimedOut only with its time below zero; at
  // exactly 0 it is Failed.
  h.outcome = gm.isLevelCompleted                       ? Outcome::Completed
              : gm.isTimeTrialMode && gm.levelTime < 0.0f ? Outcome::TimedOut
                                                          : Outcome::Failed;
  h.outcomeSteps = steps_;
  h.raceSteps = run ? static_cast<uint32_t>(run->raceSteps()) : 0;
  h.finalHash = RaceStateHash(engine(), scene(), gm);
  if (onRecorded) onRecorded(replay_);
}

}  // namespace game::replay
